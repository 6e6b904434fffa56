/*
 * Hands out blocks from malloc and counts the live ones; in checked builds each block starts after
 * a header of kHeader bytes holding the requested size, which Dispose compares before freeing.
 */
#include "Relay/Allocator.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Relay {
namespace {

std::atomic<std::size_t> sLiveBlocks{0};

#if !defined(NDEBUG) || defined(RELAY_ALLOCATOR_CHECKS)
constexpr bool kChecks = true;
#else
constexpr bool kChecks = false;
#endif

// Keeps max_align_t alignment for the block that follows the size.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

void* Allocator::Allocate(std::size_t size) {
  // Unchecked builds ask malloc for at least one byte, so a null return for Allocate(0) is not
  // taken as exhaustion.
  void* raw = std::malloc(kChecks ? size + kHeader : (size ? size : 1));
  if (!raw) throw std::bad_alloc();
  sLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  if constexpr (kChecks) {
    *static_cast<std::size_t*>(raw) = size;
    return static_cast<char*>(raw) + kHeader;
  }
  return raw;
}

void Allocator::Dispose(void* block, std::size_t size) noexcept {
  if (!block) return;
  void* raw = block;
  if constexpr (kChecks) {
    // Steps back over the header to the pointer malloc returned; with kHeader 16, a block at p+16
    // is freed as p.
    raw = static_cast<char*>(block) - kHeader;
    const std::size_t allocated = *static_cast<std::size_t*>(raw);
    if (allocated != size) {
      std::fprintf(stderr, "Relay::Allocator: Dispose of %zu bytes for a block of %zu bytes\n", size, allocated);
      std::abort();
    }
  }
  sLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(raw);
}

std::size_t Allocator::LiveBlockCount() noexcept { return sLiveBlocks.load(std::memory_order_relaxed); }

bool Allocator::ChecksEnabled() noexcept { return kChecks; }

}  // namespace Relay
