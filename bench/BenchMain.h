// The one main() of every benchmark executable (BenchMain.cpp): it starts Xerces,
// runs the selected benchmarks, then the steps a benchmark file registered here
// (a summary of its ratios, a reset of the state it left), and stops Xerces last,
// so that no step outlives the parser's platform.
#pragma once

#include <chrono>

#include <benchmark/benchmark.h>

namespace bench {

struct AlternateSeconds {
  double measured = 0;  // in all, over the iterations
  double baseline = 0;
  double Ratio() const { return measured / baseline; }
};

// Runs what is measured and its baseline alternately in every iteration, so that a
// load on the machine falls on both alike; the benchmark's time (UseManualTime) is
// the measured one's.
template <class Measured, class Baseline>
AlternateSeconds RunAlternately(benchmark::State& state, Measured measured, Baseline baseline) {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  AlternateSeconds total;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    measured();
    const auto t1 = Clock::now();
    baseline();
    const auto t2 = Clock::now();
    total.measured += seconds(t1 - t0);
    total.baseline += seconds(t2 - t1);
    state.SetIterationTime(seconds(t1 - t0));
  }
  return total;
}

// Registers a step to run after the benchmarks, in registration order. Returns 0 so
// that a file can register from the initialiser of a variable at namespace scope:
//   const int kSummary = bench::AfterRun(PrintSummary);
int AfterRun(void (*step)());

}  // namespace bench
