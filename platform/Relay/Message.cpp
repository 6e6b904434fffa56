/*
 * Computes message ids as 32-bit FNV-1a of a type's source-spelled name, and defines the
 * out-of-line destructors of Message and Listener.
 */
#include "Relay/Message.h"

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

namespace Relay {

MessageID HashMessageTypeNameToMessageID(std::string_view typeName) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : typeName) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash == 0 ? 1 : hash;
}

std::string TypeNameOf(const std::type_info& type) {
  std::string name = type.name();
#if defined(__GNUG__)
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                   std::free);
  if (status == 0 && demangled) name = demangled.get();
#endif
  // Strips a leading "class " or "struct ", so "struct AC::Foo" becomes "AC::Foo" and the hash
  // matches whichever form the name came in.
  for (std::string_view prefix : {"class ", "struct "}) {
    if (name.rfind(prefix, 0) == 0) name.erase(0, prefix.size());
  }
  return name;
}

Message::~Message() = default;

Listener::~Listener() = default;

}  // namespace Relay
