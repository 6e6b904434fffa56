// The network side of `ac-host serve`: the panel's files over HTTP and the live
// bridge over WebSocket, on the loopback interface only, on a thread of its own.
//
// The server knows frames, not their meaning: it hands every text frame of the
// page to a handler and sends what it is given. One page at a time is the page;
// a page that connects to /ws takes over from the one before, which is sent
// `takeoverFrame` and closed. /echo answers each frame with itself, so that a
// client can measure the transport alone beside the bridge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace AC::tools {

using PageId = std::uint64_t;

struct LiveServerOptions {
  unsigned short port = 0;    // 0: a free port
  std::string panelDirectory;  // served at /
  std::string kitDirectory;    // served at /panel-kit/; empty: nothing there
  std::size_t maxFrameBytes = std::size_t{128} << 20;
  std::string takeoverFrame;  // sent to a page that another page takes over from
};

// Called on the network thread, one at a time, in the order things happen there.
struct LiveServerHandlers {
  std::function<void(PageId)> pageConnected;
  std::function<void(PageId)> pageDisconnected;
  std::function<void(PageId, std::string text)> frame;  // a text frame within the size limit
  std::function<void(PageId, std::string why)> badFrame;  // a binary frame, or one over the limit
  std::function<void()> stopRequested;                    // SIGINT or SIGTERM
};

class LiveServer {
 public:
  // Listens on 127.0.0.1 (throws std::runtime_error when it cannot) and takes
  // over SIGINT and SIGTERM; nothing is served before Start.
  LiveServer(LiveServerOptions options, LiveServerHandlers handlers);
  // Stops, with an empty farewell, when Stop was not called.
  ~LiveServer();
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  unsigned short Port() const;
  // Starts the network thread.
  void Start();
  // Queues a text frame to the page and returns at once; a page that is gone
  // never gets it. A page that lets too much pile up unread is closed.
  void Send(PageId page, std::string text);
  // Sends `farewell` (when not empty) to every page, closes every connection,
  // and joins the network thread; connections that do not close within a few
  // seconds are dropped.
  void Stop(const std::string& farewell);

  // Defined beside the network code, which reaches it from its own classes.
  struct Impl;

 private:
  std::unique_ptr<Impl> mImpl;
};

}  // namespace AC::tools
