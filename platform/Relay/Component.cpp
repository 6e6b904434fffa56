/*
 * Creates, counts and frees the two blocks behind each component: Attach allocates both, AddRef
 * raises the strong count only while it is above zero, Release lowers it, and ReleaseWeak, called
 * by weak holders and by DropWeak at destruction, frees both blocks when the weak count reaches
 * zero.
 */
#include "Relay/Component.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "Relay/Allocator.h"

namespace Relay {
namespace {

template <class T>
T* AllocateBlock() {
  return static_cast<T*>(Allocator::Allocate(sizeof(T)));
}

// Busy-waits 1, 2, 4, 8 and 16 iterations on successive retries, then sleeps 1 ms
// and starts again at 1.
class Backoff {
 public:
  void Wait() {
    if (mSpins > 16) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      mSpins = 1;
      return;
    }
    for (int i = 0; i < mSpins; ++i) std::atomic_signal_fence(std::memory_order_seq_cst);
    mSpins *= 2;
  }

 private:
  int mSpins = 1;
};

}  // namespace

void ReferenceBookkeeping::Attach(RelayUnknown* object) {
  ReferenceBlock* reference = AllocateBlock<ReferenceBlock>();
  WeakCountBlock* weak = nullptr;
  // If the second block cannot be had, the first is given back before rethrowing, so a failed
  // Attach leaves LiveBlockCount unchanged.
  try {
    weak = AllocateBlock<WeakCountBlock>();
  } catch (...) {
    Allocator::Dispose(reference, sizeof(ReferenceBlock));
    throw;
  }
  mReference = new (reference) ReferenceBlock{object, {1}};
  mWeakCount = new (weak) WeakCountBlock(1);
}

RelayUnknown* ReferenceBookkeeping::TryAddRef(ReferenceBlock* block) {
  if (!block) return nullptr;
  Backoff backoff;
  std::int32_t count = block->strong.load(std::memory_order_acquire);
  // A lost compare-and-swap leaves the fresh count in count: two threads both see 1, one makes it
  // 2, the other retries and makes it 3. A count of 0 ends the loop, so it never rises again.
  while (count != 0) {
    if (block->strong.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return block->object;
    backoff.Wait();
    count = block->strong.load(std::memory_order_acquire);
  }
  return nullptr;
}

RelayUnknown* ReferenceBookkeeping::AddRef() { return TryAddRef(mReference); }

bool ReferenceBookkeeping::Release() {
  // After the last release object is null, so an extra Release returns false instead of counting
  // below zero.
  if (!mReference || !mReference->object) return false;
  if (mReference->strong.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
  mReference->object = nullptr;
  return true;
}

WeakReference ReferenceBookkeeping::GetWeakReference() {
  if (mWeakCount) mWeakCount->fetch_add(1, std::memory_order_relaxed);
  return WeakReference{mReference, mWeakCount};
}

std::int32_t ReferenceBookkeeping::StrongCount() const {
  return mReference ? mReference->strong.load(std::memory_order_acquire) : 0;
}

void ReferenceBookkeeping::ReleaseWeak(const WeakReference& weak) {
  if (!weak.weakCount || weak.weakCount->fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  weak.reference->~ReferenceBlock();
  Allocator::Dispose(weak.reference, sizeof(ReferenceBlock));
  weak.weakCount->~WeakCountBlock();
  Allocator::Dispose(weak.weakCount, sizeof(WeakCountBlock));
}

void ReferenceBookkeeping::DropWeak() {
  ReleaseWeak(WeakReference{mReference, mWeakCount});
  mReference = nullptr;
  mWeakCount = nullptr;
}

}  // namespace Relay
