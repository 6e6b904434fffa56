// The plug-in runs on the host's user-interface thread only: once the host binds
// that thread, entering the plug-in from another aborts in builds with checks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Relay/Station.h"
#include "fakes/PlatformScope.h"

namespace {

struct Entry {
  std::string label;
  std::function<void()> call;
};

std::vector<Entry> Entries() {
  return {
      {"delivering posted messages", [] { Relay::StationUtils::DeliverPostedMessages(); }},
      {"the host's own seam", [] { Relay::StationUtils::CheckUIThread("ac-host: playing an action"); }},
  };
}

class UIThreadCheckTest : public testing::Test {
 protected:
  fakes::PlatformScope mPlatform;
};

using UIThreadCheckDeathTest = UIThreadCheckTest;

TEST_F(UIThreadCheckDeathTest, EnteringFromAnotherThreadAborts) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is compiled into debug and sanitizer builds only";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Entry& entry : Entries()) {
    SCOPED_TRACE(entry.label);
    EXPECT_DEATH(
        {
          Relay::StationUtils::BindUIThread();
          std::thread other(entry.call);
          other.join();
        },
        "called from a thread other than the user-interface thread");
  }
#endif
}

TEST_F(UIThreadCheckTest, TheBoundThreadAndUnboundHostsPass) {
  for (const Entry& entry : Entries()) {
    SCOPED_TRACE(entry.label);
    Relay::StationUtils::BindUIThread();
    entry.call();
    // Unbound (tests, hosts that never bind), any thread may enter.
    Relay::StationUtils::UnbindUIThread();
    std::thread other(entry.call);
    other.join();
    // Reset unbinds too.
    Relay::StationUtils::BindUIThread();
    Relay::StationUtils::ResetForTesting();
    std::thread again(entry.call);
    again.join();
  }
  SUCCEED() << "no call aborted";
}

}  // namespace
