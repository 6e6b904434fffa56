// What a connector does with an exception that must not reach the host: the project
// calls the notifier on the host's user-interface thread, and an exception thrown
// back into that call may end the host. The failure goes to the host's log instead.
#pragma once

#include <string>

namespace AC {

// The exception being handled, in words: what() of a standard exception, the
// message of the DOM's or the XML library's own exceptions, or that its type is
// unknown. Call only inside a catch block. Never throws.
std::string DescribeCurrentException() noexcept;

// One error line in the host's log, "<subject>: <what>", written by source (the
// connector's class name). Never throws.
void ReportFailure(const char* source, const std::string& subject, const std::string& what) noexcept;

}  // namespace AC
