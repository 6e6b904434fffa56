// The plug-in's side of `ac-host serve`, apart from the network: what a page sends
// is read, played through the scenario player and answered. The server calls it
// on the user-interface thread; the frame-path fuzzer calls it with no socket at all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "LiveServer.h"
#include "RequestValidator.h"
#include "Scenario.h"
#include "Trace.h"

namespace AC::tools {

// A page's doing as the session plays it (defined beside the session).
struct PageInput;

// Frames nest no deeper than records do; deeper ones are refused while they are
// parsed, before anything recurses over them.
inline constexpr int kMaxFrameNesting = 64;

// A frame's text as the host sends it: compact, invalid UTF-8 replaced.
std::string FrameText(const Json& frame);

class LiveSession {
 public:
  // Where the session's frames go; both are called on the session's thread.
  struct Outlet {
    // Queues a text frame to a page or a console; one that is gone never gets it.
    std::function<void(PageId, std::string text)> send;
    // Queues a text to every console there is; may be empty.
    std::function<void(const std::string& text)> tellConsoles;
  };

  // `pendingTrace` is where the player's trace goes while an action plays; it is
  // copied to `trace`, when there is one, once the action is played. `err` hears of
  // what failed while a frame played; the session goes on all the same.
  LiveSession(ActionPlayer& player, Outlet outlet, std::ostringstream& pendingTrace, std::ostream* trace,
              std::ostream* record, std::ostream& err);
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  // The start of panel-session.jsonl: the browser panel selected, the plug-in
  // initialised and listening; no panel shown until a page connects.
  void Begin(const std::optional<std::uint64_t>& seed);
  // From now on every event's payload is checked against the schema of requests
  // before it is played; a finding goes to the page and to `trace`.
  void CheckRequestsWith(RequestValidator& validator, Trace& trace);
  // The listeners removed and the plug-in terminated.
  void End();

  // What the server saw. None of them throws.
  void PageConnected(PageId page);
  void PageDisconnected(PageId page);
  // One text frame within the size limit: read, played, answered; `text` is let go
  // once it is read, before the action plays.
  void Frame(PageId page, std::string text);
  // A frame refused before it was read (binary, over the limit): answered.
  void BadFrame(PageId page, std::string why);
  // A console: told which page shows the panel, and its host actions played as a
  // page's are; events come from the panel only.
  void ConsoleConnected(PageId console);
  void ConsoleFrame(PageId console, std::string text);

 private:
  // Handle may let go of what the input holds once it has been played.
  void Handle(PageInput& input);
  void HandleOrReport(PageInput input);
  // What a console is told of the page that shows the panel: {"page": ID} or {"page": null}.
  std::string PageState() const;
  Json Play(const Json& action);
  void Validate(const PageInput& input);
  void DeliverPosted();

  ActionPlayer& mPlayer;
  Outlet mOutlet;
  std::ostringstream& mPendingTrace;
  std::ostream* mTrace;
  std::ostream* mRecord;
  std::ostream& mErr;
  RequestValidator* mValidator = nullptr;
  Trace* mValidationTrace = nullptr;
  std::size_t mNextLine = 1;
  PageId mPage = 0;  // the page that shows the panel; 0: none
};

}  // namespace AC::tools
