#include "Serve.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "CommandLine.h"
#include "Describe.h"
#include "LiveServer.h"
#include "Relay/Station.h"
#include "Scenario.h"
#include "Trace.h"

namespace AC::tools {

const char* const kServeUsage =
    "ac-host serve [--port N] [--panel DIR] [--workdir DIR] [--seed N] [--record FILE] [--trace FILE]\n"
    "                     [--max-seconds S] [--console]\n"
    "         Serves a browser panel on 127.0.0.1 and bridges it live to the plug-in;\n"
    "         --console adds the host console at /.console/.\n";

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kReplaceInvalid = nlohmann::detail::error_handler_t::replace;
// Frames nest no deeper than records do; deeper ones are refused while they are
// parsed, before anything recurses over them.
constexpr int kMaxNesting = 64;
// A listener that throws leaves messages queued; they get a few more rounds, not
// an endless loop.
constexpr int kMaxDeliveryRounds = 16;

struct ServeOptions {
  unsigned short port = 0;
  std::string panel;
  std::string workDirectory;
  std::optional<std::uint64_t> seed;
  std::string record;
  std::string trace;
  std::optional<double> maxSeconds;
  bool console = false;
};

// A page's doing, for the session to play: what the server saw, or the frame read.
struct Input {
  enum class Kind { kConnected, kDisconnected, kConsoleConnected, kEvent, kHost, kError };
  Kind kind = Kind::kError;
  PageId page = 0;
  Json action;       // kEvent, kHost: the action to play
  std::string text;  // kError: why the frame was refused
};

std::string Dump(const Json& json) { return json.dump(-1, ' ', false, kReplaceInvalid); }

// {"event": event, "payload": payload} as Dump writes it, made as text: every
// notification takes this way, and an object built to be dumped at once costs
// more than its two strings.
std::string EventFrame(const std::string& event, const std::string& payload) {
  std::string frame = "{\"event\":";
  frame += Dump(Json(event));
  frame += ",\"payload\":";
  frame += Dump(Json(payload));
  frame += '}';
  return frame;
}

// Reads one text frame of the page into the input to play; a frame that is no
// usable frame becomes an error to answer.
Input ReadFrame(PageId page, const std::string& text) {
  Input input;
  input.page = page;
  input.kind = Input::Kind::kError;
  Json frame;
  try {
    frame = ParseJson(text, kMaxNesting);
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
    input.kind = Input::Kind::kEvent;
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
    input.kind = Input::Kind::kHost;
    input.action = std::move(frame["host"]);
    return input;
  }
  input.text = frame.empty() ? std::string("an empty frame") : "unknown key \"" + frame.begin().key() + "\"";
  input.text += ": a frame is {\"event\": NAME, \"payload\": TEXT} or {\"host\": ACTION}";
  return input;
}

// The user-interface thread's side of the live session: plays what the page
// sends, records it as a scenario, and sends the page what the plug-in
// dispatches.
class LiveSession {
 public:
  LiveSession(ActionPlayer& player, LiveServer& server, std::ostringstream& pendingTrace, std::ostream* trace,
              std::ostream* record)
      : mPlayer(player), mServer(server), mPendingTrace(pendingTrace), mTrace(trace), mRecord(record) {
    mPlayer.SetPanelTap([this](const std::string& event, const std::string& payload) {
      if (mPage) mServer.Send(mPage, EventFrame(event, payload));
    });
  }
  ~LiveSession() { mPlayer.SetPanelTap({}); }
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  // The start of panel-session.jsonl: the browser panel selected, the plug-in
  // initialised and listening; no panel shown until a page connects.
  void Begin(const std::optional<std::uint64_t>& seed) {
    const std::string replay = seed ? "replay it with ac-host run --seed " + std::to_string(*seed)
                                    : "recorded without --seed: fresh GUIDs differ from run to run";
    Play(Json{{"action", "comment"}, {"text", "A live session of ac-host serve; " + replay + "."}});
    Play(Json{{"action", "setting"}, {"mediaCollection", false}, {"browser", false}});
    Play(Json{{"action", "initialize"}});
    Play(Json{{"action", "extension-manager"}, {"message", "AddConduitListenerEvent"}});
    DeliverPosted();
  }

  void End() {
    Play(Json{{"action", "extension-manager"}, {"message", "RemoveConduitListenerEvent"}});
    DeliverPosted();
    if (mPlayer.Initialized()) Play(Json{{"action", "terminate"}});
  }

  void Handle(const Input& input) {
    switch (input.kind) {
      case Input::Kind::kConnected:
        // A page that takes over from another finds the panel shown already.
        if (!mPage) Play(Json{{"action", "setting"}, {"browser", true}});
        mPage = input.page;
        mServer.TellConsoles(PageState());
        DeliverPosted();
        break;
      case Input::Kind::kDisconnected:
        if (input.page != mPage) break;
        mPage = 0;
        mServer.TellConsoles(PageState());
        Play(Json{{"action", "setting"}, {"browser", false}});
        DeliverPosted();
        break;
      case Input::Kind::kConsoleConnected:
        mServer.Send(input.page, PageState());
        break;
      case Input::Kind::kEvent: {
        const Json done = Play(input.action);
        if (done.contains("dropped")) mServer.Send(input.page, Dump(Json{{"dropped", input.action["name"]}}));
        DeliverPosted();
        break;
      }
      case Input::Kind::kHost:
        try {
          const Json done = Play(input.action);
          DeliverPosted();
          mServer.Send(input.page, Dump(Json{{"done", done}}));
        } catch (const ActionRefused& e) {
          mServer.Send(input.page, Dump(Json{{"error", std::string("action refused: ") + e.what()}}));
        }
        break;
      case Input::Kind::kError:
        mServer.Send(input.page, Dump(Json{{"error", input.text}}));
        break;
    }
  }

 private:
  // What a console is told of the page that shows the panel: {"page": ID} or {"page": null}.
  std::string PageState() const { return Dump(Json{{"page", mPage ? Json(mPage) : Json()}}); }

  // Plays one action as the next line of the recorded scenario. A refused action
  // leaves no line, no trace and no effect.
  Json Play(const Json& action) {
    Json done;
    try {
      done = mPlayer.Play(action, mNextLine);
    } catch (const ActionRefused&) {
      mPendingTrace.str("");
      throw;
    }
    ++mNextLine;
    if (mRecord) *mRecord << Dump(action) << '\n' << std::flush;
    if (mTrace) *mTrace << mPendingTrace.str() << std::flush;
    mPendingTrace.str("");
    return done;
  }

  // The user-interface loop's turn after every played input: what was posted is
  // delivered, and so are the answers that delivery posts.
  void DeliverPosted() {
    for (int round = 0; round < kMaxDeliveryRounds && Relay::StationUtils::PendingMessageCount() > 0; ++round) {
      Play(Json{{"action", "deliver"}});
    }
  }

  ActionPlayer& mPlayer;
  LiveServer& mServer;
  std::ostringstream& mPendingTrace;
  std::ostream* mTrace;
  std::ostream* mRecord;
  std::size_t mNextLine = 1;
  PageId mPage = 0;  // the page that shows the panel; 0: none
};

// The folder of the repository that holds `relative`: beside the sources this
// executable was built from, else under the current directory.
fs::path FindInTree(const fs::path& relative) {
#ifdef AC_SOURCE_DIR
  std::error_code ec;
  if (fs::is_directory(fs::path(AC_SOURCE_DIR) / relative, ec)) return fs::path(AC_SOURCE_DIR) / relative;
#endif
  return fs::absolute(relative);
}

bool ParseArguments(const std::vector<std::string>& args, ServeOptions& options, std::ostream& err) {
  CommandLine line("serve", kServeUsage);
  line.Number("--port", options.port, 65535, "a port number (0: a free one)");
  line.Number("--seed", options.seed, UINT64_MAX, "a decimal number");
  line.Seconds("--max-seconds", options.maxSeconds, 1e7);
  line.Text("--panel", options.panel);
  line.Text("--workdir", options.workDirectory);
  line.Text("--record", options.record);
  line.Text("--trace", options.trace);
  line.Flag("--console", options.console);
  return line.Parse(args, err);
}

// Opens a file for writing before the work directory changes the meaning of a
// relative name.
bool OpenOutput(const std::string& name, const char* what, std::ofstream& file, std::ostream& err) {
  if (name.empty()) return true;
  file.open(fs::absolute(name), std::ios::binary | std::ios::trunc);
  if (!file) err << "ac-host serve: cannot write the " << what << " " << name << '\n';
  return static_cast<bool>(file);
}

}  // namespace

int Serve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ServeOptions options;
  if (!ParseArguments(args, options, err)) return 2;
  const fs::path panel = options.panel.empty() ? FindInTree("examples/panel") : fs::absolute(options.panel);
  std::error_code ec;
  if (!fs::is_directory(panel, ec)) {
    err << "ac-host serve: no panel folder " << panel.string()
        << (options.panel.empty() ? " (give one with --panel DIR)" : "") << '\n';
    return 2;
  }
  const fs::path kit = FindInTree("panel-kit");
  const fs::path console = FindInTree("tools/ac-host/console");
  if (options.console && !fs::is_directory(console, ec)) {
    err << "ac-host serve: no console folder " << console.string() << '\n';
    return 2;
  }
  std::ofstream record, traceFile;
  if (!OpenOutput(options.record, "record", record, err) || !OpenOutput(options.trace, "trace", traceFile, err)) {
    return 2;
  }
  if (!options.workDirectory.empty()) options.workDirectory = fs::absolute(options.workDirectory).string();

  // Replies to the peer that left are nobody's business but the socket's.
  std::signal(SIGPIPE, SIG_IGN);
  LiveServerOptions serverOptions;
  serverOptions.port = options.port;
  serverOptions.panelDirectory = panel.string();
  serverOptions.kitDirectory = fs::is_directory(kit, ec) ? kit.string() : std::string();
  const bool withoutKit = serverOptions.kitDirectory.empty();
  serverOptions.takeoverFrame = Dump(Json{{"closing", "another page took over"}});
  if (options.console) {
    serverOptions.consoleDirectory = console.string();
    // The console fires notifications from the same catalogue as every other tool.
    serverOptions.consoleCatalogue = Dump(Describe());
  }
  // The server calls these on this thread, the plug-in's, one frame at a time; the
  // session exists while the server runs.
  LiveSession* live = nullptr;
  const auto play = [&live, &err](const Input& input) {
    if (!live) return;
    try {
      live->Handle(input);
    } catch (const std::exception& e) {
      // The session goes on; the trace and the record hold what was played.
      err << "ac-host serve: " << e.what() << '\n';
    }
  };
  LiveServerHandlers handlers;
  handlers.pageConnected = [play](PageId page) { play(Input{Input::Kind::kConnected, page, {}, {}}); };
  handlers.pageDisconnected = [play](PageId page) { play(Input{Input::Kind::kDisconnected, page, {}, {}}); };
  handlers.frame = [play](PageId page, std::string text) {
    Input input = ReadFrame(page, text);
    // The text is held no longer than its parse: a large frame is not kept twice while it plays.
    std::string().swap(text);
    play(input);
  };
  handlers.badFrame = [play](PageId page, std::string why) {
    play(Input{Input::Kind::kError, page, {}, std::move(why)});
  };
  handlers.consoleConnected = [play](PageId console) { play(Input{Input::Kind::kConsoleConnected, console, {}, {}}); };
  handlers.consoleFrame = [play](PageId console, std::string text) {
    Input input = ReadFrame(console, text);
    std::string().swap(text);
    // Only the panel speaks for the panel.
    if (input.kind == Input::Kind::kEvent) {
      input =
          Input{Input::Kind::kError, console, {}, "the console sends {\"host\": ACTION}; events come from the panel"};
    }
    play(input);
  };
  handlers.copyFrame = [](FrameWay way, PageId page, std::string_view text, std::size_t size) {
    Json copy{{"way", way == FrameWay::kFromPage ? "from-page" : "to-page"}, {"page", page}, {"frame", text}};
    if (text.size() < size) copy["bytes"] = size;
    return Dump(Json{{"copy", std::move(copy)}});
  };
  handlers.skippedCopies = [](std::size_t skipped) { return Dump(Json{{"skipped", skipped}}); };
  std::optional<LiveServer> server;
  try {
    server.emplace(std::move(serverOptions), std::move(handlers));
  } catch (const std::exception& e) {
    err << "ac-host serve: " << e.what() << '\n';
    return 1;
  }
  if (withoutKit) {
    err << "ac-host serve: no panel-kit folder found; /panel-kit/ serves nothing\n";
  }

  LiveServer::StopReason reason;
  {
    std::ostringstream pendingTrace;
    // Without --trace nothing is traced: no entry is built for any frame.
    Trace trace = options.trace.empty() ? Trace() : Trace(pendingTrace, false);
    ScenarioOptions scenarioOptions;
    scenarioOptions.seed = options.seed;
    scenarioOptions.workDirectory = options.workDirectory;
    ActionPlayer player(scenarioOptions, trace);
    LiveSession session(player, *server, pendingTrace, options.trace.empty() ? nullptr : &traceFile,
                        options.record.empty() ? nullptr : &record);
    session.Begin(options.seed);
    out << "ac-host serve: listening on http://127.0.0.1:" << server->Port() << "/" << std::endl;

    std::optional<Clock::time_point> deadline;
    if (options.maxSeconds) {
      deadline = Clock::now() +
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*options.maxSeconds));
    }
    live = &session;
    reason = server->Run(deadline);
    live = nullptr;
    session.End();
    server->Stop(Dump(Json{{"closing", "the host is stopping"}}));
  }
  out << "ac-host serve: stopped on " << (reason == LiveServer::StopReason::kSignal ? "a signal" : "the time limit")
      << std::endl;
  return 0;
}

}  // namespace AC::tools
