// One WebSocket connection: it reads a frame, hands it to its handler, and reads
// the next only once the handler has returned and its own unsent frames have
// drained below kReadWhileUnsentBelow. What a connection means (the page, the echo)
// is its handler's business.
#pragma once

#include <boost/beast/websocket.hpp>

#include <deque>
#include <memory>
#include <string>

#include "Server.h"

namespace AC::tools::live {

namespace websocket = beast::websocket;

// What a WebSocket at one path does; called on the server's thread.
class FrameHandler {
 public:
  virtual ~FrameHandler() = default;
  virtual void OnOpen(WebSocketSession&) {}
  // A whole frame within the size limit; `binary` for a binary one.
  virtual void OnFrame(WebSocketSession& session, std::string bytes, bool binary) = 0;
  // A frame over the limit, skipped as it came.
  virtual void OnOversize(WebSocketSession&) {}
  virtual void OnClose(WebSocketSession&) {}
  // The server is stopping: the last word before the close.
  virtual void OnShutdown(WebSocketSession&, const std::string& /*farewell*/) {}
  // Whether a new connection may close this one to make room.
  virtual bool Evictable(const LiveServer::Impl&, std::uint64_t /*id*/) const { return true; }
};

// The handler of each WebSocket path this server serves, or null for a path that has none.
std::unique_ptr<FrameHandler> HandlerFor(const LiveServer::Impl& server, const std::string& path);

class WebSocketSession : public Connection, public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(LiveServer::Impl& server, std::uint64_t id, beast::tcp_stream&& stream,
                   std::unique_ptr<FrameHandler> handler);

  void Accept(http::request<http::empty_body> request);
  // Queues a frame; one that would pass a limit closes the session instead.
  void Send(std::string bytes, bool binary = false);
  // Queues a console's copy of another socket's frame within the copies' budget;
  // false, and nothing queued, when it does not fit.
  bool Offer(std::string bytes);
  // Sends what is queued, then closes.
  void CloseWhenSent(websocket::close_code code);

  std::uint64_t Id() const { return mId; }
  LiveServer::Impl& Server() { return mServer; }
  bool Closing() const { return mClosing || mGone; }

  std::optional<int> EvictionRank() const override;
  void Drop() override;
  void Shutdown(const std::string& farewell) override;
  std::size_t Unsent() const override { return mUnsentBytes; }
  void CloseForUnsent() override;

 private:
  struct Outgoing {
    std::string bytes;
    bool binary;
    bool copy;  // counted in the copies' budget, not the pages'
  };

  void Read();
  void OnPiece(std::size_t size);
  void ReadIfDrained();
  void WriteNext();
  void OnWritten(beast::error_code ec);
  void Close(websocket::close_code code);
  void Gone();
  void DropQueued();
  void Release(const Outgoing& sent);

  LiveServer::Impl& mServer;
  std::uint64_t mId;
  websocket::stream<beast::tcp_stream> mWs;
  std::unique_ptr<FrameHandler> mHandler;
  std::unique_ptr<char[]> mPiece;  // what one read fills; taken at the first read
  std::string mMessage;
  bool mOversize = false;
  bool mAccepted = false;
  bool mReading = false;
  std::deque<Outgoing> mOutbox;
  std::size_t mUnsentBytes = 0;  // of frames sent by Send
  std::size_t mCopyBytes = 0;    // of copies queued by Offer
  bool mWriting = false;
  bool mClosing = false;
  bool mCloseSent = false;
  bool mGone = false;
  websocket::close_code mCloseCode = websocket::close_code::normal;
};

}  // namespace AC::tools::live
