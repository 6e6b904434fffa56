/*
 * Checks Relay::Allocator through its live block counter. Each test reads LiveBlockCount first and
 * expects the same count once its blocks are given back, so any leak shows as a difference.
 * Allocate and Dispose are always paired with the size used at allocation. Allocated<T> routes a
 * class's new and delete through them. The death test runs only where ChecksEnabled reports that
 * block sizes are kept.
 */
#include "Relay/Allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

using Relay::Allocator;

TEST(Allocator, LiveBlockCountReturnsToItsStart) {
  const std::size_t start = Allocator::LiveBlockCount();
  // Sizes include zero, odd, small and large ones. Even a zero-size request must give a non-null
  // block that counts as live.
  const std::vector<std::size_t> sizes = {0, 1, 4, 8, 7, 64, 4096, 1 << 20};
  std::vector<void*> blocks;
  for (std::size_t size : sizes) {
    void* block = Allocator::Allocate(size);
    ASSERT_NE(block, nullptr) << size;
    // The whole block is usable and suitably aligned (the sanitizer build checks the bounds).
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
    std::memset(block, 0xA5, size);
    blocks.push_back(block);
    EXPECT_EQ(Allocator::LiveBlockCount(), start + blocks.size());
  }
  // The set has as many entries as the vector, so no address is handed out twice while its block
  // is live.
  EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
  // Blocks go back in reverse order, each with its own size, since index i pairs blocks[i] with
  // sizes[i].
  for (std::size_t i = blocks.size(); i-- > 0;) Allocator::Dispose(blocks[i], sizes[i]);
  EXPECT_EQ(Allocator::LiveBlockCount(), start);
}

TEST(Allocator, DisposeOfNullDoesNothing) {
  const std::size_t start = Allocator::LiveBlockCount();
  Allocator::Dispose(nullptr, 16);
  EXPECT_EQ(Allocator::LiveBlockCount(), start);
}

struct Base {
  virtual ~Base() = default;
};

// Deleted through its base: the deleting destructor must hand Dispose the size of
// the derived object, which a checking build verifies.
struct Payload final : Base, Relay::Allocated<Payload> {
  explicit Payload(int v) : value(v) {}
  int value;
  char padding[40] = {};
};

TEST(Allocator, AllocatedObjectsComeFromTheAllocator) {
  const std::size_t start = Allocator::LiveBlockCount();
  std::unique_ptr<Base> object(new Payload(7));
  EXPECT_EQ(Allocator::LiveBlockCount(), start + 1);
  EXPECT_EQ(static_cast<Payload&>(*object).value, 7);
  object.reset();
  EXPECT_EQ(Allocator::LiveBlockCount(), start);
}

using AllocatorDeathTest = testing::Test;

TEST_F(AllocatorDeathTest, DisposeWithAnotherSizeAborts) {
  if (!Allocator::ChecksEnabled()) {
    GTEST_SKIP() << "this build keeps no block sizes (RelWithDebInfo without RELAY_ALLOCATOR_CHECKS), so a wrong "
                    "size cannot be detected";
  }
  // The threadsafe style re-executes the test binary for the death statement instead of forking
  // the current process as it is.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        void* block = Allocator::Allocate(16);
        Allocator::Dispose(block, 8);
      },
      "Dispose of 8 bytes for a block of 16 bytes");
}

}  // namespace
