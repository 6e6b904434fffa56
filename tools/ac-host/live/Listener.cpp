// The listener and the server's own state: accepting connections and making room
// for them, the page that shows the panel, what all sockets hold unsent, and the
// loop that runs it all on the caller's thread.
#include <csignal>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "HttpSession.h"
#include "Server.h"
#include "WebSocketSession.h"

namespace AC::tools {

using namespace live;

LiveServer::Impl::Impl(LiveServerOptions givenOptions, LiveServerHandlers givenHandlers)
    : options(std::move(givenOptions)), handlers(std::move(givenHandlers)), signals(ioc, SIGINT, SIGTERM) {}

void LiveServer::Impl::Accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || stopping) return;
    if (!ec && MakeRoom()) {
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);  // frames are small; waiting for more costs a round trip
      const std::uint64_t id = nextConnection++;
      auto session = std::make_shared<HttpSession>(*this, id, std::move(socket));
      connections[id] = session;
      session->Read();
    } else if (!ec) {
      std::cerr << "ac-host serve: no room for another connection\n";
    }
    Accept();
  });
}

bool LiveServer::Impl::MakeRoom() {
  if (connections.size() < kMaxConnections) return true;
  // Ids grow with age, so the first of the lowest rank is the oldest of it.
  std::shared_ptr<Connection> victim;
  int victimRank = 0;
  for (const auto& [id, weak] : connections) {
    auto connection = weak.lock();
    if (!connection) continue;
    const std::optional<int> rank = connection->EvictionRank();
    if (rank && (!victim || *rank < victimRank)) {
      victim = std::move(connection);
      victimRank = *rank;
    }
  }
  if (!victim) return false;
  for (auto it = connections.begin(); it != connections.end(); ++it) {
    if (it->second.lock() == victim) {
      connections.erase(it);
      break;
    }
  }
  victim->Drop();
  return true;
}

void LiveServer::Impl::Forget(std::uint64_t connection) {
  connections.erase(connection);
  if (stopping && connections.empty()) ioc.stop();
}

bool LiveServer::Impl::ReserveUnsent(std::uint64_t connection, std::size_t bytes) {
  while (unsentTotal + bytes > kMaxUnsentTotal) {
    // The asking socket counts with the bytes it asks for.
    std::shared_ptr<Connection> largest;
    std::size_t largestHolds = 0;
    bool askerLargest = false;
    for (const auto& [id, weak] : connections) {
      auto held = weak.lock();
      if (!held) continue;
      const std::size_t holds = held->Unsent() + (id == connection ? bytes : 0);
      if (!largest || holds > largestHolds) {
        largest = std::move(held);
        largestHolds = holds;
        askerLargest = id == connection;
      }
    }
    const std::size_t before = unsentTotal;
    if (largest) largest->CloseForUnsent();
    if (askerLargest || !largest) return false;
    if (unsentTotal == before) {
      // Only frames in flight are left, which go when written: the asker waits for
      // no one and is closed instead.
      if (auto asker = connections.count(connection) ? connections[connection].lock() : nullptr) {
        asker->CloseForUnsent();
      }
      return false;
    }
  }
  unsentTotal += bytes;
  return true;
}

void LiveServer::Impl::PageUp(PageId page, const std::shared_ptr<WebSocketSession>& session) {
  if (const auto before = pages.find(currentPage); before != pages.end()) {
    if (auto previous = before->second.lock()) {
      previous->Send(options.takeoverFrame);
      previous->CloseWhenSent(websocket::close_code::normal);
    }
  }
  pages[page] = session;
  currentPage = page;
  handlers.pageConnected(page);
}

void LiveServer::Impl::PageDown(PageId page) {
  if (pages.erase(page) == 0) return;
  if (currentPage == page) currentPage = 0;
  // Once stopping, the host has played its end: pages that close are not news to it.
  if (!stopping) handlers.pageDisconnected(page);
}

void LiveServer::Impl::ConsoleUp(PageId console, const std::shared_ptr<WebSocketSession>& session) {
  consoles[console] = Console{session, 0};
  if (handlers.consoleConnected) handlers.consoleConnected(console);
}

void LiveServer::Impl::CopyToConsoles(FrameWay way, PageId page, std::string_view text) {
  if (consoles.empty() || !handlers.copyFrame) return;
  Broadcast(handlers.copyFrame(way, page, text.substr(0, kConsoleCopyBytes), text.size()));
}

void LiveServer::Impl::Broadcast(const std::string& text) {
  for (auto& [id, console] : consoles) {
    const auto session = console.session.lock();
    if (!session) continue;
    // The console learns what it missed before it sees what comes after the gap.
    if (console.skipped > 0 && handlers.skippedCopies) {
      if (!session->Offer(handlers.skippedCopies(console.skipped))) {
        ++console.skipped;
        continue;
      }
      console.skipped = 0;
    }
    if (!session->Offer(text)) ++console.skipped;
  }
}

bool LiveServer::Impl::HostAllowed(beast::string_view host) const {
  return host == allowedHost || host == allowedHostName;
}

bool LiveServer::Impl::OriginAllowed(beast::string_view origin) const {
  return origin == "http://" + allowedHost || origin == "http://" + allowedHostName;
}

LiveServer::LiveServer(LiveServerOptions options, LiveServerHandlers handlers)
    : mImpl(std::make_unique<Impl>(std::move(options), std::move(handlers))) {
  Impl& impl = *mImpl;
  impl.panelFiles.emplace(impl.options.panelDirectory);
  if (!impl.options.consoleDirectory.empty()) impl.consoleFiles.emplace(impl.options.consoleDirectory);
  if (!impl.options.kitDirectory.empty()) {
    try {
      impl.kitFiles.emplace(impl.options.kitDirectory);
    } catch (const std::runtime_error&) {
      impl.kitFiles.reset();
    }
  }
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), impl.options.port);
  beast::error_code ec;
  impl.acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl.acceptor.bind(endpoint, ec);
  if (!ec) impl.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(impl.options.port) + ": " + ec.message());
  }
  impl.port = impl.acceptor.local_endpoint().port();
  impl.allowedHost = "127.0.0.1:" + std::to_string(impl.port);
  impl.allowedHostName = "localhost:" + std::to_string(impl.port);
}

LiveServer::~LiveServer() { Stop(std::string()); }

unsigned short LiveServer::Port() const { return mImpl->port; }

namespace {

// Runs the loop until it is stopped. An exception out of a handler ends that
// handler's connection (its session is released with the handler), not the server.
void RunLoop(asio::io_context& ioc) {
  ioc.restart();
  for (;;) {
    try {
      ioc.run();
      return;
    } catch (const std::exception& e) {
      std::cerr << "ac-host serve: a connection failed: " << e.what() << '\n';
    }
  }
}

}  // namespace

LiveServer::StopReason LiveServer::Run(std::optional<std::chrono::steady_clock::time_point> deadline) {
  Impl& impl = *mImpl;
  impl.stopReason = StopReason::kSignal;
  impl.signals.async_wait([&impl](beast::error_code ec, int) {
    if (ec) return;
    impl.stopReason = StopReason::kSignal;
    impl.ioc.stop();
  });
  if (deadline) {
    impl.timeLimit.expires_at(*deadline);
    impl.timeLimit.async_wait([&impl](beast::error_code ec) {
      if (ec) return;
      impl.stopReason = StopReason::kTimeLimit;
      impl.ioc.stop();
    });
  }
  if (!impl.accepting) {
    impl.accepting = true;
    impl.Accept();
  }
  RunLoop(impl.ioc);
  // Nothing more runs here: a page that floods the server always has a frame ready
  // to play, and a stop is not to wait for it. The cancelled waits end in Stop.
  beast::error_code ignored;
  impl.signals.cancel(ignored);
  impl.timeLimit.cancel();
  return impl.stopReason;
}

void LiveServer::Send(PageId page, std::string text) {
  Impl& impl = *mImpl;
  if (const auto found = impl.pages.find(page); found != impl.pages.end()) {
    if (auto session = found->second.lock()) {
      impl.CopyToConsoles(FrameWay::kToPage, page, text);
      session->Send(std::move(text));
    }
  } else if (const auto console = impl.consoles.find(page); console != impl.consoles.end()) {
    if (auto session = console->second.session.lock()) session->Send(std::move(text));
  }
}

void LiveServer::TellConsoles(const std::string& text) { mImpl->Broadcast(text); }

void LiveServer::Stop(const std::string& farewell) {
  Impl& impl = *mImpl;
  if (impl.stopped) return;
  impl.stopped = true;
  impl.stopping = true;
  beast::error_code ignored;
  impl.acceptor.close(ignored);
  impl.signals.cancel(ignored);
  // Shutting one down may forget it: walk a copy.
  std::vector<std::shared_ptr<Connection>> open;
  for (const auto& [id, connection] : impl.connections) {
    if (auto held = connection.lock()) open.push_back(std::move(held));
  }
  for (const auto& connection : open) connection->Shutdown(farewell);
  open.clear();
  if (!impl.connections.empty()) {
    impl.stopTimer.expires_after(kStopGrace);
    impl.stopTimer.async_wait([&impl](beast::error_code ec) {
      if (!ec) impl.ioc.stop();
    });
    RunLoop(impl.ioc);
  }
  // What did not close in time is dropped with the loop's pending work.
  for (const auto& [id, connection] : impl.connections) {
    if (auto held = connection.lock()) open.push_back(std::move(held));
  }
  impl.connections.clear();
  for (const auto& connection : open) connection->Drop();
  open.clear();
  impl.stopTimer.cancel();
  impl.ioc.restart();
  impl.ioc.poll();
}

}  // namespace AC::tools
