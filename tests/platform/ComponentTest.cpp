/*
 * Tests ComponentImpl, CreateComponent and InterfaceRef with Thing, a two-interface component that
 * counts its destructor calls in a counter owned by the test. A new component holds one strong
 * reference and two allocator blocks. The fixture compares LiveBlockCount at set-up and tear-down,
 * so every test must drop each strong and weak reference it takes. ReferenceBookkeeping::TryAddRef
 * turns a weak reference back into a strong one, or gives null once the strong count has reached
 * zero. The blocks are freed only after the last ReleaseWeak.
 */
#include "Relay/Component.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Relay/Allocator.h"
#include "Relay/RelayUnknown.h"

namespace platformtest {

using kiln::utility::Guid;

class IAlpha : public RelayUnknown {
 public:
  // The Guid is a function-local static built on first call. QueryCase stores a pointer to this
  // function rather than to the Guid.
  static const Guid& IID() {
    static const Guid sIID("7A1C3E00-1111-4A00-8000-000000000001");
    return sIID;
  }
  virtual int Alpha() = 0;
};

class IBeta : public RelayUnknown {
 public:
  static const Guid& IID() {
    static const Guid sIID("7A1C3E00-2222-4A00-8000-000000000002");
    return sIID;
  }
  virtual int Beta() = 0;
};

// Answered by nothing below.
class IGamma : public RelayUnknown {
 public:
  static const Guid& IID() {
    static const Guid sIID("7A1C3E00-3333-4A00-8000-000000000003");
    return sIID;
  }
  virtual int Gamma() = 0;
};

// IAlpha is listed first. The tests below expect it to be the pointer that AddRef returns and the
// one through which RelayUnknown is answered.
class Thing final : public Relay::ComponentImpl<IAlpha, IBeta> {
 public:
  explicit Thing(std::atomic<int>& destroyed) : mDestroyed(destroyed) {}
  ~Thing() override { ++mDestroyed; }
  int Alpha() override { return 1; }
  int Beta() override { return 2; }

 private:
  // Refers to a counter the test owns, so that counter must outlive the Thing.
  std::atomic<int>& mDestroyed;
};

class ThrowingThing final : public Relay::ComponentImpl<IAlpha> {
 public:
  explicit ThrowingThing(std::atomic<int>& destroyed) : mDestroyed(destroyed) {
    // The constructor throws before it completes, so the destructor never runs and the counter
    // stays zero. CreateComponent must still give back the blocks it took.
    throw std::runtime_error("cannot build");
  }
  ~ThrowingThing() override { ++mDestroyed; }
  int Alpha() override { return 0; }

 private:
  std::atomic<int>& mDestroyed;
};

}  // namespace platformtest

namespace {

using platformtest::IAlpha;
using platformtest::IBeta;
using platformtest::IGamma;
using platformtest::Thing;
using Relay::Allocator;
using Relay::InterfaceRef;
using Relay::ReferenceBookkeeping;

class Component : public testing::Test {
 protected:
  void SetUp() override { startBlocks = Allocator::LiveBlockCount(); }
  // Runs after the test body, so every InterfaceRef local to the test has already released its
  // reference.
  void TearDown() override { EXPECT_EQ(Allocator::LiveBlockCount(), startBlocks) << "reference blocks leaked"; }

  std::size_t startBlocks = 0;
  std::atomic<int> destroyed{0};
};

TEST_F(Component, CreationHoldsOneReferenceAndTwoBlocks) {
  InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(destroyed);
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing->StrongCount(), 1);
  // These two blocks are still counted after the object is destroyed, until the last weak
  // reference is released.
  EXPECT_EQ(Allocator::LiveBlockCount(), startBlocks + 2);
  EXPECT_EQ(thing->Alpha(), 1);
}

TEST_F(Component, AddRefAndReleaseCountReferences) {
  InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(destroyed);
  // AddRef returns the IAlpha base rather than the Thing pointer, hence the static_cast in the
  // comparison.
  EXPECT_EQ(thing->AddRef(), static_cast<IAlpha*>(thing.get()));
  EXPECT_EQ(thing->StrongCount(), 2);
  thing->Release();
  EXPECT_EQ(thing->StrongCount(), 1);
  {
    InterfaceRef<Thing> copy = thing;
    // Converting to InterfaceRef<IBeta> also adds a reference: thing, copy and asBeta make 3. Both
    // go at the closing brace, which leaves 1.
    InterfaceRef<IBeta> asBeta = thing;
    EXPECT_EQ(thing->StrongCount(), 3);
  }
  EXPECT_EQ(thing->StrongCount(), 1);
  EXPECT_EQ(destroyed, 0);
}

TEST_F(Component, LastReleaseDestroysExactlyOnce) {
  Thing* raw = nullptr;
  {
    InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(destroyed);
    raw = thing.get();
    // This raw reference keeps the object alive after both InterfaceRefs are reset. The count is 3
    // here and 1 after the resets, so only the final raw Release destroys it.
    raw->AddRef();
    InterfaceRef<IAlpha> alpha = Relay::QueryInterfaceRef<IAlpha>(raw);
    EXPECT_EQ(raw->StrongCount(), 3);
    thing.reset();
    alpha.reset();
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 0);
  raw->Release();  // the last one
  EXPECT_EQ(destroyed, 1);
}

TEST_F(Component, AddRefAfterTheCountReachedZeroFails) {
  InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(destroyed);
  // Each weak reference must be given back with ReleaseWeak, or the fixture sees the blocks as
  // leaked.
  const Relay::WeakReference weak = thing->GetWeakReference();

  // While the object lives a weak holder can take a strong reference.
  RelayUnknown* strong = ReferenceBookkeeping::TryAddRef(weak.reference);
  ASSERT_EQ(strong, static_cast<IAlpha*>(thing.get()));
  EXPECT_EQ(thing->StrongCount(), 2);
  strong->Release();

  thing.reset();
  EXPECT_EQ(destroyed, 1);
  // Asked twice: a failed TryAddRef must leave the count at zero, so the next try fails too and
  // the object is not built again or revived.
  EXPECT_EQ(ReferenceBookkeeping::TryAddRef(weak.reference), nullptr);
  EXPECT_EQ(ReferenceBookkeeping::TryAddRef(weak.reference), nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(weak.reference->strong.load(), 0);

  // The blocks outlive the object until the last weak reference goes.
  EXPECT_EQ(Allocator::LiveBlockCount(), startBlocks + 2);
  ReferenceBookkeeping::ReleaseWeak(weak);
  EXPECT_EQ(Allocator::LiveBlockCount(), startBlocks);
}

TEST_F(Component, WeakReferenceGivenBackFirstLeavesTheObjectAlone) {
  InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(destroyed);
  // Each GetWeakReference call takes its own weak reference, so two calls need two ReleaseWeak
  // calls. While a strong reference remains, releasing them frees no block.
  ReferenceBookkeeping::ReleaseWeak(thing->GetWeakReference());
  ReferenceBookkeeping::ReleaseWeak(thing->GetWeakReference());
  EXPECT_EQ(Allocator::LiveBlockCount(), startBlocks + 2);
  EXPECT_EQ(thing->Beta(), 2);
  EXPECT_EQ(destroyed, 0);
  thing.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(Component, TryAddRefOfNoBlockIsNull) { EXPECT_EQ(ReferenceBookkeeping::TryAddRef(nullptr), nullptr); }

// --- QueryInterface ---------------------------------------------------------

struct QueryCase {
  const char* name;
  const kiln::utility::Guid& (*iid)();
  bool answered;
};

class ComponentQuery : public Component, public testing::WithParamInterface<QueryCase> {};

TEST_P(ComponentQuery, AnswersEachListedInterfaceAndRelayUnknown) {
  InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(destroyed);
  void* out = &out;  // not null, so that a query that fails must clear it
  const Relay::Result result = thing->QueryInterface(GetParam().iid(), &out);
  if (!GetParam().answered) {
    // Checks the literal code as well as the named constant, which fixes the constant's numeric
    // value.
    EXPECT_EQ(result, static_cast<Relay::Result>(0xA00A0001u));
    EXPECT_EQ(result, Relay::kResult_NoSuchInterface);
    EXPECT_EQ(out, nullptr);
    // A failed query takes no reference.
    EXPECT_EQ(thing->StrongCount(), 1);
    return;
  }
  EXPECT_EQ(result, Relay::kResult_Success);
  ASSERT_NE(out, nullptr);
  // A successful query adds one reference to the pointer it returns. The Release below gives it
  // back.
  EXPECT_EQ(thing->StrongCount(), 2);
  const kiln::utility::Guid& iid = GetParam().iid();
  if (iid == IAlpha::IID()) {
    EXPECT_EQ(out, static_cast<IAlpha*>(thing.get()));
    EXPECT_EQ(static_cast<IAlpha*>(out)->Alpha(), 1);
  } else if (iid == IBeta::IID()) {
    EXPECT_EQ(out, static_cast<IBeta*>(thing.get()));
    EXPECT_EQ(static_cast<IBeta*>(out)->Beta(), 2);
  } else {
    // RelayUnknown comes through the first listed interface.
    EXPECT_EQ(out, static_cast<RelayUnknown*>(static_cast<IAlpha*>(thing.get())));
  }
  // Release through RelayUnknown works for every answered case, because each returned pointer is
  // an interface base that derives from RelayUnknown.
  static_cast<RelayUnknown*>(out)->Release();
  EXPECT_EQ(thing->StrongCount(), 1);
}

const kiln::utility::Guid& NullIID() {
  // A default-constructed Guid. The test only requires that no interface answers it.
  static const kiln::utility::Guid sNull;
  return sNull;
}

// The last argument names each generated test after its case label.
INSTANTIATE_TEST_SUITE_P(Component, ComponentQuery,
                         testing::Values(QueryCase{"Alpha", &IAlpha::IID, true}, QueryCase{"Beta", &IBeta::IID, true},
                                         QueryCase{"RelayUnknown", &RelayUnknown::IID, true},
                                         QueryCase{"Unknown", &IGamma::IID, false},
                                         QueryCase{"NullGuid", &NullIID, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Component, QueryInterfaceRefIsEmptyForUnansweredOrNull) {
  InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(destroyed);
  InterfaceRef<IBeta> beta = Relay::QueryInterfaceRef<IBeta>(thing.get());
  ASSERT_TRUE(beta);
  EXPECT_EQ(beta->Beta(), 2);
  EXPECT_FALSE(Relay::QueryInterfaceRef<IGamma>(thing.get()));
  // A null source gives an empty ref rather than throwing.
  EXPECT_FALSE(Relay::QueryInterfaceRef<IGamma>(static_cast<IAlpha*>(nullptr)));
  // The count is 2, from thing and beta; the failed IGamma queries added nothing.
  EXPECT_EQ(thing->StrongCount(), 2);
  // Querying from a secondary interface reaches the same object.
  InterfaceRef<IAlpha> alpha = Relay::QueryInterfaceRef<IAlpha>(beta.get());
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha.get(), static_cast<IAlpha*>(thing.get()));
}

// --- InterfaceRef -----------------------------------------------------------

TEST_F(Component, EmptyInterfaceRefThrowsNullInterfaceException) {
  InterfaceRef<IAlpha> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.get(), nullptr);
  // Both operator-> and operator* throw on an empty ref instead of dereferencing null.
  EXPECT_THROW(empty->Alpha(), Relay::NullInterfaceException);
  EXPECT_THROW(*empty, Relay::NullInterfaceException);
  // It is a foundation exception and a standard one.
  EXPECT_THROW(empty->Alpha(), Relay::Exception);
  EXPECT_THROW(empty->Alpha(), std::exception);

  // The temporary InterfaceRef<Thing> is released at the end of the full expression, leaving reset
  // as the only reference. reset() then destroys the Thing.
  InterfaceRef<IAlpha> reset = Relay::QueryInterfaceRef<IAlpha>(Relay::CreateComponent<Thing>(destroyed).get());
  ASSERT_TRUE(reset);
  reset.reset();
  EXPECT_THROW(reset->Alpha(), Relay::NullInterfaceException);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(Component, InterfaceRefAddsAdoptsAndGivesUpReferences) {
  InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(destroyed);
  Thing* raw = thing.get();

  // Building from a raw pointer adds a reference, while Adopt takes over one the caller already
  // holds without adding.
  InterfaceRef<Thing> fromRaw(raw);  // adds one
  EXPECT_EQ(raw->StrongCount(), 2);
  raw->AddRef();
  InterfaceRef<Thing> adopted = InterfaceRef<Thing>::Adopt(raw);  // takes that one over
  EXPECT_EQ(raw->StrongCount(), 3);
  Thing* detached = adopted.Detach();  // gives it up unreleased
  EXPECT_FALSE(adopted);
  EXPECT_EQ(raw->StrongCount(), 3);
  // Gives back the reference that Detach handed out, which brings the count down to 2.
  detached->Release();

  InterfaceRef<Thing> moved = std::move(fromRaw);
  EXPECT_FALSE(fromRaw);
  EXPECT_EQ(raw->StrongCount(), 2);

  InterfaceRef<Thing>& alias = moved;
  // Self-assignment must leave the count at 2. Releasing before adding would let it reach zero
  // here.
  moved = alias;  // self-assignment keeps the reference
  EXPECT_EQ(raw->StrongCount(), 2);
  moved = raw;  // assigning the same pointer again neither leaks nor drops
  EXPECT_EQ(raw->StrongCount(), 2);
  moved = nullptr;
  EXPECT_EQ(raw->StrongCount(), 1);

  InterfaceRef<Thing> a = thing, b;
  // swap exchanges the pointers without touching counts, so a's reference moves to b and the count
  // stays 2.
  a.swap(b);
  EXPECT_FALSE(a);
  EXPECT_EQ(b.get(), raw);
  EXPECT_EQ(raw->StrongCount(), 2);
  b.reset();
  thing.reset();
  EXPECT_EQ(destroyed, 1);
}

// --- Creation failure and concurrency ---------------------------------------

TEST_F(Component, ThrowingConstructorLeavesNoBlocksBehind) {
  // CreateComponent passes the constructor's exception on to the caller.
  EXPECT_THROW(Relay::CreateComponent<platformtest::ThrowingThing>(destroyed), std::runtime_error);
  EXPECT_EQ(Allocator::LiveBlockCount(), startBlocks);
  EXPECT_EQ(destroyed, 0);
}

TEST_F(Component, ConcurrentAddRefAndReleaseKeepTheCount) {
  InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(destroyed);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread holds only the raw pointer. thing keeps one reference throughout, so the count
    // never reaches zero and Release never destroys.
    threads.emplace_back([raw = thing.get()] {
      for (int i = 0; i < 20000; ++i) {
        raw->AddRef();
        raw->Release();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(thing->StrongCount(), 1);
  EXPECT_EQ(destroyed, 0);
}

// A weak holder racing the last Release either gets a live object or nothing; the
// object is destroyed once either way.
TEST_F(Component, WeakAddRefRacingTheLastReleaseDestroysOnce) {
  // Many short rounds, so the race between the last Release and TryAddRef has the chance to reach
  // both outcomes.
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> roundDestroyed{0};
    InterfaceRef<Thing> thing = Relay::CreateComponent<Thing>(roundDestroyed);
    const Relay::WeakReference weak = thing->GetWeakReference();
    std::atomic<bool> go{false};
    std::thread racer([&] {
      // Busy-waits so that the racer starts its attempts at about the same moment the main thread
      // resets thing.
      while (!go) {
      }
      for (int i = 0; i < 50; ++i) {
        // TryAddRef either gives a live object, usable until the matching Release, or null once
        // the count has reached zero.
        if (RelayUnknown* strong = ReferenceBookkeeping::TryAddRef(weak.reference)) {
          EXPECT_EQ(static_cast<IAlpha*>(strong)->Alpha(), 1);
          strong->Release();
        }
      }
    });
    go = true;
    thing.reset();
    // Joined before the check so that all of the racer's releases are done. The last Release may
    // be the racer's rather than the reset's.
    racer.join();
    EXPECT_EQ(roundDestroyed, 1);
    EXPECT_EQ(ReferenceBookkeeping::TryAddRef(weak.reference), nullptr);
    // Frees this round's blocks so that the fixture's count comes back at the end.
    ReferenceBookkeeping::ReleaseWeak(weak);
  }
}

}  // namespace
