// The component model's reference bookkeeping, and one implementation of
// AddRef, Release and QueryInterface generated from the list of interfaces that a
// class answers.
//
// Every component owns two blocks from the Allocator: a reference block {object
// pointer, strong count} and a weak-count block that counts holders of the
// reference block (the object itself holds one). The strong count never rises again
// once it has reached zero, so a weak holder can try AddRef safely after the object
// has gone. Counts change atomically; the rest runs on the host's user-interface
// thread.
//
//   class Thing : public Relay::ComponentImpl<IFirst, ISecond> { ... };
//   Relay::InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(args...);
//
// QueryInterface answers the identifier of each listed interface and that of
// RelayUnknown (with the first listed interface), adding one reference; any other
// identifier gives null and kResult_NoSuchInterface.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "PlatformExport.h"
#include "Relay/RelayUnknown.h"

namespace Relay {

struct ReferenceBlock {
  RelayUnknown* object;
  std::atomic<std::int32_t> strong;
};
using WeakCountBlock = std::atomic<std::int32_t>;

// A weak reference: the pair of blocks, with one weak count held for it.
struct WeakReference {
  ReferenceBlock* reference = nullptr;
  WeakCountBlock* weakCount = nullptr;
};

class PLATFORM_API ReferenceBookkeeping {
 public:
  ReferenceBookkeeping() = default;
  ReferenceBookkeeping(const ReferenceBookkeeping&) = delete;
  ReferenceBookkeeping& operator=(const ReferenceBookkeeping&) = delete;
  ~ReferenceBookkeeping() { DropWeak(); }

  // Allocates both blocks: strong count 1 (the creation reference), weak count 1.
  void Attach(RelayUnknown* object);
  // The object pointer after adding a strong reference, or null once the count has
  // reached zero. Retries a lost compare-and-swap with a growing back-off.
  RelayUnknown* AddRef();
  // True when this call dropped the last strong reference; the caller then deletes
  // the object.
  bool Release();
  WeakReference GetWeakReference();
  std::int32_t StrongCount() const;

  // For weak holders: a strong reference if the object still lives, else null.
  static RelayUnknown* TryAddRef(ReferenceBlock* block);
  static void ReleaseWeak(const WeakReference& weak);

 private:
  void DropWeak();

  WeakCountBlock* mWeakCount = nullptr;
  ReferenceBlock* mReference = nullptr;
};

template <class Interface, class... Others>
class ComponentImpl : public Interface, public Others... {
 public:
  RelayUnknown* AddRef() override { return mRefs.AddRef(); }
  void Release() override {
    if (mRefs.Release()) delete this;
  }
  Result QueryInterface(const kiln::utility::Guid& iid, void** out) override {
    *out = nullptr;
    if (iid == RelayUnknown::IID() || iid == Interface::IID()) {
      *out = static_cast<Interface*>(this);
    } else {
      ((iid == Others::IID() ? (void)(*out = static_cast<Others*>(this)) : (void)0), ...);
    }
    if (!*out) return kResult_NoSuchInterface;
    AddRef();
    return kResult_Success;
  }
  // Adds one weak reference; the holder gives it back with ReleaseWeak.
  virtual WeakReference GetWeakReference() { return mRefs.GetWeakReference(); }
  std::int32_t StrongCount() const { return mRefs.StrongCount(); }

 protected:
  ComponentImpl() = default;
  ~ComponentImpl() override = default;

 private:
  template <class T, class... Args>
  friend InterfaceRef<T> CreateComponent(Args&&... args);

  RelayUnknown* Primary() { return static_cast<Interface*>(this); }
  void DestroyUnattached() { delete this; }

  ReferenceBookkeeping mRefs;
};

// Constructs T and attaches its reference bookkeeping; the result holds the
// creation reference. Exceptions from T's constructor propagate and leave nothing
// behind.
template <class T, class... Args>
InterfaceRef<T> CreateComponent(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  try {
    object->mRefs.Attach(object->Primary());
  } catch (...) {
    object->DestroyUnattached();
    throw;
  }
  return InterfaceRef<T>::Adopt(object);
}

}  // namespace Relay
