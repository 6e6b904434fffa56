// What the parts of the live server share: the limits, the connection table and
// the server's state. Every member is used on the thread that runs the server.
#pragma once

#include <utility>  // before Asio: g++ in C++20 needs it there

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "../LiveServer.h"
#include "StaticFiles.h"

namespace AC::tools::live {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The limits that docs/reference-host.md states; change both together.
inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// Frames are read in pieces of this size, so that one over the limit is skipped
// without ever being held whole.
inline constexpr std::size_t kReadPieceBytes = 64 << 10;
// A socket reads its next frame only while it has less than this unsent: a client
// that does not read what it is sent stops being read.
inline constexpr std::size_t kReadWhileUnsentBelow = std::size_t{1} << 20;
// What one socket, and all of them together, may hold unsent; past either, the
// socket that holds the most is closed.
inline constexpr std::size_t kMaxUnsentPerSocket = std::size_t{256} << 20;
inline constexpr std::size_t kMaxUnsentTotal = std::size_t{512} << 20;
// What the consoles' copies of page frames may hold unsent, one console and all of
// them: past either, copies are skipped, never queued at the pages' cost.
inline constexpr std::size_t kMaxCopiesPerConsole = std::size_t{4} << 20;
inline constexpr std::size_t kMaxCopiesTotal = std::size_t{16} << 20;
inline constexpr std::size_t kMaxConnections = 64;
inline constexpr auto kHttpIdle = std::chrono::seconds(10);
inline constexpr auto kHandshakeTime = std::chrono::seconds(10);
inline constexpr auto kWebSocketIdle = std::chrono::seconds(60);
inline constexpr auto kStopGrace = std::chrono::milliseconds(500);

// One open connection, as the server sees it to make room or to stop.
class Connection {
 public:
  virtual ~Connection() = default;
  // Which connections go first when a new one needs a slot: the lowest rank, and of
  // those the oldest; nothing marks the connection that must never go.
  virtual std::optional<int> EvictionRank() const = 0;
  // Ends the connection now, without a word; the server has forgotten it already.
  virtual void Drop() = 0;
  // Ends it in order: pages are sent the farewell, when there is one, before the close.
  virtual void Shutdown(const std::string& farewell) = 0;
  // Bytes queued to send and not yet sent.
  virtual std::size_t Unsent() const { return 0; }
  // Closes it because of what it holds unsent; the caller has found it the largest.
  virtual void CloseForUnsent() {}
};

// Ranks of EvictionRank, first to go first.
inline constexpr int kRankIdleHttp = 0;
inline constexpr int kRankBusyHttp = 1;
inline constexpr int kRankSocket = 2;  // echo sockets, and pages on their way out

class WebSocketSession;

}  // namespace AC::tools::live

namespace AC::tools {

struct LiveServer::Impl {
  Impl(LiveServerOptions givenOptions, LiveServerHandlers givenHandlers);

  void Accept();
  // Makes room for one more connection; false when none can be made.
  bool MakeRoom();
  void Forget(std::uint64_t connection);
  // Counts bytes queued on a socket, closing the largest holders while all of them
  // together would pass the limit. False when the socket that asks is among them.
  bool ReserveUnsent(std::uint64_t connection, std::size_t bytes);
  void ReleaseUnsent(std::size_t bytes) { unsentTotal -= bytes; }
  void PageUp(PageId page, const std::shared_ptr<live::WebSocketSession>& session);
  void PageDown(PageId page);
  void ConsoleUp(PageId console, const std::shared_ptr<live::WebSocketSession>& session);
  void ConsoleDown(PageId console) { consoles.erase(console); }
  // Offers each console a copy of a page's frame; the text is formatted only when a
  // console is open.
  void CopyToConsoles(FrameWay way, PageId page, std::string_view text);
  void Broadcast(const std::string& text);
  bool HostAllowed(live::beast::string_view host) const;
  bool OriginAllowed(live::beast::string_view origin) const;

  LiveServerOptions options;
  LiveServerHandlers handlers;
  std::optional<live::StaticFiles> panelFiles;
  std::optional<live::StaticFiles> kitFiles;
  std::optional<live::StaticFiles> consoleFiles;
  std::string allowedHost;
  std::string allowedHostName;
  live::asio::io_context ioc{1};
  live::tcp::acceptor acceptor{ioc};
  live::asio::signal_set signals;
  // Run's time limit. Its wait and the signals' outlive Run when cancelled: their
  // handlers refer to nothing but the server.
  live::asio::steady_timer timeLimit{ioc};
  LiveServer::StopReason stopReason = LiveServer::StopReason::kSignal;
  live::asio::steady_timer stopTimer{ioc};
  unsigned short port = 0;
  bool accepting = false;
  bool stopping = false;
  bool stopped = false;

  std::uint64_t nextConnection = 1;
  std::map<std::uint64_t, std::weak_ptr<live::Connection>> connections;
  std::size_t unsentTotal = 0;
  std::map<PageId, std::weak_ptr<live::WebSocketSession>> pages;
  PageId currentPage = 0;
  struct Console {
    std::weak_ptr<live::WebSocketSession> session;
    std::size_t skipped = 0;  // copies it missed since its last one
  };
  std::map<PageId, Console> consoles;
  std::size_t copiesUnsent = 0;
};

}  // namespace AC::tools
