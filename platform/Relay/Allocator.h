// The foundation's allocator for messages and reference blocks.
//
// Dispose must be given the size that the matching Allocate was given. Builds with
// RELAY_ALLOCATOR_CHECKS (debug and sanitizer builds) keep the size beside each
// block and abort with a message when Dispose is given another size. Every build
// counts live blocks, so that tests can prove a path gave back what it took.
#pragma once

#include <cstddef>
#include <new>

#include "PlatformExport.h"

namespace Relay {

class PLATFORM_API Allocator {
 public:
  // Throws std::bad_alloc when memory is exhausted. Thread-safe.
  static void* Allocate(std::size_t size);
  static void Dispose(void* block, std::size_t size) noexcept;

  static std::size_t LiveBlockCount() noexcept;
  static bool ChecksEnabled() noexcept;
};

// Base that places objects of T in memory from the Allocator. The deleting
// destructor passes the dynamic size, which is sizeof(T) for a final T.
template <class T>
struct Allocated {
  static void* operator new(std::size_t size) { return Allocator::Allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { Allocator::Dispose(block, size); }
};

}  // namespace Relay
