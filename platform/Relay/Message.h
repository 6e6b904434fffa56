// Station messages, listeners and the message-id hash.
//
// A message is a 32-bit id after the virtual-table pointer; Clone makes a heap copy
// from the Allocator. MessageImpl<T> gives T the id of its type name.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "PlatformExport.h"
#include "Relay/Allocator.h"

namespace Relay {

using MessageID = std::uint32_t;

// 32-bit FNV-1a over the bytes of the type-name text, which is the namespace and
// class name as spelled ("AC::IngestStartedMessage"). Never 0, so that 0 can mean
// "not computed yet": a hash of 0 is mapped to 1.
PLATFORM_API MessageID HashMessageTypeNameToMessageID(std::string_view typeName);

// The qualified name of a type as spelled in the source, independent of the
// compiler's name mangling: "NS::Name", without "class " or "struct ".
PLATFORM_API std::string TypeNameOf(const std::type_info& type);

class PLATFORM_API Message {
 public:
  virtual ~Message();
  // A copy on the heap, from the Allocator; the caller owns it.
  virtual Message* Clone() const = 0;
  MessageID GetMessageID() const { return mMessageID; }

 protected:
  explicit Message(MessageID id) : mMessageID(id) {}
  Message(const Message&) = default;
  Message& operator=(const Message&) = default;

 private:
  MessageID mMessageID;
};

template <class T>
class MessageImpl : public Message, public Allocated<T> {
 public:
  // Computed on first use and kept; 0 means not computed yet.
  static MessageID ID() {
    MessageID id = sMessageID.load(std::memory_order_relaxed);
    if (id == 0) {
      id = HashMessageTypeNameToMessageID(TypeNameOf(typeid(T)));
      sMessageID.store(id, std::memory_order_relaxed);
    }
    return id;
  }

  Message* Clone() const override { return new T(static_cast<const T&>(*this)); }

 protected:
  MessageImpl() : Message(ID()) {}
  MessageImpl(const MessageImpl&) = default;

 private:
  static inline std::atomic<MessageID> sMessageID{0};
};

// Receives the messages of the stations it listens on.
class PLATFORM_API Listener {
 public:
  virtual ~Listener();
  // The library's own entry: called by the station for each delivered message.
  virtual void Dispatch(const Message& message) { HandleMessage(message); }
  virtual void HandleMessage(const Message& message) = 0;
};

}  // namespace Relay
