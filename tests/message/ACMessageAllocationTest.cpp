// A copy that runs out of memory part way raises std::bad_alloc and leaves
// nothing behind: every member already copied is destroyed again, so no record
// keeps a reference it should not have.
//
// This file replaces the global allocation functions of the whole test program
// with ones that pass every request to malloc, and fail one chosen request while
// a FailAllocation guard is armed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "AC/ACMessage.h"
#include "Deck/AssetModel.h"
#include "MessageTestSupport.h"

namespace {

// Number of allocations still allowed before the one that fails; negative while
// disarmed.
std::atomic<long> gAllocationsBeforeFailure{-1};
std::atomic<long> gFailuresInjected{0};

void* Allocate(std::size_t size) {
  if (gAllocationsBeforeFailure.load(std::memory_order_relaxed) >= 0 &&
      gAllocationsBeforeFailure.fetch_sub(1, std::memory_order_relaxed) == 0) {
    gAllocationsBeforeFailure.store(-1, std::memory_order_relaxed);
    gFailuresInjected.fetch_add(1, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateNoThrow(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Fails the allocation that comes after `allowed` successful ones, once.
class FailAllocation {
 public:
  explicit FailAllocation(long allowed) { gAllocationsBeforeFailure.store(allowed); }
  ~FailAllocation() { gAllocationsBeforeFailure.store(-1); }
  FailAllocation(const FailAllocation&) = delete;
  FailAllocation& operator=(const FailAllocation&) = delete;
};

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using AC::ACMessage;

// Owner counts of every record a message refers to, in a fixed order.
std::vector<long> OwnerCounts(const ACMessage& m) {
  std::vector<long> counts;
  auto add = [&counts](const auto& list) {
    for (const auto& record : list) counts.push_back(record.use_count());
  };
  add(m.assetMediaInfoList);
  add(m.assetItemList);
  add(m.ingestItemList);
  add(m.actionResultList);
  add(m.fileInfoList);
  add(m.customMetadata.minimumMetadata.namespaces);
  add(m.unassociatedMetadataList);
  return counts;
}

class ACMessageOutOfMemory : public testing::Test {
 protected:
  void SetUp() override {
    mItemsAtStart = DK::AssetItem::LiveCount();
    mMediaInfosAtStart = DK::AssetMediaInfo::LiveCount();
  }
  void TearDown() override {
    EXPECT_EQ(DK::AssetItem::LiveCount(), mItemsAtStart);
    EXPECT_EQ(DK::AssetMediaInfo::LiveCount(), mMediaInfosAtStart);
  }

 private:
  std::int64_t mItemsAtStart = 0;
  std::int64_t mMediaInfosAtStart = 0;
};

TEST_F(ACMessageOutOfMemory, EveryFailedCopyConstructionLeavesTheSourceAsItWas) {
  const ACMessage source = ac_test::MakeFilledMessage();
  const std::vector<long> ownersBefore = OwnerCounts(source);
  const std::int64_t itemsBefore = DK::AssetItem::LiveCount();
  const long injectedBefore = gFailuresInjected.load();

  long failedAt = 0;
  for (;; ++failedAt) {
    bool threw = false;
    {
      FailAllocation guard(failedAt);
      try {
        const ACMessage copy(source);
        EXPECT_EQ(copy.filePath, source.filePath);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    if (!threw) break;
    SCOPED_TRACE(failedAt);
    EXPECT_EQ(OwnerCounts(source), ownersBefore);
    EXPECT_EQ(DK::AssetItem::LiveCount(), itemsBefore);
    ASSERT_LT(failedAt, 10000) << "the copy never completed";
  }
  // Every allocation of the copy was made to fail once: strings, list and set nodes.
  EXPECT_GT(failedAt, 20);
  EXPECT_EQ(gFailuresInjected.load() - injectedBefore, failedAt);
  EXPECT_EQ(OwnerCounts(source), ownersBefore);
}

TEST_F(ACMessageOutOfMemory, AFailedAssignmentLeavesAMessageThatStillReleasesEverything) {
  const ACMessage source = ac_test::MakeFilledMessage();
  const std::vector<long> ownersBefore = OwnerCounts(source);

  long failedAt = 0;
  for (;; ++failedAt) {
    bool threw = false;
    {
      ACMessage target = ac_test::MakeFilledMessage();
      FailAllocation guard(failedAt);
      try {
        target = source;
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    // The target, half assigned or not, is gone: no reference to the source's
    // records may remain.
    SCOPED_TRACE(failedAt);
    EXPECT_EQ(OwnerCounts(source), ownersBefore);
    if (!threw) break;
    ASSERT_LT(failedAt, 10000) << "the assignment never completed";
  }
  EXPECT_GT(failedAt, 0);
}

TEST(AllocationHarness, AGuardFailsExactlyTheChosenAllocation) {
  const long injectedBefore = gFailuresInjected.load();
  // Direct calls of the allocation function: new-expressions whose result is
  // unused may be optimised away.
  void* first = nullptr;
  void* second = nullptr;
  void* fourth = nullptr;
  {
    FailAllocation guard(2);
    first = ::operator new(16);
    second = ::operator new(16);
    EXPECT_THROW(::operator delete(::operator new(16)), std::bad_alloc);
    fourth = ::operator new(16);  // one failure only
  }
  ::operator delete(first);
  ::operator delete(second);
  ::operator delete(fourth);
  EXPECT_EQ(gFailuresInjected.load() - injectedBefore, 1);
}

}  // namespace
