// What a page sends to `ac-host serve`, from the frame's bytes to the action
// played: the live session reads each frame, plays it through the scenario player
// against the whole plug-in, delivers what was posted and answers, exactly as the
// server's page handler has it do, with no socket in between. Each input gets a
// session of its own (a fresh work directory, the plug-in initialised and
// listening, a page connected, and at the end the plug-in terminated and every
// stand-in reset), so that nothing an input leaves behind escapes the leak check.
//
// Input: one text frame per line. An empty line is the page leaving and another
// page connecting.
//
// Besides crashes, leaks and sanitizer reports, a finding is: a frame that the
// tools' JSON reader reads otherwise than the JSON library's own parser does (see
// tests/tools/JsonOracle.h for the differences that are meant); a frame sent to a
// page other than the one that shows the panel; a frame sent that is not one JSON
// object of the kinds a page is promised ({"event", "payload"} with two strings,
// or one of "dropped", "done", "error"); and answers out of step with the frames:
// a frame that is an event is answered with no "done" or "error" and at most one
// "dropped", any other frame with exactly one "done" or "error", sent last.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include <nlohmann/json.hpp>

#include "JsonOracle.h"
#include "LiveSession.h"
#include "Trace.h"

namespace {

using AC::tools::PageId;
using Reference = nlohmann::json;  // the oracle reads with the library's own parser

struct Sent {
  PageId page;
  std::string text;
};

[[noreturn]] void Finding(const std::string& what, const std::string& frame, const std::vector<Sent>& sent) {
  std::fprintf(stderr, "frame finding: %s\nframe: %.400s\n", what.c_str(), frame.c_str());
  for (const Sent& s : sent)
    std::fprintf(stderr, "sent to page %llu: %.400s\n", (unsigned long long)s.page, s.text.c_str());
  std::abort();
}

// Whether a page must take the frame as an event, read apart from the session's
// own reader: one object of "event" and maybe "payload", both strings.
bool IsEventFrame(const std::string& frame) {
  // The library reads up to a NUL byte as if the text ended there; the session's
  // reader refuses whatever follows the value.
  if (frame.find('\0') != std::string::npos) return false;
  const Reference parsed = Reference::parse(frame, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("event")) return false;
  for (const auto& [key, value] : parsed.items()) {
    if ((key != "event" && key != "payload") || !value.is_string()) return false;
  }
  return true;
}

// The kind of a frame sent to the page, or "" for one no page is promised.
std::string KindOf(const std::string& text) {
  const Reference parsed = Reference::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return "";
  if (parsed.size() == 2 && parsed.contains("event") && parsed.contains("payload") && parsed["event"].is_string() &&
      parsed["payload"].is_string()) {
    return "event";
  }
  if (parsed.size() != 1) return "";
  const std::string key = parsed.begin().key();
  if (key == "dropped" && parsed[key].is_string()) return key;
  if (key == "done" && parsed[key].is_object() && parsed[key].contains("action")) return key;
  if (key == "error" && parsed[key].is_string()) return key;
  return "";
}

void CheckAnswers(const std::string& frame, PageId page, const std::vector<Sent>& sent) {
  std::size_t dropped = 0, answers = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i].page != page) Finding("a frame sent to another page", frame, sent);
    const std::string kind = KindOf(sent[i].text);
    if (kind.empty()) Finding("a frame of no kind a page is promised", frame, sent);
    if (kind == "dropped") ++dropped;
    if (kind == "done" || kind == "error") {
      ++answers;
      if (i + 1 != sent.size()) Finding("frames sent after the answer", frame, sent);
    }
  }
  if (IsEventFrame(frame)) {
    if (answers != 0 || dropped > 1) Finding("an event answered as an action", frame, sent);
  } else if (answers != 1 || dropped != 0) {
    Finding("a frame not answered exactly once", frame, sent);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xercesc::XMLPlatformUtils::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<Sent> sent;
  std::ostringstream pendingTrace, messages;
  {
    AC::tools::Trace trace(pendingTrace, false);
    AC::tools::ScenarioOptions options;
    options.seed = 1;
    AC::tools::ActionPlayer player(options, trace);
    AC::tools::LiveSession::Outlet outlet;
    outlet.send = [&sent](PageId to, std::string text) { sent.push_back(Sent{to, std::move(text)}); };
    AC::tools::LiveSession session(player, std::move(outlet), pendingTrace, nullptr, nullptr, messages);
    session.Begin(options.seed);
    PageId page = 1;
    session.PageConnected(page);
    sent.clear();
    std::size_t start = 0;
    while (start <= input.size()) {
      std::size_t end = input.find('\n', start);
      if (end == std::string_view::npos) end = input.size();
      const std::string frame(input.substr(start, end - start));
      start = end + 1;
      if (frame.empty()) {
        if (start > input.size()) break;  // the input's last newline
        session.PageDisconnected(page);
        session.PageConnected(++page);
        sent.clear();
        continue;
      }
      const std::string difference = AC::tools::test::DifferenceFromLibrary(frame, AC::tools::kMaxFrameNesting);
      if (!difference.empty()) Finding("the frame read otherwise than the library reads it: " + difference, frame, {});
      session.Frame(page, frame);
      CheckAnswers(frame, page, sent);
      sent.clear();
    }
    session.PageDisconnected(page);
    session.End();
  }
  return 0;
}
