/*
 * Writes each event payload to its own file under the directory named by AC_PAYLOAD_DUMP_DIR,
 * which is read again on every call. The file name joins the process id, a per-process counter and
 * a filtered event name.
 */
#include "PayloadDump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fakes {
namespace {

const char* DumpDirectory() {
  const char* directory = std::getenv("AC_PAYLOAD_DUMP_DIR");
  // An empty value counts as unset.
  return directory && *directory ? directory : nullptr;
}

// Event names are dotted words; anything else is replaced so that the name is
// always one plain file name.
std::string FileNamePart(const std::string& eventName) {
  std::string part;
  for (char c : eventName) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
    part.push_back(plain ? c : '_');
  }
  return part.empty() ? "unnamed" : part;
}

}  // namespace

bool PayloadDumpEnabled() { return DumpDirectory() != nullptr; }

void DumpPayload(const std::string& eventName, const std::string& payload) {
  const char* directory = DumpDirectory();
  if (!directory) return;
  static std::atomic<unsigned> sSequence{0};
  std::error_code error;
  // A failure here is not reported on its own; it shows up as the write failure below.
  std::filesystem::create_directories(directory, error);
  const std::filesystem::path file =
      std::filesystem::path(directory) /
      (std::to_string(::getpid()) + "-" + std::to_string(++sSequence) + "--" + FileNamePart(eventName) + ".xml");
  std::ofstream out(file, std::ios::binary);
  out << payload;
  // Closed before the check, so an error while flushing also fails the test.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write the payload dump " << file;
}

}  // namespace fakes
