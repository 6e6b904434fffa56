// One HTTP connection: a request's header, then a file, an answer, or the upgrade
// to a WebSocket session that takes the connection's place.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Server.h"

namespace AC::tools::live {

class HttpSession : public Connection, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(LiveServer::Impl& server, std::uint64_t id, tcp::socket&& socket);

  // Waits for the next request.
  void Read();

  std::optional<int> EvictionRank() const override;
  void Drop() override;
  void Shutdown(const std::string& farewell) override;

 private:
  void OnRequest(beast::error_code ec);
  void Upgrade(http::request<http::empty_body>&& request, const std::string& path);
  void ServeFile(const http::request<http::empty_body>& request, const std::string& path);
  // A short text of the server's own, ending in a line end.
  void Answer(const http::request<http::empty_body>& request, http::status status, const std::string& text,
              const char* type = "text/plain; charset=utf-8");
  // For requests that cannot be answered in turn: answered, then the connection ends.
  void Refuse(http::status status, const std::string& text);
  template <class Body>
  void Write(http::response<Body>&& response);
  void Done();

  LiveServer::Impl& mServer;
  std::uint64_t mId;
  beast::tcp_stream mStream;
  beast::flat_buffer mBuffer;
  std::optional<http::request_parser<http::empty_body>> mParser;
  bool mWaiting = false;  // for a request, rather than answering one
  bool mDone = false;
};

}  // namespace AC::tools::live
