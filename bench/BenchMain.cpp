#include "BenchMain.h"

#include <vector>

#include <benchmark/benchmark.h>
#include <xercesc/util/PlatformUtils.hpp>

namespace bench {
namespace {

// A function-local list, so that registration from other files' static
// initialisers never runs before the list exists.
std::vector<void (*)()>& Steps() {
  static std::vector<void (*)()> steps;
  return steps;
}

}  // namespace

int AfterRun(void (*step)()) {
  Steps().push_back(step);
  return 0;
}

}  // namespace bench

int main(int argc, char** argv) {
  xercesc::XMLPlatformUtils::Initialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (void (*step)() : bench::Steps()) step();
  benchmark::Shutdown();
  xercesc::XMLPlatformUtils::Terminate();
  return 0;
}
