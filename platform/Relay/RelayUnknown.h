// The root interface of the host's component model, and the one way to hold a
// reference to an interface (InterfaceRef).
//
// Slot order: AddRef, Release, the destructor, QueryInterface. Objects are deleted
// only by their last Release, never by delete from outside.
#pragma once

#include <cstdint>
#include <utility>

#include "Relay/Exception.h"
#include "kiln/Guid.h"

namespace Relay {

using Result = std::int32_t;
inline constexpr Result kResult_Success = 0;
inline constexpr Result kResult_NoSuchInterface = static_cast<Result>(0xA00A0001u);

}  // namespace Relay

class RelayUnknown {
 public:
  static const kiln::utility::Guid& IID() {
    static const kiln::utility::Guid sIID("4F9CB3F7-C5DF-4F33-B5A5-784CDF9C3FB9");
    return sIID;
  }

  // Adds one strong reference while the object is alive; returns the object, or
  // null once its last reference has gone.
  virtual RelayUnknown* AddRef() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~RelayUnknown() = default;

 public:
  // On success *out holds the interface with one reference added and the result is
  // 0; otherwise *out is null and the result is kResult_NoSuchInterface.
  virtual Relay::Result QueryInterface(const kiln::utility::Guid& iid, void** out) = 0;
};

namespace Relay {

// Holds one reference to T. Assigning or constructing from a raw pointer adds a
// reference; Adopt takes over one that the caller already owns. Using an empty
// InterfaceRef throws NullInterfaceException.
template <class T>
class InterfaceRef {
 public:
  InterfaceRef() = default;
  InterfaceRef(std::nullptr_t) {}
  explicit InterfaceRef(T* p) : mPtr(p) {
    if (mPtr) mPtr->AddRef();
  }
  InterfaceRef(const InterfaceRef& other) : InterfaceRef(other.mPtr) {}
  InterfaceRef(InterfaceRef&& other) noexcept : mPtr(std::exchange(other.mPtr, nullptr)) {}
  template <class U>
  InterfaceRef(const InterfaceRef<U>& other) : InterfaceRef(static_cast<T*>(other.get())) {}
  ~InterfaceRef() { reset(); }

  InterfaceRef& operator=(const InterfaceRef& other) {
    InterfaceRef(other).swap(*this);
    return *this;
  }
  InterfaceRef& operator=(InterfaceRef&& other) noexcept {
    InterfaceRef(std::move(other)).swap(*this);
    return *this;
  }
  InterfaceRef& operator=(T* p) {
    InterfaceRef(p).swap(*this);
    return *this;
  }

  static InterfaceRef Adopt(T* p) {
    InterfaceRef ref;
    ref.mPtr = p;
    return ref;
  }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(mPtr, nullptr); }

  void reset() {
    if (T* p = std::exchange(mPtr, nullptr)) p->Release();
  }
  void swap(InterfaceRef& other) noexcept { std::swap(mPtr, other.mPtr); }

  T* get() const { return mPtr; }
  T* operator->() const { return &Checked(); }
  T& operator*() const { return Checked(); }
  explicit operator bool() const { return mPtr != nullptr; }

 private:
  T& Checked() const {
    if (!mPtr) throw NullInterfaceException();
    return *mPtr;
  }

  T* mPtr = nullptr;
};

// Queries p for interface Q; empty when p is null or does not answer Q.
template <class Q, class P>
InterfaceRef<Q> QueryInterfaceRef(P* p) {
  void* out = nullptr;
  if (!p || p->QueryInterface(Q::IID(), &out) != kResult_Success) return {};
  return InterfaceRef<Q>::Adopt(static_cast<Q*>(out));
}

}  // namespace Relay
