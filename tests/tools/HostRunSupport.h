// Runs the built reference host in a process of its own and captures what it
// prints, for the tests of its commands.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct HostRun {
  int status = -1;  // exit status; -1 when the process did not exit normally
  std::string out;
  std::string err;
};

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A directory of its own for one test's files, removed afterwards.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::path(testing::TempDir()) / "ac-host-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create " << pattern;
    mPath = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
  }
  const fs::path& Path() const { return mPath; }
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(mPath / name, std::ios::binary) << text;
    return mPath / name;
  }

 private:
  fs::path mPath;
};

// Runs the built ac-host with the arguments and captures both streams.
inline HostRun RunHost(const std::vector<std::string>& arguments) {
  const Scratch scratch;
  std::string command = Quoted(AC_HOST_PATH);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  const fs::path out = scratch.Path() / "stdout";
  const fs::path err = scratch.Path() / "stderr";
  command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
  const int raw = std::system(command.c_str());
  HostRun run;
  run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

}  // namespace
