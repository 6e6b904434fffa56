/*
 * Records contract violations and passes each one to a host handler or prints it to standard
 * error. Also throws configuration errors whose "^1" to "^4" markers are filled in, and supplies
 * one shared default locale. The handler and the last report share one mutex.
 */
#include "kiln/Contract.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "kiln/UTFConversion.h"

namespace kiln::debug {
namespace {

struct ContractState {
  std::mutex mutex;
  std::function<bool(const ContractReport&)> handler;
  ContractReport last;
};

ContractState& State() {
  static ContractState sState;
  return sState;
}

}  // namespace

// The handler is copied under the lock and called after the lock is released, so a handler may
// call SetContractReportHandler or LastContractReport without deadlocking; a null condition or
// file becomes empty text.
bool BreakAfterContractDialog(const char* condition, const char* file, int line) {
  ContractReport report{condition ? condition : "", file ? file : "", line};
  std::function<bool(const ContractReport&)> handler;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().last = report;
    handler = State().handler;
  }
  if (handler) return handler(report);
  std::fprintf(stderr, "Contract violation: %s (%s, line %d)\n", report.condition.c_str(), report.file.c_str(),
               report.line);
  return true;
}

bool IsDebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // stol skips the spaces after the prefix, and any nonzero tracer id counts as attached; a
    // missing file or line gives false.
    if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
  }
  return false;
}

void SetContractReportHandler(std::function<bool(const ContractReport&)> handler) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().handler = std::move(handler);
}

ContractReport LastContractReport() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().last;
}

}  // namespace kiln::debug

namespace kiln::config {

// mWhat is built from mMessage, which is already set because it is declared first.
Error::Error(int level, UTF16String message)
    : mLevel(level), mMessage(std::move(message)), mWhat(utility::UTF16to8(mMessage)) {}

void ThrowError(int level, const UTF16String& message, const UTF16String& r1, const UTF16String& r2,
                const UTF16String& r3, const UTF16String& r4) {
  const UTF16String* values[] = {&r1, &r2, &r3, &r4};
  UTF16String text;
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Only "^" followed by 1 to 4 is replaced: "cannot open ^1" with r1 "a.txt" gives "cannot open
    // a.txt"; "^5" or a trailing "^" stay, and inserted values are not scanned again.
    if (message[i] == u'^' && i + 1 < message.size() && message[i + 1] >= u'1' && message[i + 1] <= u'4') {
      text += *values[message[i + 1] - u'1'];
      ++i;
    } else {
      text.push_back(message[i]);
    }
  }
  throw Error(level, std::move(text));
}

}  // namespace kiln::config

namespace kiln {

const Locale& Locale::Default() {
  static const Locale sDefault;
  return sDefault;
}

}  // namespace kiln
