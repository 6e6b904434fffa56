// The tools' JSON reader (ParseJson, which reads every frame of `ac-host serve`)
// beside the JSON library's own parser reading the same text into the same ordered
// value, in the same run; the two run alternately in each iteration. The counter
// "ratio" is the reader's time over the library's.
// - Frame: the frame of the round trip bench's request, {"event", "payload"} with
//   the encoded request of one media info (a 1.5 KB packet) and one asset item.
// - Record/N: the JSON form of that record with N media infos and N asset items,
//   as a scenario or `ac-host encode` reads it: more names, numbers and nesting.
// After the run a summary prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "BenchMain.h"
#include "BenchRequest.h"
#include "RecordJson.h"
#include "kiln/UTFConversion.h"

namespace {

using AC::tools::Json;

std::map<std::string, double> sRatios;

void Compare(benchmark::State& state, const std::string& key, const std::string& text) {
  // The two read alike, or the comparison means nothing.
  if (AC::tools::ParseJson(text, AC::tools::kMaxRecordJsonNesting) != Json::parse(text)) {
    state.SkipWithError("the reader and the library read the text differently");
    return;
  }
  const bench::AlternateSeconds seconds = bench::RunAlternately(
      state, [&] { benchmark::DoNotOptimize(AC::tools::ParseJson(text, AC::tools::kMaxRecordJsonNesting)); },
      [&] { benchmark::DoNotOptimize(Json::parse(text)); });
  state.counters["ratio"] = seconds.Ratio();
  state.counters["library_us"] = seconds.baseline * 1e6 / static_cast<double>(state.iterations());
  state.counters["text_KB"] = static_cast<double>(text.size()) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  sRatios[key] = seconds.Ratio();
}

void Frame(benchmark::State& state) {
  const Json frame = {{"event", "com.norvik.browser.event.UpdateXMPWithCustomData"},
                      {"payload", kiln::utility::UTF16to8(bench::RequestText(1))}};
  Compare(state, "frame", frame.dump());
}

void Record(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Compare(state, "record/" + std::to_string(n), AC::tools::ToJson(bench::MakeMessage(n)).dump(2));
}

BENCHMARK(Frame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Record)->Arg(1)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PrintSummary() {
  if (sRatios.empty()) return;
  std::printf("\nSummary (the tools' reader over the library's parser, same text, same run)\n");
  for (const auto& [key, ratio] : sRatios) std::printf("  %-12s %.2f\n", key.c_str(), ratio);
}

const int kSummary = bench::AfterRun(PrintSummary);

}  // namespace
