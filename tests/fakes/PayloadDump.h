// Payloads written out for the schema check of the wire format: when the variable
// AC_PAYLOAD_DUMP_DIR names a directory, every payload handed to DumpPayload is also
// written there, one file each, named
//   <process id>-<sequence>--<event name>.xml
// so that tools/validate-payloads.py can choose the schema by the event. Without the
// variable nothing is written. Safe to call from any test process; files of
// concurrent processes do not collide.
#pragma once

#include <string>

namespace fakes {

// Whether payloads are being written at all (the variable is set and not empty).
bool PayloadDumpEnabled();

// Writes the UTF-8 payload of one event; a failure to write fails the current test.
void DumpPayload(const std::string& eventName, const std::string& payload);

}  // namespace fakes
