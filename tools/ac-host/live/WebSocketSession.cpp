#include "WebSocketSession.h"

#include <cstdint>
#include <iostream>
#include <limits>

namespace AC::tools::live {
namespace {

// /echo: each frame back as it came, the bare transport to measure the bridge against.
class EchoHandler : public FrameHandler {
 public:
  void OnFrame(WebSocketSession& session, std::string bytes, bool binary) override {
    session.Send(std::move(bytes), binary);
  }
};

// /ws: the page, whose frames the server's handlers play.
class PageHandler : public FrameHandler {
 public:
  void OnOpen(WebSocketSession& session) override { session.Server().PageUp(session.Id(), session.shared_from_this()); }
  void OnFrame(WebSocketSession& session, std::string bytes, bool binary) override {
    LiveServerHandlers& handlers = session.Server().handlers;
    if (binary) {
      handlers.badFrame(session.Id(), "a binary frame: frames are text, one JSON object each");
    } else {
      session.Server().CopyToConsoles(FrameWay::kFromPage, session.Id(), bytes);
      handlers.frame(session.Id(), std::move(bytes));
    }
  }
  void OnOversize(WebSocketSession& session) override {
    session.Server().handlers.badFrame(
        session.Id(),
        "a frame over the limit of " + std::to_string(session.Server().options.maxFrameBytes) + " bytes was skipped");
  }
  void OnClose(WebSocketSession& session) override { session.Server().PageDown(session.Id()); }
  void OnShutdown(WebSocketSession& session, const std::string& farewell) override {
    if (!farewell.empty()) session.Send(farewell);
  }
  // The page that shows the panel keeps its slot; one that was taken over from does not.
  bool Evictable(const LiveServer::Impl& server, std::uint64_t id) const override { return server.currentPage != id; }
};

// /.console/ws: the host console, whose frames go to their own handler, and which
// gets a copy of every frame to and from the pages.
class ConsoleHandler : public FrameHandler {
 public:
  void OnOpen(WebSocketSession& session) override {
    session.Server().ConsoleUp(session.Id(), session.shared_from_this());
  }
  void OnFrame(WebSocketSession& session, std::string bytes, bool binary) override {
    LiveServerHandlers& handlers = session.Server().handlers;
    if (binary) {
      handlers.badFrame(session.Id(), "a binary frame: frames are text, one JSON object each");
    } else {
      handlers.consoleFrame(session.Id(), std::move(bytes));
    }
  }
  void OnOversize(WebSocketSession& session) override {
    session.Server().handlers.badFrame(
        session.Id(),
        "a frame over the limit of " + std::to_string(session.Server().options.maxFrameBytes) + " bytes was skipped");
  }
  void OnClose(WebSocketSession& session) override { session.Server().ConsoleDown(session.Id()); }
  void OnShutdown(WebSocketSession& session, const std::string& farewell) override {
    if (!farewell.empty()) session.Send(farewell);
  }
};

}  // namespace

std::unique_ptr<FrameHandler> HandlerFor(const LiveServer::Impl& server, const std::string& path) {
  if (path == "/ws") return std::make_unique<PageHandler>();
  if (path == "/echo") return std::make_unique<EchoHandler>();
  if (path == "/.console/ws" && server.consoleFiles) return std::make_unique<ConsoleHandler>();
  return nullptr;
}

WebSocketSession::WebSocketSession(LiveServer::Impl& server, std::uint64_t id, beast::tcp_stream&& stream,
                                   std::unique_ptr<FrameHandler> handler)
    : mServer(server), mId(id), mWs(std::move(stream)), mHandler(std::move(handler)) {}

void WebSocketSession::Accept(http::request<http::empty_body> request) {
  beast::get_lowest_layer(mWs).expires_never();
  // Pings keep a quiet page open; a peer that answers nothing is closed.
  mWs.set_option(websocket::stream_base::timeout{kHandshakeTime, kWebSocketIdle, true});
  mWs.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(http::field::server, "ac-host"); }));
  // The size limit is enforced piece by piece below, so that the session survives
  // it; this bound only refuses lengths that no valid frame declares (the top bit of
  // a 64-bit length is to be 0).
  mWs.read_message_max(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  // Close codes from 5000 up are not defined: such a close fails the connection
  // instead of being answered with the same code.
  mWs.control_callback([this](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::close && mWs.reason().code >= 5000) {
      beast::error_code ignored;
      beast::get_lowest_layer(mWs).socket().close(ignored);
    }
  });
  mWs.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return self->Gone();
    self->mAccepted = true;
    if (self->mServer.stopping) return self->Shutdown(std::string());
    self->mHandler->OnOpen(*self);
    self->Read();
  });
}

void WebSocketSession::Read() {
  if (mReading || mGone) return;
  mReading = true;
  // Into a buffer of fixed size, not a growing one: Beast's size hint for a growing
  // buffer asserts on a final frame whose payload is already read, which a page
  // can make happen; a fixed buffer needs no hint.
  if (!mPiece) mPiece = std::make_unique<char[]>(kReadPieceBytes);
  mWs.async_read_some(asio::buffer(mPiece.get(), kReadPieceBytes),
                      [self = shared_from_this()](beast::error_code ec, std::size_t size) {
                        self->mReading = false;
                        if (ec) return self->Gone();
                        self->OnPiece(size);
                      });
}

void WebSocketSession::OnPiece(std::size_t size) {
  if (!mOversize && mMessage.size() + size > mServer.options.maxFrameBytes) {
    mOversize = true;
    std::string().swap(mMessage);
  }
  if (!mOversize) mMessage.append(mPiece.get(), size);
  if (!mWs.is_message_done()) return Read();
  const bool binary = !mWs.got_text();
  const bool oversize = mOversize;
  std::string message;
  message.swap(mMessage);
  mOversize = false;
  // A session on its way out plays nothing more.
  if (mClosing || mGone) return ReadIfDrained();
  try {
    if (oversize) {
      mHandler->OnOversize(*this);
    } else {
      mHandler->OnFrame(*this, std::move(message), binary);
    }
  } catch (const std::exception& e) {
    std::cerr << "ac-host serve: a frame's handler failed: " << e.what() << '\n';
    CloseWhenSent(websocket::close_code::internal_error);
  }
  ReadIfDrained();
}

void WebSocketSession::ReadIfDrained() {
  // Once its close is sent, the close reads on its own. Before that a closing
  // session still reads, to see the peer's close; it plays nothing.
  if (mCloseSent) return;
  if (mClosing || mUnsentBytes + mCopyBytes < kReadWhileUnsentBelow) Read();
}

void WebSocketSession::Send(std::string bytes, bool binary) {
  if (mClosing || mGone) return;
  const std::size_t size = bytes.size();
  if (mUnsentBytes + size > kMaxUnsentPerSocket) return CloseForUnsent();
  if (!mServer.ReserveUnsent(mId, size)) return;
  mUnsentBytes += size;
  mOutbox.push_back(Outgoing{std::move(bytes), binary, false});
  if (!mWriting) WriteNext();
}

bool WebSocketSession::Offer(std::string bytes) {
  if (mClosing || mGone) return false;
  const std::size_t size = bytes.size();
  if (mCopyBytes + size > kMaxCopiesPerConsole || mServer.copiesUnsent + size > kMaxCopiesTotal) return false;
  mCopyBytes += size;
  mServer.copiesUnsent += size;
  mOutbox.push_back(Outgoing{std::move(bytes), false, true});
  if (!mWriting) WriteNext();
  return true;
}

void WebSocketSession::Release(const Outgoing& sent) {
  const std::size_t size = sent.bytes.size();
  if (sent.copy) {
    mCopyBytes -= size;
    mServer.copiesUnsent -= size;
  } else {
    mUnsentBytes -= size;
    mServer.ReleaseUnsent(size);
  }
}

void WebSocketSession::DropQueued() {
  // The frame being written must outlive its write: it goes when the write ends.
  while (mOutbox.size() > (mWriting ? 1u : 0u)) {
    Release(mOutbox.back());
    mOutbox.pop_back();
  }
}

void WebSocketSession::CloseForUnsent() {
  DropQueued();
  CloseWhenSent(websocket::close_code::policy_error);
}

void WebSocketSession::CloseWhenSent(websocket::close_code code) {
  if (mClosing || mGone) return;
  mClosing = true;
  mCloseCode = code;
  if (!mWriting) Close(code);
}

void WebSocketSession::WriteNext() {
  mWriting = true;
  Outgoing& next = mOutbox.front();
  mWs.binary(next.binary);
  mWs.async_write(asio::buffer(next.bytes),
                  [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWritten(ec); });
}

void WebSocketSession::OnWritten(beast::error_code ec) {
  mWriting = false;
  if (!mOutbox.empty()) {
    if (!mGone) Release(mOutbox.front());
    mOutbox.pop_front();
  }
  // A paused reader has no read pending to see the end: the writer says so.
  if (ec) return Gone();
  if (mGone) return;
  if (!mOutbox.empty()) return WriteNext();
  if (mClosing) return Close(mCloseCode);
  ReadIfDrained();
}

void WebSocketSession::Close(websocket::close_code code) {
  if (mCloseSent || mGone) return;
  mCloseSent = true;
  mWs.async_close(code, [self = shared_from_this()](beast::error_code) { self->Gone(); });
}

void WebSocketSession::Gone() {
  if (mGone) return;
  mGone = true;
  beast::error_code ignored;
  beast::get_lowest_layer(mWs).socket().close(ignored);
  // What is queued will never be sent; the frame in flight is released when its write ends.
  DropQueued();
  mServer.ReleaseUnsent(mUnsentBytes);
  mUnsentBytes = 0;
  mServer.copiesUnsent -= mCopyBytes;
  mCopyBytes = 0;
  if (mAccepted) mHandler->OnClose(*this);
  mServer.Forget(mId);
}

std::optional<int> WebSocketSession::EvictionRank() const {
  if (mGone || (mAccepted && !mHandler->Evictable(mServer, mId))) return std::nullopt;
  return kRankSocket;
}

void WebSocketSession::Drop() { Gone(); }

void WebSocketSession::Shutdown(const std::string& farewell) {
  if (!mAccepted) return Gone();  // still in its handshake: ending the socket ends it
  mHandler->OnShutdown(*this, farewell);
  CloseWhenSent(websocket::close_code::going_away);
}

}  // namespace AC::tools::live
