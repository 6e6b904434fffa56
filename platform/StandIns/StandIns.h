// The process-wide state of the host-library stand-ins, reset as one: the tests'
// fixtures (through tests/fakes/PlatformScope.h) and ac-host's scenario player call
// this between runs, so that nothing one run sets leaks into the next.
#pragma once

#include "PlatformExport.h"

namespace StandIns {

// Puts every stand-in back as a fresh process has it: observers, sinks and handlers
// gone, stations, queued messages, registered media infos, message boxes, log entries, registry
// values and extension-manager listeners dropped, directories, the GUID sequence, the
// file times, the project folder and the media-collection switch back to their
// defaults, and the UI thread unbound.
//
// A new stand-in with process-wide state (a singleton, a host seam, an observer) is
// reset here and nowhere else; every test fixture and the reference host pick it up.
PLATFORM_API void ResetAllForTesting();

}  // namespace StandIns
