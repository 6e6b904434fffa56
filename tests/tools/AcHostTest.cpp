// The reference host end to end: every example scenario prints its reviewed trace
// byte for byte, a seed makes runs repeat, and bad scenarios stop with status 2 and
// a message naming the line and the field.
#include <gtest/gtest.h>

#include "HostRunSupport.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lists the .jsonl files of the examples directory when the suite is instantiated, so adding a
// file adds a case; sorted because directory order is unspecified and the case order and names
// should not change between runs.
std::vector<std::string> ExampleScenarios() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(AC_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".jsonl") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// gtest names may hold only letters, digits and '_', so every other character becomes '_':
// "media-collection-round-trip.jsonl" gives "media_collection_round_trip". Two files whose names
// differ only in such characters would get the same name.
std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = fs::path(info.param).stem().string();
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

class ExampleScenarioTest : public testing::TestWithParam<std::string> {
 protected:
  // A scenario and its reviewed trace have the same file name in two directories.
  fs::path Scenario() const { return fs::path(AC_EXAMPLES_DIR) / GetParam(); }
  fs::path ExpectedTrace() const { return fs::path(AC_TRACES_DIR) / GetParam(); }
};

TEST_P(ExampleScenarioTest, PrintsTheReviewedTrace) {
  // Skipped, not failed, so that the gap shows in every run until its author fills it.
  if (!fs::exists(ExpectedTrace())) {
    // GTEST_SKIP returns from the test, so nothing below runs without a trace.
    GTEST_SKIP() << "no reviewed trace tests/data/traces/" << GetParam()
                 << ": play the example with ac-host run --seed 7, read the trace against the formats and keep it";
  }
  // Seed 7 is the seed the skip message tells authors to record traces with, so the output can
  // match byte for byte.
  const HostRun run = RunHost({"run", "--seed", "7", Scenario().string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, ReadText(ExpectedTrace()));
}

TEST_P(ExampleScenarioTest, TwoRunsWithOneSeedPrintTheSameTrace) {
  const HostRun first = RunHost({"run", "--seed", "7", Scenario().string()});
  // Two separate processes with the same seed must print identical output, which is what makes
  // stored traces comparable at all.
  const HostRun second = RunHost({"run", "--seed", "7", Scenario().string()});
  EXPECT_EQ(first.status, 0);
  EXPECT_FALSE(first.out.empty());
  EXPECT_EQ(first.out, second.out);
}

TEST_P(ExampleScenarioTest, PrettyTracePlaysTheSameScenario) {
  const HostRun run = RunHost({"run", "--pretty", "--seed", "7", Scenario().string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // Only the first action line is looked for; the pretty format is not compared in full.
  EXPECT_NE(run.out.find("action  line=1"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleScenarioTest, testing::ValuesIn(ExampleScenarios()), TestName);

TEST(AcHost, FreshGuidsFollowTheSeed) {
  const std::string scenario = (fs::path(AC_EXAMPLES_DIR) / "media-collection-round-trip.jsonl").string();
  const HostRun seven = RunHost({"run", "--seed", "7", scenario});
  const HostRun eight = RunHost({"run", "--seed", "8", scenario});
  EXPECT_EQ(seven.status, 0);
  EXPECT_EQ(eight.status, 0);
  // Seeds 7 and 8 on the same scenario must print different traces.
  EXPECT_NE(seven.out, eight.out) << "the trace does not depend on the seed: are fresh GUIDs traced at all?";
}

// An exception from the plug-in or the stand-ins is traced and the scenario goes
// on: here the post of a request before the station exists.
TEST(AcHost, ExceptionsArePartOfTheTrace) {
  const Scratch scratch;
  const fs::path scenario =
      scratch.Write("early.jsonl",
                    "{\"action\":\"post\",\"class\":\"AppExitResponseMessage\",\"record\":{\"allowExit\":1}}\n"
                    "{\"action\":\"initialize\"}\n"
                    "{\"action\":\"terminate\"}\n");
  const HostRun run = RunHost({"run", "--seed", "1", scenario.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("{\"trace\":\"exception\",\"line\":1,"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"line\":3,\"action\":\"terminate\""), std::string::npos) << "playing stopped";
}

// Every command reads its arguments the same way: the fault named, the command's
// usage below it, nothing on standard output.
TEST(AcHost, CommandLineErrorsExitWithStatus2) {
  const Scratch scratch;
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Each row is the arguments and a piece of text the error output must contain. The last points
  // at a file in the empty scratch directory, so it cannot exist, and the message must name it.
  const std::vector<Case> cases = {
      {{}, "usage: ac-host run"},
      {{"play", "x.jsonl"}, "play: no such command"},
      {{"run"}, "no SCENARIO given"},
      {{"run", "--seed", "seven", "x.jsonl"}, "--seed needs a decimal number"},
      {{"run", "--seed", "-1", "x.jsonl"}, "--seed needs a decimal number"},
      {{"run", "--seed", "99999999999999999999", "x.jsonl"}, "--seed needs a decimal number"},
      {{"run", "x.jsonl", "--workdir"}, "--workdir needs a value"},
      {{"run", "a.jsonl", "b.jsonl"}, "b.jsonl: one argument too many"},
      {{"run", "--loud", "x.jsonl"}, "--loud: unknown option"},
      {{"decode", "a.xml", "b.xml"}, "ac-host decode: b.xml: one argument too many"},
      {{"encode", "--root"}, "ac-host encode: --root needs a value"},
      {{"encode", "--pretty", "-"}, "ac-host encode: --pretty: unknown option"},
      {{"run", (scratch.Path() / "missing.jsonl").string()}, "missing.jsonl"},
  };
  for (const Case& c : cases) {
    // Names the case by its last argument, or "(none)" for the call with no arguments.
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.back());
    const HostRun run = RunHost(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Errors go to standard error only; standard output must stay empty.
    EXPECT_EQ(run.out, "");
  }
}

struct BadScenario {
  std::string label;
  std::vector<std::string> lines;
  // Counted from 1, as the message shows it after "bad.jsonl:".
  std::size_t badLine;  // 1-based
  std::string field;    // named in the message; empty when the line has no field to name
};

// gtest prints a parameter that fails through PrintTo, so a failure shows the label instead of the
// bytes of the struct.
void PrintTo(const BadScenario& c, std::ostream* out) { *out << c.label; }

const char kInitialize[] = R"({"action":"initialize"})";
// Two fixed GUIDs that make the NotifyAppExit arguments valid.
const char kExitIds[] =
    R"("taskID":"0D5A1E7C-2B3F-4A6D-8E9C-1F2A3B4C5D6E","msgID":"0D5A1E7C-2B3F-4A6D-8E9C-1F2A3B4C5D6F")";

// open * depth, then "[]", then close * depth.
std::string Nested(const std::string& open, const std::string& close, std::size_t depth) {
  // For example, Nested("[", "]", 2) gives "[[[]]]".
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += "[]";
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

std::vector<BadScenario> BadScenarios() {
  // A notify line that is valid in itself, so in the cases below its only fault is coming before
  // initialize or after terminate.
  const std::string notifyExit =
      std::string(R"({"action":"notify","operation":"NotifyAppExit","arguments":{)") + kExitIds + "}}";
  // Each row names its bad line and, where the fault is in a field, the field path, with array
  // indices for nested items. 9223372036854775808 is one past the int64 maximum, and the two deep
  // cases nest 100000 brackets and 20000 item lists.
  return {
      {"MalformedJson", {kInitialize, R"({"action":"deliver")"}, 2, ""},
      {"NotAnObject", {R"([1,2,3])"}, 1, ""},
      {"MissingAction", {R"({"text":"hello"})"}, 1, "action"},
      {"UnknownAction", {kInitialize, R"({"action":"explode"})"}, 2, "action"},
      {"UnknownKeyOfAnAction", {R"({"action":"initialize","now":true})"}, 1, "now"},
      {"UnknownOperation",
       {kInitialize, R"({"action":"notify","operation":"NotifyExplode","arguments":{}})"},
       2,
       "operation"},
      {"UnknownArgument",
       {kInitialize, R"({"action":"notify","operation":"NotifyAppExit","arguments":{"result":0}})"},
       2,
       "arguments.result"},
      {"ArgumentOfTheWrongType",
       {kInitialize, R"({"action":"notify","operation":"NotifyWriteXMPToDiskFinished","arguments":{"result":"OK"}})"},
       2,
       "arguments.result"},
      {"ArgumentThatIsNoGuid",
       {kInitialize, R"({"action":"notify","operation":"NotifyIngestStarted","arguments":{"taskID":"tomorrow"}})"},
       2,
       "arguments.taskID"},
      {"UnknownClass", {kInitialize, R"({"action":"post","class":"BogusMessage","record":{}})"}, 2, "class"},
      {"RecordFieldOfTheWrongType",
       {kInitialize, R"({"action":"post","class":"AppExitResponseMessage","record":{"allowExit":"yes"}})"},
       2,
       "record.allowExit"},
      {"UnknownRecordField",
       {kInitialize, R"({"action":"post","class":"AppExitResponseMessage","record":{"allowExitNow":1}})"},
       2,
       "record.allowExitNow"},
      {"NestedFieldOfTheWrongType",
       {kInitialize,
        R"({"action":"post","class":"OpenClipMessage","record":{"assetItemList":[{"AssetName":"a"},{"InPoint":"start"}]}})"},
       2,
       "record.assetItemList[1].InPoint"},
      {"SettingOfTheWrongType", {R"({"action":"setting","mediaCollection":"yes"})"}, 1, "mediaCollection"},
      {"NegativeDeliverCount", {kInitialize, R"({"action":"deliver","count":-1})"}, 2, "count"},
      {"NotifyBeforeInitialize", {notifyExit}, 1, "operation"},
      {"NotifyAfterTerminate", {kInitialize, R"({"action":"terminate"})", notifyExit}, 3, "operation"},
      {"TickCountBeyond64Bits",
       {kInitialize,
        R"({"action":"post","class":"OpenClipMessage","record":{"assetItemList":[{"InPoint":9223372036854775808}]}})"},
       2,
       "record.assetItemList[0].InPoint"},
      // Deep nesting is refused before anything recursive meets it: no stack overflow.
      {"DeeplyNestedComment", {kInitialize, R"({"action":"comment","text":)" + Nested("[", "]", 100000) + "}"}, 2, ""},
      {"DeeplyNestedItems",
       {kInitialize, R"({"action":"post","class":"OpenClipMessage","record":{"assetItemList":)" +
                         Nested(R"([{"SubAssetItemList":)", "}]", 20000) + "}}"},
       2,
       ""},
  };
}

class BadScenarioTest : public testing::TestWithParam<BadScenario> {};

TEST_P(BadScenarioTest, StopsWithStatus2NamingTheLineAndTheField) {
  const BadScenario& c = GetParam();
  const Scratch scratch;
  std::string text;
  for (const std::string& line : c.lines) text += line + "\n";
  // A comment line after the bad one: if its text shows up in the output, playing did not stop at
  // the bad line.
  text += "{\"action\":\"comment\",\"text\":\"not reached\"}\n";
  const fs::path scenario = scratch.Write("bad.jsonl", text);

  const HostRun run = RunHost({"run", "--seed", "7", scenario.string()});
  EXPECT_EQ(run.status, 2) << run.err;
  // The message must contain the file name, the line number and a ':' after it, as in
  // "bad.jsonl:2:".
  EXPECT_NE(run.err.find("bad.jsonl:" + std::to_string(c.badLine) + ":"), std::string::npos)
      << "the message does not name line " << c.badLine << ": " << run.err;
  if (!c.field.empty()) {
    // The field must appear in double quotes, so a longer name that merely contains it does not
    // count.
    EXPECT_NE(run.err.find("\"" + c.field + "\""), std::string::npos)
        << "the message does not name the field " << c.field << ": " << run.err;
  }
  EXPECT_EQ(run.out.find("not reached"), std::string::npos) << "playing went on after the bad line";
}

INSTANTIATE_TEST_SUITE_P(Input, BadScenarioTest, testing::ValuesIn(BadScenarios()),
                         [](const testing::TestParamInfo<BadScenario>& info) { return info.param.label; });

}  // namespace
