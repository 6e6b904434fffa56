// Boost.Beast lives in this unit alone: it is slow to compile, and nothing else
// of the reference host needs to see it.
#include <utility>  // before Asio: g++ in C++20 needs it there

#include "LiveServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace AC::tools {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

// Requests are a GET or a HEAD and their headers, without a body.
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// Frames are read in pieces of this size, so that one over the limit is skipped
// without ever being held whole.
constexpr std::size_t kReadPieceBytes = 1 << 20;
// What a page may leave unread before it is closed.
constexpr std::size_t kMaxUnsentBytes = std::size_t{512} << 20;
// Accepted sockets beyond this count, HTTP and WebSocket connections together, are dropped as soon
// as they are accepted; see Accept.
constexpr std::size_t kMaxConnections = 64;
// Each read of a request's headers must finish within this time, or the stream times out and the
// connection ends.
constexpr auto kHttpIdle = std::chrono::seconds(30);
// How long Stop waits for shut-down connections to finish before it halts the loop regardless.
constexpr auto kStopGrace = std::chrono::seconds(3);

// The extension must match exactly, so ".HTML" or a file with no extension is served as
// application/octet-stream.
const char* ContentType(const fs::path& path) {
  static const std::map<std::string, const char*> sTypes = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".txt", "text/plain; charset=utf-8"},
      {".ts", "text/plain; charset=utf-8"},
  };
  const auto found = sTypes.find(path.extension().string());
  return found == sTypes.end() ? "application/octet-stream" : found->second;
}

// The caller must pass a hex digit. Letters of either case go through tolower, so 'B' gives 'b' -
// 'a' + 10 = 11.
int HexDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; }

// The request target's path, percent-decoded; false for a target that is no
// path or decodes to a NUL.
bool DecodeTarget(std::string_view target, std::string& path) {
  // Query and fragment are cut before decoding, so an encoded "%3F" stays part of the path.
  target = target.substr(0, target.find_first_of("?#"));
  if (target.empty() || target[0] != '/') return false;
  path.clear();
  for (std::size_t i = 0; i < target.size(); ++i) {
    char c = target[i];
    if (c == '%') {
      if (i + 2 >= target.size() || !std::isxdigit(static_cast<unsigned char>(target[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(target[i + 2]))) {
        return false;
      }
      // Decoding happens before Resolve splits on '/'. So "%2e%2e" reaches Resolve as ".." and is
      // refused there, and "%2F" acts as a separator.
      c = static_cast<char>(HexDigit(target[i + 1]) * 16 + HexDigit(target[i + 2]));
      i += 2;
    }
    if (c == '\0') return false;
    path += c;
  }
  return true;
}

// Compares whole components, not characters: root /a/panel holds /a/panel/x but not /a/panelx.
// Resolve passes a canonical root and a canonical path.
bool Inside(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

// Lets Stop shut down HTTP and WebSocket connections through one map without knowing which kind
// each is.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual void Shutdown(const std::string& farewell) = 0;
};

class PageSocket;

// Copies a Beast view into an owned string.
std::string Text(beast::string_view view) { return std::string(view.data(), view.size()); }

}  // namespace

// Shared by LiveServer and every connection, each of which holds a reference to it. The maps and
// counters below are touched only on the network thread, so they take no lock.
struct LiveServer::Impl {
  Impl(LiveServerOptions givenOptions, LiveServerHandlers givenHandlers)
      : options(std::move(givenOptions)), handlers(std::move(givenHandlers)), signals(ioc, SIGINT, SIGTERM) {}

  void Accept();
  void Forget(std::uint64_t connection);
  void PageUp(PageId page, const std::shared_ptr<PageSocket>& socket);
  void PageDown(PageId page);
  // The file a GET names, or empty: 403 for a path that climbs, 404 otherwise.
  http::status Resolve(const std::string& target, fs::path& file) const;

  LiveServerOptions options;
  LiveServerHandlers handlers;
  fs::path panelRoot;
  fs::path kitRoot;
  std::string allowedHost;
  std::string allowedHostName;
  // The hint of 1 tells Asio that one thread runs the loop: the thread Start creates.
  asio::io_context ioc{1};
  tcp::acceptor acceptor{ioc};
  // Waits for SIGINT or SIGTERM once Start arms it. Stop cancels the wait, so it no longer keeps
  // the loop busy.
  asio::signal_set signals;
  // Armed by Stop only while connections remain. Forget cancels it when the last connection goes.
  asio::steady_timer stopTimer{ioc};
  std::thread thread;
  unsigned short port = 0;
  // started and stopped belong to the thread that calls Start and Stop, not to the network thread.
  bool started = false;
  bool stopped = false;

  // The network thread's own.
  std::uint64_t nextConnection = 1;
  // Weak pointers: the pending handlers keep each connection alive through shared_from_this, and
  // the map only lets Stop reach those still alive. A connection that upgrades hands its id and
  // its entry over to its PageSocket.
  std::map<std::uint64_t, std::weak_ptr<Connection>> connections;
  // Keyed by the connection id of the page's socket, so a PageId is a connection id. Only sockets
  // at /ws enter this map.
  std::map<PageId, std::weak_ptr<PageSocket>> pages;
  // Zero means no page, since connection ids start at 1.
  PageId currentPage = 0;
  // Set by the step that Stop posts. Accept and a finishing handshake both check it, so nothing
  // new starts during shutdown.
  bool stopping = false;
};

namespace {

// A WebSocket connection: the page at /ws, or an echo at /echo.
class PageSocket : public Connection, public std::enable_shared_from_this<PageSocket> {
 public:
  PageSocket(LiveServer::Impl& server, std::uint64_t connection, beast::tcp_stream&& stream, bool echo)
      : mServer(server), mConnection(connection), mWs(std::move(stream)), mEcho(echo) {}

  void Accept(http::request<http::empty_body> request) {
    // Clears the HTTP idle deadline the stream still carries, since the WebSocket's own suggested
    // timeouts govern from here on.
    beast::get_lowest_layer(mWs).expires_never();
    mWs.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    mWs.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "ac-host"); }));
    // The size limit is enforced piece by piece below, so that the session survives
    // it; this bound only refuses lengths that no valid frame declares (the top bit
    // of a 64-bit length is to be 0).
    mWs.read_message_max(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    // Close codes from 5000 up are not defined: such a close fails the connection
    // instead of being answered with the same code.
    mWs.control_callback([this](websocket::frame_type kind, beast::string_view) {
      // Closing the socket here makes the pending read fail, which leads to Gone.
      if (kind == websocket::frame_type::close && mWs.reason().code >= 5000) {
        beast::error_code ignored;
        beast::get_lowest_layer(mWs).socket().close(ignored);
      }
    });
    mWs.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      // A failed handshake ends in Gone, which forgets the id. shared_from_this in the capture
      // keeps the socket alive until then.
      if (ec) return self->Gone();
      self->mAccepted = true;
      // A handshake that completes after Stop began is closed with going_away at once, rather than
      // registered as the page.
      if (self->mServer.stopping) return self->Shutdown(std::string());
      // Echo sockets never become the page. A new /ws socket takes over from the current page in
      // PageUp.
      if (!self->mEcho) self->mServer.PageUp(self->mConnection, self);
      self->Read();
    });
  }

  void Queue(std::string text, bool binary = false) {
    // Runs on the network thread only. Text queued after the close has begun is dropped.
    if (mClosing || mGone) return;
    // Example: with 500 MiB unsent, a 20 MiB frame would pass 512 MiB. The queued frames and this
    // one are then dropped, and the page is closed with policy_error.
    if (mUnsentBytes + text.size() > kMaxUnsentBytes) {
      // Drops what is not being written now; the frame in flight must outlive its write.
      while (mOutbox.size() > (mWriting ? 1 : 0)) {
        mUnsentBytes -= mOutbox.back().text.size();
        mOutbox.pop_back();
      }
      CloseWhenSent(websocket::close_code::policy_error);
      return;
    }
    mUnsentBytes += text.size();
    mOutbox.push_back(Outgoing{std::move(text), binary});
    // Only one write may be in flight on the stream. A running write picks up the rest of the
    // queue from its completion.
    if (!mWriting) WriteNext();
  }

  void Shutdown(const std::string& farewell) override {
    if (!mAccepted) {
      // Still in its handshake: ending the socket ends the handshake.
      beast::error_code ignored;
      beast::get_lowest_layer(mWs).socket().close(ignored);
      return;
    }
    // Echo sockets get no farewell. In every case the close waits until the outbox has been
    // written.
    if (!mEcho && !farewell.empty()) Queue(farewell);
    CloseWhenSent(websocket::close_code::going_away);
  }

  // Sends what is queued, then closes.
  void CloseWhenSent(websocket::close_code code) {
    if (mClosing || mGone) return;
    mClosing = true;
    mCloseCode = code;
    // While a write runs, its completion sends the close once the outbox is empty.
    if (!mWriting) Close(code);
  }

 private:
  struct Outgoing {
    std::string text;
    bool binary;
  };

  void Read() {
    // Each call reads at most one piece, so a large frame passes through mBuffer one MiB at a
    // time. Every completion handles its piece and reads again, until an error ends the socket in
    // Gone.
    mWs.async_read_some(mBuffer, kReadPieceBytes, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Gone();
      self->Piece();
      self->Read();
    });
  }

  void Piece() {
    const std::size_t size = mBuffer.size();
    // Once a message passes maxFrameBytes, its collected text is freed and the rest of its pieces
    // are discarded. Example: with a 1 MiB limit and pieces of 1 MiB and 1 byte, the second piece
    // trips it. The flag resets when the message ends.
    if (!mOversize && mMessage.size() + size > mServer.options.maxFrameBytes) {
      mOversize = true;
      std::string().swap(mMessage);
    }
    if (!mOversize) mMessage += beast::buffers_to_string(mBuffer.data());
    mBuffer.consume(size);
    // True only after the piece holding the message's last bytes, so each message is handled once.
    if (!mWs.is_message_done()) return;
    const bool binary = !mWs.got_text();
    const bool oversize = mOversize;
    std::string message;
    message.swap(mMessage);
    mOversize = false;
    if (mEcho) {
      // Echo sends each message back in the same text or binary kind, and drops oversize ones
      // silently.
      if (!oversize) Queue(std::move(message), binary);
      return;
    }
    auto& handlers = mServer.handlers;
    // Binary is checked first, so an oversize binary frame is reported as binary.
    if (binary) {
      handlers.badFrame(mConnection, "a binary frame: frames are text, one JSON object each");
    } else if (oversize) {
      handlers.badFrame(mConnection, "a frame over the limit of " + std::to_string(mServer.options.maxFrameBytes) +
                                         " bytes was skipped");
    } else {
      handlers.frame(mConnection, std::move(message));
    }
  }

  void WriteNext() {
    mWriting = true;
    // The buffer points into the front entry, so that entry stays queued until the write
    // completes.
    Outgoing& next = mOutbox.front();
    mWs.binary(next.binary);
    mWs.async_write(asio::buffer(next.text), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->mWriting = false;
      // Queue's overflow branch keeps the entry being written, so the front here is the one just
      // written.
      if (!self->mOutbox.empty()) {
        self->mUnsentBytes -= self->mOutbox.front().text.size();
        self->mOutbox.pop_front();
      }
      if (ec) return;  // the read side sees the end too and says so
      if (!self->mOutbox.empty()) return self->WriteNext();
      // The close that CloseWhenSent put off is sent after the last queued write.
      if (self->mClosing) self->Close(self->mCloseCode);
    });
  }

  void Close(websocket::close_code code) {
    // Sends at most one close frame, even when Shutdown, CloseWhenSent and a takeover all lead
    // here.
    if (mCloseSent || mGone) return;
    mCloseSent = true;
    mWs.async_close(code, [self = shared_from_this()](beast::error_code) {
      // The pending read ends with the close and forgets the connection.
    });
  }

  void Gone() {
    // Reached from a failed read or a failed handshake, possibly more than once; the flag makes
    // later calls do nothing. Only /ws sockets call PageDown, matching PageUp.
    if (mGone) return;
    mGone = true;
    beast::error_code ignored;
    beast::get_lowest_layer(mWs).socket().close(ignored);
    if (!mEcho) mServer.PageDown(mConnection);
    mServer.Forget(mConnection);
  }

  LiveServer::Impl& mServer;
  std::uint64_t mConnection;
  websocket::stream<beast::tcp_stream> mWs;
  bool mEcho;
  beast::flat_buffer mBuffer;
  std::string mMessage;
  bool mOversize = false;
  bool mAccepted = false;
  std::deque<Outgoing> mOutbox;
  std::size_t mUnsentBytes = 0;
  bool mWriting = false;
  bool mClosing = false;
  bool mCloseSent = false;
  bool mGone = false;
  websocket::close_code mCloseCode = websocket::close_code::normal;
};

// An HTTP connection: files, or the upgrade to a WebSocket.
class HttpConnection : public Connection, public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(LiveServer::Impl& server, std::uint64_t connection, tcp::socket&& socket)
      : mServer(server), mConnection(connection), mStream(std::move(socket)) {}

  // Reads the header alone: the panel's requests carry no body, so the parser never
  // meets chunks, trailers or extensions, whose handling is where parsers fail.
  void Read() {
    // A parser handles one message, so each request gets a fresh one. Bytes already read past the
    // headers stay in mBuffer for it.
    mParser.emplace();
    mParser->header_limit(kMaxHeaderBytes);
    mStream.expires_after(kHttpIdle);
    http::async_read_header(mStream, mBuffer, *mParser,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
  }

  void Shutdown(const std::string&) override {
    beast::error_code ignored;
    // The pending read then fails, and OnRequest's Done forgets the connection.
    mStream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    mStream.socket().close(ignored);
  }

 private:
  void OnRequest(beast::error_code ec) {
    // Headers over 16 KiB get a 431, and the connection ends because the rest of the request is
    // unread.
    if (ec == http::error::header_limit)
      return Refuse(http::status::request_header_fields_too_large, "headers too large");
    // Any other read error, including the idle timeout or the peer closing, ends the connection
    // without an answer.
    if (ec) return Done();
    // A body would have to be read past before the next request; none is wanted.
    if (mParser->chunked() || mParser->content_length().value_or(0) > 0 ||
        mParser->get().find(http::field::transfer_encoding) != mParser->get().end()) {
      // Refuse closes after answering, since unread body bytes would otherwise be taken for the
      // next request.
      return Refuse(http::status::payload_too_large, "requests carry no body");
    }
    http::request<http::empty_body> request = mParser->release();
    // Checked before anything is served, the WebSocket upgrade included, so a request under any
    // other Host name gets only a 403.
    if (!HostAllowed(request)) return Answer(request, http::status::forbidden, "not served under this host name");
    std::string path;
    const beast::string_view target = request.target();
    if (!DecodeTarget(std::string_view(target.data(), target.size()), path))
      return Answer(request, http::status::bad_request, "bad target");
    if (websocket::is_upgrade(request)) {
      if (path != "/ws" && path != "/echo") return Answer(request, http::status::not_found, "no WebSocket here");
      const auto origin = request.find(http::field::origin);
      if (origin != request.end() && !OriginAllowed(Text(origin->value()))) {
        return Answer(request, http::status::forbidden, "pages of other origins do not connect");
      }
      const std::uint64_t connection = mConnection;
      // The PageSocket now holds this id in connections. Zero is never assigned, so this object no
      // longer names a live entry.
      mConnection = 0;  // the WebSocket takes the connection's place
      auto socket = std::make_shared<PageSocket>(mServer, connection, std::move(mStream), path == "/echo");
      // Replaces this HTTP connection's own entry under the same id.
      mServer.connections[connection] = socket;
      socket->Accept(std::move(request));
      return;
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      return Answer(request, http::status::method_not_allowed, "only GET and HEAD");
    }
    fs::path file;
    const http::status status = mServer.Resolve(path, file);
    if (status != http::status::ok) {
      return Answer(request, status, status == http::status::forbidden ? "forbidden" : "not found");
    }
    beast::error_code openError;
    http::file_body::value_type body;
    // A file removed between Resolve and this open gets a 404.
    body.open(file.c_str(), beast::file_mode::scan, openError);
    if (openError) return Answer(request, http::status::not_found, "not found");
    const std::uint64_t size = body.size();
    // HEAD gets the same headers as GET, Content-Length included, but no body.
    if (request.method() == http::verb::head) {
      http::response<http::empty_body> response{http::status::ok, request.version()};
      Decorate(response, ContentType(file));
      response.content_length(size);
      response.keep_alive(request.keep_alive());
      return Write(std::move(response));
    }
    http::response<http::file_body> response{std::piecewise_construct, std::make_tuple(std::move(body)),
                                             std::make_tuple(http::status::ok, request.version())};
    Decorate(response, ContentType(file));
    response.content_length(size);
    response.keep_alive(request.keep_alive());
    Write(std::move(response));
  }

  bool HostAllowed(const http::request<http::empty_body>& request) const {
    const auto host = request.find(http::field::host);
    // HTTP/1.1 (version 11) requires Host, so only a 1.0 request may omit it.
    if (host == request.end()) return request.version() < 11;
    const std::string name = Text(host->value());
    // The name must match exactly, port included: on port 8080, "localhost:8080" passes but
    // "localhost" does not.
    return name == mServer.allowedHost || name == mServer.allowedHostName;
  }

  bool OriginAllowed(const std::string& origin) const {
    // A request without Origin passes the check above, so clients that send none still connect. A
    // browser page must come from this server's own origin.
    return origin == "http://" + mServer.allowedHost || origin == "http://" + mServer.allowedHostName;
  }

  template <class Body>
  static void Decorate(http::response<Body>& response, const char* type) {
    response.set(http::field::server, "ac-host");
    response.set(http::field::content_type, type);
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
  }

  void Answer(const http::request<http::empty_body>& request, http::status status, const std::string& text) {
    http::response<http::string_body> response{status, request.version()};
    Decorate(response, "text/plain; charset=utf-8");
    // 405 replies list the methods that are allowed.
    if (status == http::status::method_not_allowed) response.set(http::field::allow, "GET, HEAD");
    // A HEAD reply carries the length of the text it leaves out.
    if (request.method() != http::verb::head) response.body() = text + "\n";
    response.content_length(text.size() + 1);
    response.keep_alive(request.keep_alive());
    Write(std::move(response));
  }

  // For requests that could not be read whole: answered, then the connection ends.
  void Refuse(http::status status, const std::string& text) {
    // 11 stands for HTTP/1.1, since the request's own version was never read.
    http::response<http::string_body> response{status, 11};
    Decorate(response, "text/plain; charset=utf-8");
    response.body() = text + "\n";
    response.prepare_payload();
    // With keep-alive off, need_eof is true, so Write ends the connection after sending.
    response.keep_alive(false);
    Write(std::move(response));
  }

  template <class Body>
  void Write(http::response<Body>&& response) {
    // The response must outlive the asynchronous write, so it lives on the heap and the handler
    // holds it.
    auto held = std::make_shared<http::response<Body>>(std::move(response));
    http::async_write(mStream, *held, [self = shared_from_this(), held](beast::error_code ec, std::size_t) {
      if (ec || held->need_eof()) return self->Done();
      // After a complete answer on a kept-alive connection, the next request is read on the same
      // stream.
      self->Read();
    });
  }

  void Done() {
    beast::error_code ignored;
    // Shuts the sending side before closing, so the peer sees the answer end.
    mStream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    mStream.socket().close(ignored);
    mServer.Forget(mConnection);
  }

  LiveServer::Impl& mServer;
  std::uint64_t mConnection;
  beast::tcp_stream mStream;
  beast::flat_buffer mBuffer;
  std::optional<http::request_parser<http::empty_body>> mParser;
};

}  // namespace

http::status LiveServer::Impl::Resolve(const std::string& target, fs::path& file) const {
  std::string rest = target;
  fs::path root = panelRoot;
  static const std::string kKit = "/panel-kit/";
  // Example: "/panel-kit/ui/a.js" serves kitRoot/ui/a.js. Without a kit folder, anything under
  // this prefix is a 404.
  if (rest.compare(0, kKit.size(), kKit) == 0) {
    if (kitRoot.empty()) return http::status::not_found;
    root = kitRoot;
    rest = rest.substr(kKit.size());
  }
  fs::path path = root;
  std::size_t start = 0;
  // The "<=" lets the last segment through: "/a//b/" yields "", "a", "", "b" and "", which builds
  // root/a/b.
  while (start <= rest.size()) {
    const std::size_t end = std::min(rest.find('/', start), rest.size());
    const std::string segment = rest.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return http::status::forbidden;
    if (segment[0] == '.') return http::status::not_found;  // no hidden files
    path /= segment;
  }
  std::error_code ec;
  // "/" or a folder serves its index.html.
  if (fs::is_directory(path, ec)) path /= "index.html";
  // canonical resolves links and fails for a path that does not exist, which becomes a 404.
  const fs::path real = fs::canonical(path, ec);
  // A link that leads out of the folder is as good as absent.
  if (ec || !Inside(root, real) || !fs::is_regular_file(real, ec)) return http::status::not_found;
  file = real;
  return http::status::ok;
}

void LiveServer::Impl::Accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    // operation_aborted comes from Stop closing the acceptor. In that case, as during stopping, no
    // further accept is armed.
    if (ec == asio::error::operation_aborted || stopping) return;
    // Past the limit, the socket is destroyed when this handler ends, which closes it unanswered.
    if (!ec && connections.size() < kMaxConnections) {
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);  // frames are small; waiting for more costs a round trip
      const std::uint64_t id = nextConnection++;
      auto connection = std::make_shared<HttpConnection>(*this, id, std::move(socket));
      connections[id] = connection;
      connection->Read();
    }
    // Other accept errors do not stop accepting.
    Accept();
  });
}

void LiveServer::Impl::Forget(std::uint64_t connection) {
  connections.erase(connection);
  // When the last connection goes during Stop, the grace timer is cancelled, so the loop runs out
  // of work and the thread ends early.
  if (stopping && connections.empty()) stopTimer.cancel();
}

void LiveServer::Impl::PageUp(PageId page, const std::shared_ptr<PageSocket>& socket) {
  // Only one page is kept at a time: the previous page gets takeoverFrame and then a normal close.
  // Its later PageDown erases it without clearing currentPage, which already names the new page.
  if (const auto before = pages.find(currentPage); before != pages.end()) {
    if (auto previous = before->second.lock()) {
      previous->Queue(options.takeoverFrame);
      previous->CloseWhenSent(websocket::close_code::normal);
    }
  }
  pages[page] = socket;
  currentPage = page;
  handlers.pageConnected(page);
}

void LiveServer::Impl::PageDown(PageId page) {
  // A page that is not in the map is reported down only once.
  if (pages.erase(page) == 0) return;
  if (currentPage == page) currentPage = 0;
  handlers.pageDisconnected(page);
}

LiveServer::LiveServer(LiveServerOptions options, LiveServerHandlers handlers)
    : mImpl(std::make_unique<Impl>(std::move(options), std::move(handlers))) {
  Impl& impl = *mImpl;
  std::error_code fsError;
  // Inside compares against this canonical root, so served files must resolve beneath this exact
  // path.
  impl.panelRoot = fs::canonical(impl.options.panelDirectory, fsError);
  if (fsError || !fs::is_directory(impl.panelRoot)) {
    throw std::runtime_error("no panel folder " + impl.options.panelDirectory);
  }
  if (!impl.options.kitDirectory.empty()) {
    impl.kitRoot = fs::canonical(impl.options.kitDirectory, fsError);
    // A kit folder that does not resolve is no error; /panel-kit/ then answers 404.
    if (fsError) impl.kitRoot.clear();
  }
  // Listens on loopback only. Port 0 lets the system choose, and local_endpoint reads the result
  // back.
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

// Stop does nothing if the server never started or has already stopped.
LiveServer::~LiveServer() { Stop(std::string()); }

unsigned short LiveServer::Port() const { return mImpl->port; }

void LiveServer::Start() {
  Impl& impl = *mImpl;
  // Only the first call starts the server.
  if (impl.started) return;
  impl.started = true;
  impl.signals.async_wait([&impl](beast::error_code ec, int) {
    // A signal only reports the request; what to do about it is up to the handler. The cancel in
    // Stop arrives here with an error and is ignored.
    if (!ec) impl.handlers.stopRequested();
  });
  impl.Accept();
  impl.thread = std::thread([&impl] {
    // An exception out of a handler ends that handler's connection, not the server:
    // the loop goes on with the others.
    for (;;) {
      try {
        // run returns once no work remains. That happens after Stop has closed the acceptor,
        // cancelled the signals and seen the connections end, or once the grace timer stops the
        // loop.
        impl.ioc.run();
        return;
      } catch (const std::exception& e) {
        // The loop is run again after logging, so the other connections keep going.
        std::cerr << "ac-host serve: a connection failed: " << e.what() << '\n';
      }
    }
  });
}

void LiveServer::Send(PageId page, std::string text) {
  Impl& impl = *mImpl;
  // Posted, so the page map and the socket are touched only on the network thread. If the page is
  // gone by then, the text is dropped.
  asio::post(impl.ioc, [&impl, page, text = std::move(text)]() mutable {
    const auto found = impl.pages.find(page);
    if (found == impl.pages.end()) return;
    if (auto socket = found->second.lock()) socket->Queue(std::move(text));
  });
}

void LiveServer::Stop(const std::string& farewell) {
  Impl& impl = *mImpl;
  // Only the first call acts, whether it comes from the caller or from the destructor.
  if (impl.stopped) return;
  impl.stopped = true;
  // A server that never started has no thread to join and no loop to stop.
  if (!impl.started) return;
  // The shutdown runs on the network thread, while this thread waits for it in join.
  asio::post(impl.ioc, [&impl, farewell] {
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
    // With nothing left open, and the acceptor and signals gone, the loop has no work and run
    // returns.
    if (impl.connections.empty()) return;
    impl.stopTimer.expires_after(kStopGrace);
    impl.stopTimer.async_wait([&impl](beast::error_code ec) {
      // Once the grace time has passed, stop ends run even with connections still open. A wait
      // cancelled by Forget does nothing, since the loop is already running out of work.
      if (!ec) impl.ioc.stop();
    });
  });
  // Joins the network thread, so Stop must be called from another thread.
  impl.thread.join();
}

}  // namespace AC::tools
