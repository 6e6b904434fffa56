// The network side of `ac-host serve`: the panel's files over HTTP and the live
// bridge over WebSocket, on the loopback interface only, on the thread that runs it:
// the host's user-interface thread, the plug-in's own.
//
// The server knows frames, not their meaning: it hands every text frame of the
// page to a handler and sends what it is given. A page's next frame is read only
// after the handler has returned from the last one, so a page that sends faster
// than the plug-in answers waits in its own socket, not in the host's memory, and
// a stop is never queued behind a backlog. One page at a time is the page; a page
// that connects to /ws takes over from the one before, which is sent
// `takeoverFrame` and closed. /echo answers each frame with itself, so that a
// client can measure the transport alone beside the bridge.
//
// With a console folder, /.console/ serves the host console: its files, the
// catalogue at /.console/describe.json, and /.console/ws, a WebSocket whose frames
// go to their own handler and which is sent a copy of every frame to and from the
// pages. The copies have a budget of their own: a console that does not keep up
// misses copies, and is told how many; it never holds up or closes a page. The
// name starts with a dot because a panel's hidden files are never served, so no
// panel file can be shadowed by it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace AC::tools {

using PageId = std::uint64_t;

struct LiveServerOptions {
  unsigned short port = 0;     // 0: a free port
  std::string panelDirectory;  // served at /
  std::string kitDirectory;    // served at /panel-kit/; empty: nothing there
  std::size_t maxFrameBytes = std::size_t{128} << 20;
  std::string takeoverFrame;     // sent to a page that another page takes over from
  std::string consoleDirectory;  // served at /.console/; empty: no console
  std::string consoleCatalogue;  // JSON served at /.console/describe.json
};

// Which way a copied frame went.
enum class FrameWay { kFromPage, kToPage };

// Called on the thread that runs the server, one at a time, while Run runs. Each
// may call Send; none may call Run or Stop.
struct LiveServerHandlers {
  std::function<void(PageId)> pageConnected;
  std::function<void(PageId)> pageDisconnected;
  std::function<void(PageId, std::string text)> frame;    // a text frame within the size limit
  std::function<void(PageId, std::string why)> badFrame;  // a binary frame, or one over the limit
  std::function<void(PageId console)> consoleConnected;
  // A text frame of a console within the size limit; the console's id is answered with Send.
  std::function<void(PageId console, std::string text)> consoleFrame;
  // The console's copy of a page's frame: `text` is the frame's beginning, at most
  // kConsoleCopyBytes of its `size` bytes. Only called while a console is open.
  std::function<std::string(FrameWay, PageId, std::string_view text, std::size_t size)> copyFrame;
  // Skipped copies: the text a console is sent before its next copy.
  std::function<std::string(std::size_t skipped)> skippedCopies;
};

// How much of a frame a console's copy shows.
inline constexpr std::size_t kConsoleCopyBytes = 256 * 1024;

class LiveServer {
 public:
  enum class StopReason { kSignal, kTimeLimit };

  // Listens on 127.0.0.1 (throws std::runtime_error when it cannot); nothing is
  // served before Run.
  LiveServer(LiveServerOptions options, LiveServerHandlers handlers);
  // Closes what is still open, without a farewell, when Stop was not called.
  ~LiveServer();
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  unsigned short Port() const;
  // Serves on the calling thread until SIGINT or SIGTERM, or until the deadline
  // when one is given, and says which. Connections stay open, and nothing is read
  // or written, until Stop.
  StopReason Run(std::optional<std::chrono::steady_clock::time_point> deadline);
  // Queues a text frame to the page (or console) and returns at once; one that is
  // gone never gets it. A page whose unsent frames would pass its limit, or the limit of all
  // pages together, is closed, and nothing more of it is played.
  void Send(PageId page, std::string text);
  // Queues a text to every console that has room for it in the consoles' budget.
  void TellConsoles(const std::string& text);
  // Sends `farewell` (when not empty) to every page and closes every connection;
  // what has not closed within half a second is dropped. Once only.
  void Stop(const std::string& farewell);

  // Defined beside the network code, which reaches it from its own classes.
  struct Impl;

 private:
  std::unique_ptr<Impl> mImpl;
};

}  // namespace AC::tools
