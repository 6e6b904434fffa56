/*
 * The serve command. It parses options, finds the panel, kit, console and schema folders, and
 * opens the record and trace outputs. It then builds a LiveServer whose handlers forward page and
 * console events to a LiveSession around an ActionPlayer. The server runs on this thread until it
 * stops. The `live` pointer is set only while Run runs, so handlers called outside it do nothing.
 * Afterwards the session ends and the server stops with a closing frame.
 */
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
#include "LiveSession.h"
#include "RequestValidator.h"
#include "Scenario.h"
#include "Trace.h"

namespace AC::tools {

const char* const kServeUsage =
    "ac-host serve [--port N] [--panel DIR] [--workdir DIR] [--seed N] [--record FILE] [--trace FILE]\n"
    "                     [--max-seconds S] [--console] [--validate]\n"
    "         Serves a browser panel on 127.0.0.1 and bridges it live to the plug-in;\n"
    "         --console adds the host console at /.console/; --validate checks every\n"
    "         request against the schema of requests.\n";

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Port 0 asks for a free port; an empty text option means it was not given.
struct ServeOptions {
  unsigned short port = 0;
  std::string panel;
  std::string workDirectory;
  std::optional<std::uint64_t> seed;
  std::string record;
  std::string trace;
  std::optional<double> maxSeconds;
  bool console = false;
  bool validate = false;
};

// The folder of the repository that holds `relative`: beside the sources this
// executable was built from, else under the current directory.
fs::path FindInTree(const fs::path& relative) {
#ifdef AC_SOURCE_DIR
  std::error_code ec;
  // The source tree is used only when AC_SOURCE_DIR is defined and the folder exists there.
  if (fs::is_directory(fs::path(AC_SOURCE_DIR) / relative, ec)) return fs::path(AC_SOURCE_DIR) / relative;
#endif
  return fs::absolute(relative);
}

bool ParseArguments(const std::vector<std::string>& args, ServeOptions& options, std::ostream& err) {
  CommandLine line("serve", kServeUsage);
  // Each number is refused above its bound: 65535 for a port, 1e7 seconds for the limit.
  line.Number("--port", options.port, 65535, "a port number (0: a free one)");
  line.Number("--seed", options.seed, UINT64_MAX, "a decimal number");
  line.Seconds("--max-seconds", options.maxSeconds, 1e7);
  line.Text("--panel", options.panel);
  line.Text("--workdir", options.workDirectory);
  line.Text("--record", options.record);
  line.Text("--trace", options.trace);
  line.Flag("--console", options.console);
  line.Flag("--validate", options.validate);
  return line.Parse(args, err);
}

// Opens a file for writing before the work directory changes the meaning of a
// relative name.
bool OpenOutput(const std::string& name, const char* what, std::ofstream& file, std::ostream& err) {
  if (name.empty()) return true;
  // Made absolute now, since ActionPlayer later changes the current directory; an existing file is
  // truncated.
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
  // A missing kit is not fatal: the server serves nothing under it, and a warning follows once the
  // server exists.
  const fs::path kit = FindInTree("panel-kit");
  const fs::path console = FindInTree("tools/ac-host/console");
  if (options.console && !fs::is_directory(console, ec)) {
    err << "ac-host serve: no console folder " << console.string() << '\n';
    return 2;
  }
  // The grammar is loaded before anything is served, once.
  std::optional<RequestValidator> validator;
  if (options.validate) {
    const fs::path schema = FindInTree("schema") / "browserMessage.xsd";
    try {
      // A schema that does not load ends serve with status 2 before anything listens.
      validator.emplace(schema.string());
    } catch (const std::exception& e) {
      err << "ac-host serve: --validate: " << e.what() << '\n';
      return 2;
    }
  }
  std::ofstream record, traceFile;
  if (!OpenOutput(options.record, "record", record, err) || !OpenOutput(options.trace, "trace", traceFile, err)) {
    return 2;
  }
  // Made absolute for the same reason as the outputs: the relative name must mean the caller's
  // directory.
  if (!options.workDirectory.empty()) options.workDirectory = fs::absolute(options.workDirectory).string();

  // Replies to the peer that left are nobody's business but the socket's.
  std::signal(SIGPIPE, SIG_IGN);
  LiveServerOptions serverOptions;
  serverOptions.port = options.port;
  serverOptions.panelDirectory = panel.string();
  serverOptions.kitDirectory = fs::is_directory(kit, ec) ? kit.string() : std::string();
  const bool withoutKit = serverOptions.kitDirectory.empty();
  // The frame sent to a page that another page displaces.
  serverOptions.takeoverFrame = FrameText(Json{{"closing", "another page took over"}});
  if (options.console) {
    serverOptions.consoleDirectory = console.string();
    // The console fires notifications from the same description as every other tool,
    // cut to what the page reads.
    serverOptions.consoleCatalogue = FrameText(ConsoleCatalogue());
  }
  // The server calls these on this thread, the plug-in's, one frame at a time; the
  // session exists while the server runs.
  LiveSession* live = nullptr;
  LiveServerHandlers handlers;
  // Each handler forwards only while `live` is set, so frames that arrive before the session
  // exists or after it ends are dropped.
  handlers.pageConnected = [&live](PageId page) {
    if (live) live->PageConnected(page);
  };
  handlers.pageDisconnected = [&live](PageId page) {
    if (live) live->PageDisconnected(page);
  };
  handlers.frame = [&live](PageId page, std::string text) {
    if (live) live->Frame(page, std::move(text));
  };
  handlers.badFrame = [&live](PageId page, std::string why) {
    if (live) live->BadFrame(page, std::move(why));
  };
  handlers.consoleConnected = [&live](PageId console) {
    if (live) live->ConsoleConnected(console);
  };
  handlers.consoleFrame = [&live](PageId console, std::string text) {
    if (live) live->ConsoleFrame(console, std::move(text));
  };
  // The text may be shorter than the frame. For example, 100 bytes shown of a 5000-byte frame add
  // "bytes": 5000 to the copy.
  handlers.copyFrame = [](FrameWay way, PageId page, std::string_view text, std::size_t size) {
    Json copy{{"way", way == FrameWay::kFromPage ? "from-page" : "to-page"}, {"page", page}, {"frame", text}};
    if (text.size() < size) copy["bytes"] = size;
    return FrameText(Json{{"copy", std::move(copy)}});
  };
  handlers.skippedCopies = [](std::size_t skipped) { return FrameText(Json{{"skipped", skipped}}); };
  std::optional<LiveServer> server;
  try {
    // A server that cannot be built returns 1, unlike the 2 returned for bad arguments or folders.
    server.emplace(std::move(serverOptions), std::move(handlers));
  } catch (const std::exception& e) {
    err << "ac-host serve: " << e.what() << '\n';
    return 1;
  }
  if (withoutKit) {
    err << "ac-host serve: no panel-kit folder found; /panel-kit/ serves nothing\n";
  }

  // The block ends the player, the session and the trace before the stop message: ActionPlayer's
  // destructor terminates the plug-in and leaves the work directory.
  LiveServer::StopReason reason;
  {
    std::ostringstream pendingTrace;
    // Without --trace nothing is traced: no entry is built for any frame.
    Trace trace = options.trace.empty() ? Trace() : Trace(pendingTrace, false);
    ScenarioOptions scenarioOptions;
    scenarioOptions.seed = options.seed;
    scenarioOptions.workDirectory = options.workDirectory;
    ActionPlayer player(scenarioOptions, trace);
    LiveServer& bridge = *server;
    LiveSession::Outlet outlet;
    outlet.send = [&bridge](PageId page, std::string text) { bridge.Send(page, std::move(text)); };
    outlet.tellConsoles = [&bridge](const std::string& text) { bridge.TellConsoles(text); };
    LiveSession session(player, std::move(outlet), pendingTrace, options.trace.empty() ? nullptr : &traceFile,
                        options.record.empty() ? nullptr : &record, err);
    if (validator) session.CheckRequestsWith(*validator, trace);
    session.Begin(options.seed);
    out << "ac-host serve: listening on http://127.0.0.1:" << server->Port() << "/" << std::endl;

    std::optional<Clock::time_point> deadline;
    if (options.maxSeconds) {
      // Fractional seconds are converted to the clock's own duration.
      deadline = Clock::now() +
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*options.maxSeconds));
    }
    live = &session;
    reason = server->Run(deadline);
    // Cleared before End, so no handler reaches a session that is ending.
    live = nullptr;
    session.End();
    // Stop runs after End, and open pages receive the closing frame.
    server->Stop(FrameText(Json{{"closing", "the host is stopping"}}));
  }
  out << "ac-host serve: stopped on " << (reason == LiveServer::StopReason::kSignal ? "a signal" : "the time limit")
      << std::endl;
  return 0;
}

}  // namespace AC::tools
