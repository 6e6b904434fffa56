/*
 * Serves one TCP connection of the live server. Read parses only a request header, and OnRequest
 * checks its size, body, Host and target. It then either hands the socket to a WebSocketSession
 * through Upgrade or answers from the panel, kit or console files. Every reply goes through Write,
 * which reads the next request on the same connection unless the write failed, the response needs
 * the connection closed, or the session is done. Done closes the socket and removes the id from
 * the server's table. Each pending operation holds a shared_ptr to the session, which keeps it
 * alive until that operation completes.
 */
#include "HttpSession.h"

#include <boost/beast/websocket/rfc6455.hpp>

#include "WebSocketSession.h"

namespace AC::tools::live {
namespace {

template <class Body>
void Decorate(http::response<Body>& response, const char* type) {
  response.set(http::field::server, "ac-host");
  response.set(http::field::content_type, type);
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
}

}  // namespace

HttpSession::HttpSession(LiveServer::Impl& server, std::uint64_t id, tcp::socket&& socket)
    : mServer(server), mId(id), mStream(std::move(socket)) {}

// Reads the header alone: the panel's requests carry no body, so the parser never
// meets chunks, trailers or extensions, whose handling is where parsers fail.
void HttpSession::Read() {
  // A parser handles one message, so each request on a kept-alive connection gets a fresh one.
  mParser.emplace();
  mParser->header_limit(kMaxHeaderBytes);
  // A client that sends no complete header within kHttpIdle has its read end in an error, and the
  // connection closes through Done.
  mStream.expires_after(kHttpIdle);
  mWaiting = true;
  http::async_read_header(mStream, mBuffer, *mParser,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
}

void HttpSession::OnRequest(beast::error_code ec) {
  mWaiting = false;
  // A Drop or Shutdown may have come while the read was pending; then nothing more is done.
  if (mDone) return;
  if (ec == http::error::header_limit) {
    return Refuse(http::status::request_header_fields_too_large, "headers too large");
  }
  // Any other error, a timeout or a closed peer among them, ends the connection without an answer.
  if (ec) return Done();
  // A body would have to be read past before the next request; none is wanted.
  if (mParser->chunked() || mParser->content_length().value_or(0) > 0 ||
      mParser->get().find(http::field::transfer_encoding) != mParser->get().end()) {
    // Refuse rather than Answer: body bytes left unread would be parsed as the next request, so
    // the connection is closed after the answer.
    return Refuse(http::status::payload_too_large, "requests carry no body");
  }
  http::request<http::empty_body> request = mParser->release();
  const auto host = request.find(http::field::host);
  if (host == request.end() ? request.version() >= 11 : !mServer.HostAllowed(host->value())) {
    return Answer(request, http::status::forbidden, "not served under this host name");
  }
  std::string path;
  const beast::string_view target = request.target();
  // path receives the decoded form, which selects both the WebSocket handler and the file.
  if (!DecodeTarget(std::string_view(target.data(), target.size()), path)) {
    return Answer(request, http::status::bad_request, "bad target");
  }
  if (websocket::is_upgrade(request)) return Upgrade(std::move(request), path);
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    return Answer(request, http::status::method_not_allowed, "only GET and HEAD");
  }
  ServeFile(request, path);
}

void HttpSession::Upgrade(http::request<http::empty_body>&& request, const std::string& path) {
  // The handler is chosen by path; none means this path takes no WebSocket.
  std::unique_ptr<FrameHandler> handler = HandlerFor(mServer, path);
  if (!handler) return Answer(request, http::status::not_found, "no WebSocket here");
  const auto origin = request.find(http::field::origin);
  // A request without an Origin is let through; one that names another origin is refused.
  if (origin != request.end() && !mServer.OriginAllowed(origin->value())) {
    return Answer(request, http::status::forbidden, "pages of other origins do not connect");
  }
  // The WebSocket takes the connection's place, under its id.
  mDone = true;
  auto session = std::make_shared<WebSocketSession>(mServer, mId, std::move(mStream), std::move(handler));
  // Replaces this session's entry under the same id, so the connection count stays the same.
  mServer.connections[mId] = session;
  session->Accept(std::move(request));
}

void HttpSession::ServeFile(const http::request<http::empty_body>& request, const std::string& path) {
  static const std::string kKit = "/panel-kit/";
  static const std::string kConsole = "/.console/";
  // For example, "/panel-kit/app.js" is looked up as "app.js" among the kit files. Without console
  // files, "/.console/" paths fall through to the panel files.
  const StaticFiles* files = &*mServer.panelFiles;
  std::string rest = path;
  if (rest.compare(0, kKit.size(), kKit) == 0) {
    // A kit path with no kit directory is not found, rather than looked up among the panel files.
    if (!mServer.kitFiles) return Answer(request, http::status::not_found, "not found");
    files = &*mServer.kitFiles;
    rest = rest.substr(kKit.size());
  } else if (rest.compare(0, kConsole.size(), kConsole) == 0 && mServer.consoleFiles) {
    rest = rest.substr(kConsole.size());
    if (rest == "describe.json") {
      return Answer(request, http::status::ok, mServer.options.consoleCatalogue, "application/json");
    }
    files = &*mServer.consoleFiles;
  }
  StaticFiles::File found = files->Find(rest);
  // Browsers ask for the site's icon by themselves; a panel that ships none gets an
  // empty answer instead of a failed load in its console.
  if (found.status == 404 && files == &*mServer.panelFiles && path == "/favicon.ico") {
    http::response<http::empty_body> response{http::status::no_content, request.version()};
    response.set(http::field::server, "ac-host");
    response.set(http::field::cache_control, "no-store");
    response.keep_alive(request.keep_alive());
    return Write(std::move(response));
  }
  if (found.status != 200) {
    // Any other status from Find is sent as it is, with the text "not found".
    return Answer(request, static_cast<http::status>(found.status), found.status == 403 ? "forbidden" : "not found");
  }
  beast::error_code ec;
  beast::file file;
  // The descriptor moves from Find's result into the beast file, which then owns and closes it.
  file.native_handle(found.file.Release());
  http::file_body::value_type body;
  body.reset(std::move(file), ec);
  if (ec) return Answer(request, http::status::not_found, "not found");
  const std::uint64_t size = body.size();
  // HEAD gets the same headers and Content-Length as GET but no body; the file closes when body
  // goes out of scope.
  if (request.method() == http::verb::head) {
    http::response<http::empty_body> response{http::status::ok, request.version()};
    Decorate(response, found.type);
    response.content_length(size);
    response.keep_alive(request.keep_alive());
    return Write(std::move(response));
  }
  http::response<http::file_body> response{std::piecewise_construct, std::make_tuple(std::move(body)),
                                           std::make_tuple(http::status::ok, request.version())};
  Decorate(response, found.type);
  response.content_length(size);
  response.keep_alive(request.keep_alive());
  Write(std::move(response));
}

void HttpSession::Answer(const http::request<http::empty_body>& request, http::status status, const std::string& text,
                         const char* type) {
  http::response<http::string_body> response{status, request.version()};
  Decorate(response, type);
  if (status == http::status::method_not_allowed) response.set(http::field::allow, "GET, HEAD");
  if (request.method() != http::verb::head) response.body() = text + "\n";
  // The length counts the text and its line end even for HEAD, so it matches what GET would carry:
  // "bad target" gives 11.
  response.content_length(text.size() + 1);
  response.keep_alive(request.keep_alive());
  Write(std::move(response));
}

void HttpSession::Refuse(http::status status, const std::string& text) {
  // HTTP/1.1 is fixed because the request may never have been parsed; keep_alive(false) makes
  // need_eof true, so Write closes the connection after sending.
  http::response<http::string_body> response{status, 11};
  Decorate(response, "text/plain; charset=utf-8");
  response.body() = text + "\n";
  response.prepare_payload();
  response.keep_alive(false);
  Write(std::move(response));
}

template <class Body>
void HttpSession::Write(http::response<Body>&& response) {
  // async_write needs the response to outlive this call, so it lives on the heap, shared with the
  // completion handler.
  auto held = std::make_shared<http::response<Body>>(std::move(response));
  http::async_write(mStream, *held, [self = shared_from_this(), held](beast::error_code ec, std::size_t) {
    // need_eof holds after Refuse and for requests that did not ask to stay open; mDone covers a
    // Drop or Shutdown that came during the write.
    if (ec || held->need_eof() || self->mDone) return self->Done();
    self->Read();
  });
}

void HttpSession::Done() {
  // Repeated calls return here once the socket is closed, so the id is forgotten only once.
  if (mDone && !mStream.socket().is_open()) return;
  mDone = true;
  beast::error_code ignored;
  // Errors are ignored because the peer may already be gone; shutting down the sending side first
  // gives the peer an orderly end of stream.
  mStream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  mStream.socket().close(ignored);
  // During a stop, forgetting the last connection stops the loop.
  mServer.Forget(mId);
}

// Sessions waiting between requests rank below those in the middle of one, so a full server first
// displaces its oldest idle HTTP connection.
std::optional<int> HttpSession::EvictionRank() const { return mWaiting ? kRankIdleHttp : kRankBusyHttp; }

void HttpSession::Drop() { Done(); }

// An HTTP connection gets no farewell and is closed at once.
void HttpSession::Shutdown(const std::string&) { Done(); }

}  // namespace AC::tools::live
