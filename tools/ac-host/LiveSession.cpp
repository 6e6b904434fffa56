#include "LiveSession.h"

#include "Relay/Station.h"

namespace AC::tools {

// A page's doing, for the session to play: what the server saw, or the frame read.
struct PageInput {
  enum class Kind { kConnected, kDisconnected, kConsoleConnected, kEvent, kHost, kError };
  Kind kind = Kind::kError;
  PageId page = 0;
  Json action;       // kEvent, kHost: the action to play
  std::string text;  // kError: why the frame was refused
};

namespace {

// A listener that throws leaves messages queued; they get a few more rounds, not
// an endless loop.
constexpr int kMaxDeliveryRounds = 16;

// Reads one text frame of the page into the input to play; a frame that is no
// usable frame becomes an error to answer.
PageInput ReadFrame(PageId page, const std::string& text) {
  PageInput input;
  input.page = page;
  input.kind = PageInput::Kind::kError;
  Json frame;
  try {
    frame = ParseJson(text, kMaxFrameNesting);
  } catch (const JsonInputError& e) {
    input.text = std::string("not JSON: ") + e.what();
    return input;
  }
  if (!frame.is_object()) {
    input.text = "a frame is one JSON object";
    return input;
  }
  if (frame.contains("event")) {
    for (const auto& [key, value] : frame.items()) {
      if (key != "event" && key != "payload") {
        input.text = "unknown key \"" + key + "\": an event frame is {\"event\": NAME, \"payload\": TEXT}";
        return input;
      }
    }
    if (!frame["event"].is_string() || (frame.contains("payload") && !frame["payload"].is_string())) {
      input.text = "an event frame is {\"event\": NAME, \"payload\": TEXT}, both strings";
      return input;
    }
    input.kind = PageInput::Kind::kEvent;
    Json payload = frame.contains("payload") ? std::move(frame["payload"]) : Json("");
    input.action =
        Json{{"action", "panel-event"}, {"name", std::move(frame["event"])}, {"payload", std::move(payload)}};
    return input;
  }
  if (frame.contains("host")) {
    if (frame.size() != 1) {
      for (const auto& [key, value] : frame.items()) {
        if (key != "host") input.text = "unknown key \"" + key + "\": a host frame is {\"host\": ACTION}";
      }
      return input;
    }
    if (!frame["host"].is_object()) {
      input.text = "\"host\" is an action object of the scenario format";
      return input;
    }
    input.kind = PageInput::Kind::kHost;
    input.action = std::move(frame["host"]);
    return input;
  }
  input.text = frame.empty() ? std::string("an empty frame") : "unknown key \"" + frame.begin().key() + "\"";
  input.text += ": a frame is {\"event\": NAME, \"payload\": TEXT} or {\"host\": ACTION}";
  return input;
}

}  // namespace

std::string FrameText(const Json& frame) {
  std::string text;
  AppendJson(text, frame);
  return text;
}

namespace {

// {"event": event, "payload": payload} as FrameText writes it, made as text: every
// notification takes this way, and the payload, most of the frame, is written once
// into a frame sized for it rather than copied into a JSON value to be dumped.
std::string EventFrame(const std::string& event, const std::string& payload) {
  std::string frame;
  frame.reserve(event.size() + payload.size() + payload.size() / 8 + 32);
  frame += "{\"event\":";
  AppendJsonString(frame, event);
  frame += ",\"payload\":";
  AppendJsonString(frame, payload);
  frame += '}';
  return frame;
}

}  // namespace

LiveSession::LiveSession(ActionPlayer& player, Outlet outlet, std::ostringstream& pendingTrace, std::ostream* trace,
                         std::ostream* record, std::ostream& err)
    : mPlayer(player),
      mOutlet(std::move(outlet)),
      mPendingTrace(pendingTrace),
      mTrace(trace),
      mRecord(record),
      mErr(err) {
  mPlayer.SetPanelTap([this](const std::string& event, const std::string& payload) {
    if (mPage) mOutlet.send(mPage, EventFrame(event, payload));
  });
}

LiveSession::~LiveSession() { mPlayer.SetPanelTap({}); }

void LiveSession::Begin(const std::optional<std::uint64_t>& seed) {
  const std::string replay = seed ? "replay it with ac-host run --seed " + std::to_string(*seed)
                                  : "recorded without --seed: fresh GUIDs differ from run to run";
  Play(Json{{"action", "comment"}, {"text", "A live session of ac-host serve; " + replay + "."}});
  Play(Json{{"action", "setting"}, {"mediaCollection", false}, {"browser", false}});
  Play(Json{{"action", "initialize"}});
  Play(Json{{"action", "extension-manager"}, {"message", "AddConduitListenerEvent"}});
  DeliverPosted();
}

void LiveSession::End() {
  Play(Json{{"action", "extension-manager"}, {"message", "RemoveConduitListenerEvent"}});
  DeliverPosted();
  if (mPlayer.Initialized()) Play(Json{{"action", "terminate"}});
}

void LiveSession::PageConnected(PageId page) { HandleOrReport(PageInput{PageInput::Kind::kConnected, page, {}, {}}); }

void LiveSession::PageDisconnected(PageId page) {
  HandleOrReport(PageInput{PageInput::Kind::kDisconnected, page, {}, {}});
}

void LiveSession::Frame(PageId page, std::string text) {
  PageInput input = ReadFrame(page, text);
  // The text is held no longer than its parse: a large frame is not kept twice while it plays.
  std::string().swap(text);
  HandleOrReport(std::move(input));
}

void LiveSession::BadFrame(PageId page, std::string why) {
  HandleOrReport(PageInput{PageInput::Kind::kError, page, {}, std::move(why)});
}

void LiveSession::ConsoleConnected(PageId console) {
  HandleOrReport(PageInput{PageInput::Kind::kConsoleConnected, console, {}, {}});
}

void LiveSession::ConsoleFrame(PageId console, std::string text) {
  PageInput input = ReadFrame(console, text);
  std::string().swap(text);
  // Only the panel speaks for the panel.
  if (input.kind == PageInput::Kind::kEvent) {
    input = PageInput{
        PageInput::Kind::kError, console, {}, "the console sends {\"host\": ACTION}; events come from the panel"};
  }
  HandleOrReport(std::move(input));
}

std::string LiveSession::PageState() const { return FrameText(Json{{"page", mPage ? Json(mPage) : Json()}}); }

void LiveSession::HandleOrReport(PageInput input) {
  try {
    Handle(input);
  } catch (const std::exception& e) {
    // The session goes on; the trace and the record hold what was played.
    mErr << "ac-host serve: " << e.what() << '\n';
  }
}

void LiveSession::Handle(PageInput& input) {
  switch (input.kind) {
    case PageInput::Kind::kConnected:
      // A page that takes over from another finds the panel shown already.
      if (!mPage) Play(Json{{"action", "setting"}, {"browser", true}});
      mPage = input.page;
      if (mOutlet.tellConsoles) mOutlet.tellConsoles(PageState());
      DeliverPosted();
      break;
    case PageInput::Kind::kDisconnected:
      if (input.page != mPage) break;
      mPage = 0;
      if (mOutlet.tellConsoles) mOutlet.tellConsoles(PageState());
      Play(Json{{"action", "setting"}, {"browser", false}});
      DeliverPosted();
      break;
    case PageInput::Kind::kConsoleConnected:
      mOutlet.send(input.page, PageState());
      break;
    case PageInput::Kind::kEvent: {
      if (mValidator) Validate(input);
      const Json done = Play(input.action);
      // The plug-in has the payload now: the frame's copy goes before the plug-in
      // reads its own, which for a large request is the dearest part of the frame.
      input.action["payload"] = std::string();
      if (done.contains("dropped")) mOutlet.send(input.page, FrameText(Json{{"dropped", input.action["name"]}}));
      DeliverPosted();
      break;
    }
    case PageInput::Kind::kHost:
      try {
        const Json done = Play(input.action);
        DeliverPosted();
        mOutlet.send(input.page, FrameText(Json{{"done", done}}));
      } catch (const ActionRefused& e) {
        mOutlet.send(input.page, FrameText(Json{{"error", std::string("action refused: ") + e.what()}}));
      }
      break;
    case PageInput::Kind::kError:
      mOutlet.send(input.page, FrameText(Json{{"error", input.text}}));
      break;
  }
}

void LiveSession::CheckRequestsWith(RequestValidator& validator, Trace& trace) {
  mValidator = &validator;
  mValidationTrace = &trace;
}

// Tells the page, and the trace, where a request leaves the schema; the request
// is played all the same, as the host's reader takes it.
void LiveSession::Validate(const PageInput& input) {
  const std::string& event = input.action["name"].get_ref<const std::string&>();
  const RequestValidator::Finding finding = mValidator->Check(input.action["payload"].get_ref<const std::string&>());
  if (finding.valid) return;
  const std::string where = "line " + std::to_string(finding.line) + ", column " + std::to_string(finding.column);
  mOutlet.send(input.page,
               FrameText(Json{{"error", "the request " + event + " does not validate against the schema, at " + where +
                                            ": " + finding.message + "; it is played all the same"},
                              {"event", event},
                              {"line", finding.line},
                              {"column", finding.column},
                              {"schema", finding.message}}));
  mValidationTrace->Emit(Json{{"trace", "schema-invalid"},
                              {"event", event},
                              {"line", finding.line},
                              {"column", finding.column},
                              {"message", finding.message}});
}

// Plays one action as the next line of the recorded scenario. A refused action
// leaves no line, no trace and no effect.
Json LiveSession::Play(const Json& action) {
  Json done;
  try {
    done = mPlayer.Play(action, mNextLine);
  } catch (const ActionRefused&) {
    mPendingTrace.str("");
    throw;
  }
  ++mNextLine;
  if (mRecord) *mRecord << FrameText(action) << '\n' << std::flush;
  if (mTrace) *mTrace << mPendingTrace.str() << std::flush;
  mPendingTrace.str("");
  return done;
}

// The user-interface loop's turn after every played input: what was posted is
// delivered, and so are the answers that delivery posts.
void LiveSession::DeliverPosted() {
  static const Json kDeliver{{"action", "deliver"}};
  for (int round = 0; round < kMaxDeliveryRounds && Relay::StationUtils::PendingMessageCount() > 0; ++round) {
    Play(kDeliver);
  }
}

}  // namespace AC::tools
