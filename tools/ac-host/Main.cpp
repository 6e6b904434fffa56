// ac-host: the reference host. It plays the application around the plug-in so that
// a person can watch every exchange without the real application.
//
//   ac-host run [--pretty] [--seed N] [--workdir DIR] SCENARIO
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "Scenario.h"

namespace {

constexpr const char* kUsage =
    "usage: ac-host run [--pretty] [--seed N] [--workdir DIR] SCENARIO\n"
    "  Plays a scenario (JSON Lines) and prints a trace of everything the plug-in did.\n";

// Xerces is the host's to initialise, once, before the plug-in runs.
struct XercesSession {
  XercesSession() { xercesc::XMLPlatformUtils::Initialize(); }
  ~XercesSession() { xercesc::XMLPlatformUtils::Terminate(); }
};

int Run(const std::vector<std::string>& args) {
  AC::tools::ScenarioOptions options;
  std::string scenario;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--pretty") {
      options.pretty = true;
    } else if ((arg == "--seed" || arg == "--workdir") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (arg == "--workdir") {
        options.workDirectory = value;
        continue;
      }
      char* end = nullptr;
      const unsigned long long seed = std::strtoull(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0') {
        std::cerr << "ac-host: --seed needs a decimal number\n";
        return 2;
      }
      options.seed = seed;
    } else if (scenario.empty() && !arg.empty() && arg[0] != '-') {
      scenario = arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (scenario.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  XercesSession xerces;
  return AC::tools::RunScenario(scenario, options, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  try {
    if (args[0] == "run") return Run({args.begin() + 1, args.end()});
  } catch (const std::exception& e) {
    std::cerr << "ac-host: " << e.what() << '\n';
    return 1;
  }
  std::cerr << kUsage;
  return 2;
}
