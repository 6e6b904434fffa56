// The host-library stand-ins as a fresh process has them, for as long as the scope
// lives: every stand-in's process-wide state is reset when it is entered and again
// when it is left (platform/StandIns/StandIns.h lists what that covers). A fixture
// holds one, constructed before it installs its observers and destroyed after it has
// dropped what it built.
#pragma once

#include "StandIns/StandIns.h"

namespace fakes {

class PlatformScope {
 public:
  PlatformScope() { StandIns::ResetAllForTesting(); }
  ~PlatformScope() { StandIns::ResetAllForTesting(); }
  PlatformScope(const PlatformScope&) = delete;
  PlatformScope& operator=(const PlatformScope&) = delete;
};

}  // namespace fakes
