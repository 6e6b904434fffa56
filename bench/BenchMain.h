// The one main() of every benchmark executable (BenchMain.cpp): it starts Xerces,
// runs the selected benchmarks, then the steps a benchmark file registered here
// (a summary of its ratios, a reset of the state it left), and stops Xerces last,
// so that no step outlives the parser's platform.
#pragma once

namespace bench {

// Registers a step to run after the benchmarks, in registration order. Returns 0 so
// that a file can register from the initialiser of a variable at namespace scope:
//   const int kSummary = bench::AfterRun(PrintSummary);
int AfterRun(void (*step)());

}  // namespace bench
