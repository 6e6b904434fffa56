// ac-host serve: the plug-in live behind a browser panel, with the reference
// dispatcher answering.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace AC::tools {

extern const char* const kServeUsage;

// Runs until SIGINT, SIGTERM or the time limit; the host must have initialised
// Xerces. Returns the process exit status: 0 after a clean stop, 2 for bad
// arguments, 1 when the server cannot start.
int Serve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace AC::tools
