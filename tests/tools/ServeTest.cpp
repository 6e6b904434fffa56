// ac-host serve end to end: the built host in a process of its own, driven over
// loopback by a small WebSocket and HTTP client. Every wait has a time limit, and
// the server is stopped by its process id whatever happens.
#include <utility>  // before Asio: g++ in C++20 needs it there

#include <gtest/gtest.h>

#include "HostRunSupport.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Describe.h"

extern char** environ;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Sanitizer builds are several times slower; limits are generous, never tight.
constexpr auto kStep = seconds(20);

const std::string kInit = "com.norvik.eabrowser.event.requestInitInfo";
const std::string kInitStatus = "com.norvik.eabrowser.event.requestInitInfoStatus";
const std::string kRequest = "com.norvik.browser.event.";
const std::string kNotification = "com.norvik.host.notification.";
const std::string kTask = "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D";

// How often `needle` stands in `text` (a trace or a record of the session).
std::size_t Occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

std::string Ids(const std::string& msg) {
  return "<taskID ID=\"" + kTask + "\"/><msgID ID=\"5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C" + msg + "\"/>";
}

// ac-host serve in a child process; its first line of output names the port.
class ServeProcess {
 public:
  ServeProcess(const Scratch& scratch, std::vector<std::string> extra) {
    std::vector<std::string> args = {AC_HOST_PATH, "serve", "--port", "0", "--max-seconds", "60"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    mErrPath = scratch.Path() / "serve-stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, mErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    mOut = out[0];
    const std::optional<std::string> first = ReadLine(kStep);
    if (!first) return;
    mFirstLine = *first;
    std::smatch match;
    if (std::regex_match(mFirstLine, match, std::regex(R"(ac-host serve: listening on http://127\.0\.0\.1:(\d+)/)"))) {
      mPort = static_cast<unsigned short>(std::stoi(match[1]));
    }
  }
  ~ServeProcess() {
    if (mPid > 0 && !mExited) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
    if (mOut >= 0) close(mOut);
  }

  unsigned short Port() const { return mPort; }
  const std::string& FirstLine() const { return mFirstLine; }
  std::string Err() const { return ReadText(mErrPath); }

  // Sends the signal and waits for the exit; the exit status, or -1 for none in time.
  int Stop(int signal, Clock::duration limit = kStep) {
    if (mPid <= 0) return -1;
    kill(mPid, signal);
    return Wait(limit);
  }
  int Wait(Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(mPid, &status, WNOHANG) == mPid) {
        mExited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    return -1;
  }

  // The next line of standard output, within the limit.
  std::optional<std::string> ReadLine(Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      const auto end = mPending.find('\n');
      if (end != std::string::npos) {
        std::string line = mPending.substr(0, end);
        mPending.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || mOut < 0) return std::nullopt;
      pollfd watch{mOut, POLLIN, 0};
      if (poll(&watch, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(mOut, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;
      mPending.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  pid_t mPid = -1;
  int mOut = -1;
  bool mExited = false;
  unsigned short mPort = 0;
  std::string mFirstLine;
  std::string mPending;
  fs::path mErrPath;
};

// Runs the context until `done` holds or the limit passes.
bool RunUntil(asio::io_context& ioc, const std::function<bool()>& done, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    const auto now = Clock::now();
    if (now >= deadline) return false;
    ioc.restart();
    ioc.run_one_for(deadline - now);
  }
  return true;
}

// A page, or any WebSocket client: a read stays pending from connection to
// close, so that waiting for a frame never disturbs the stream.
class Page {
 public:
  Page(unsigned short port, const std::string& path = "/ws", const std::string& origin = "") : mWs(mIoc) {
    bool connected = false;
    beast::error_code result;
    beast::get_lowest_layer(mWs).async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                               [&](beast::error_code ec) {
                                                 result = ec;
                                                 connected = true;
                                               });
    if (!RunUntil(
            mIoc, [&] { return connected; }, kStep) ||
        result)
      return;
    mWs.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
      if (!origin.empty()) request.set(http::field::origin, origin);
    }));
    bool shaken = false;
    mWs.async_handshake(mUpgrade, "127.0.0.1:" + std::to_string(port), path, [&](beast::error_code ec) {
      result = ec;
      shaken = true;
    });
    if (!RunUntil(
            mIoc, [&] { return shaken; }, kStep) ||
        result)
      return;
    mOpen = true;
    mWs.read_message_max(0);
    Read();
  }

  bool Open() const { return mOpen; }
  unsigned UpgradeStatus() const { return mUpgrade.result_int(); }
  bool Closed() const { return mClosed; }
  // The code of the server's close frame, once it has closed.
  unsigned CloseCode() const { return mWs.reason().code; }

  bool Send(const std::string& text, bool binary = false) {
    bool sent = false;
    beast::error_code result;
    mWs.binary(binary);
    mWs.async_write(asio::buffer(text), [&](beast::error_code ec, std::size_t) {
      result = ec;
      sent = true;
    });
    return RunUntil(
               mIoc, [&] { return sent; }, kStep * 3) &&
           !result;
  }
  bool SendFrame(const Json& frame) { return Send(frame.dump()); }
  bool Event(const std::string& name, const std::string& payload) {
    return SendFrame(Json{{"event", name}, {"payload", payload}});
  }
  bool Host(const Json& action) { return SendFrame(Json{{"host", action}}); }

  // The next frame, parsed; null when none comes in time or the page is closed.
  Json Next() {
    if (!RunUntil(
            mIoc, [&] { return !mInbox.empty() || mClosed; }, kStep) ||
        mInbox.empty())
      return Json();
    const Json frame = Json::parse(mInbox.front(), nullptr, false);
    mInbox.pop_front();
    return frame;
  }
  std::string NextText() {
    if (!RunUntil(
            mIoc, [&] { return !mInbox.empty() || mClosed; }, kStep) ||
        mInbox.empty())
      return "";
    std::string text = std::move(mInbox.front());
    mInbox.pop_front();
    return text;
  }

  // Frames up to and including the first that has `key`; the others are kept in
  // `before`. Null when none comes in time.
  Json Until(const std::string& key, std::vector<Json>* before = nullptr) {
    for (;;) {
      Json frame = Next();
      if (frame.is_null()) return frame;
      if (frame.is_object() && frame.contains(key)) return frame;
      if (before) before->push_back(frame);
    }
  }
  // The next event frame named `name` (full name), skipping others into `before`.
  Json UntilEvent(const std::string& name, std::vector<Json>* before = nullptr) {
    for (;;) {
      Json frame = Next();
      if (frame.is_null() || (frame.value("event", "") == name)) return frame;
      if (before) before->push_back(frame);
    }
  }

  // Waits for the server to close the connection.
  bool WaitClosed(Clock::duration limit = kStep) {
    return RunUntil(
        mIoc, [&] { return mClosed; }, limit);
  }

  void Close() {
    if (!mOpen || mClosed) return;
    bool done = false;
    mWs.async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
    RunUntil(
        mIoc, [&] { return done && mClosed; }, kStep);
  }

 private:
  void Read() {
    mWs.async_read(mBuffer, [this](beast::error_code ec, std::size_t) {
      if (ec) {
        mClosed = true;
        return;
      }
      mInbox.push_back(beast::buffers_to_string(mBuffer.data()));
      mBuffer.consume(mBuffer.size());
      Read();
    });
  }

  asio::io_context mIoc;
  websocket::stream<beast::tcp_stream> mWs;
  websocket::response_type mUpgrade;
  beast::flat_buffer mBuffer;
  std::deque<std::string> mInbox;
  bool mOpen = false;
  bool mClosed = false;
};

struct HttpAnswer {
  int status = 0;  // 0: no answer in time
  std::string type;
  std::string body;
};

HttpAnswer Fetch(unsigned short port, const std::string& target, http::verb verb = http::verb::get,
                 const std::string& host = "") {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  HttpAnswer answer;
  bool done = false;
  beast::error_code result;
  stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [&](beast::error_code ec) {
    result = ec;
    done = true;
  });
  if (!RunUntil(
          ioc, [&] { return done; }, kStep) ||
      result)
    return answer;
  http::request<http::empty_body> request{verb, target, 11};
  request.set(http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
  done = false;
  http::async_write(stream, request, [&](beast::error_code ec, std::size_t) {
    result = ec;
    done = true;
  });
  if (!RunUntil(
          ioc, [&] { return done; }, kStep) ||
      result)
    return answer;
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.skip(verb == http::verb::head);
  done = false;
  http::async_read(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
    result = ec;
    done = true;
  });
  if (!RunUntil(
          ioc, [&] { return done; }, kStep) ||
      result)
    return answer;
  const auto& response = parser.get();
  answer.status = response.result_int();
  answer.type = std::string(response[http::field::content_type]);
  answer.body = response.body();
  return answer;
}

// A connection of its own to the server, made by hand: -1 when none could be made.
int ConnectRaw(unsigned short port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What a hand-written client got back for bytes sent over a plain connection:
// at most `maxRead` bytes, within the time limit; `closed` once the server ended it.
struct RawAnswer {
  std::string bytes;
  bool closed = false;
};

RawAnswer RawExchange(unsigned short port, const std::vector<std::string>& parts, const std::string& stopAt = "",
                      std::size_t maxRead = 4096) {
  RawAnswer answer;
  const int fd = ConnectRaw(port);
  if (fd < 0) return answer;
  const auto deadline = Clock::now() + kStep;
  // Reads what comes until `done` holds, the server closes, or the time is up.
  const auto receive = [&](const std::function<bool()>& done) {
    while (!done() && answer.bytes.size() < maxRead && !answer.closed && Clock::now() < deadline) {
      pollfd watch{fd, POLLIN, 0};
      if (poll(&watch, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, maxRead - answer.bytes.size()), 0);
      if (got <= 0) {
        answer.closed = true;
        break;
      }
      answer.bytes.append(buffer, static_cast<std::size_t>(got));
    }
  };
  for (std::size_t part = 0; part < parts.size(); ++part) {
    // A client speaks again only once the server has answered its handshake.
    if (part > 0) receive([&] { return answer.bytes.find("\r\n\r\n") != std::string::npos; });
    const std::string& request = parts[part];
    // The server may answer and close before all is sent: what it said is kept.
    for (std::size_t sent = 0; sent < request.size() && !answer.closed;) {
      const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      pollfd watch{fd, POLLOUT | POLLIN, 0};
      if (Clock::now() >= deadline || poll(&watch, 1, 100) < 0) break;
      if (watch.revents & (POLLIN | POLLHUP | POLLERR)) break;
    }
  }
  receive([&] { return !stopAt.empty() && answer.bytes.find(stopAt) != std::string::npos; });
  close(fd);
  return answer;
}

// A masked client frame: FIN set unless `fin` says otherwise, the opcode, and the
// length written in as few bytes as it takes unless `declared` says otherwise.
std::string ClientFrame(unsigned opcode, const std::string& payload, std::optional<std::uint64_t> declared = {},
                        bool fin = true) {
  std::string frame(1, static_cast<char>((fin ? 0x80 : 0) | opcode));
  const std::uint64_t length = declared.value_or(payload.size());
  if (length < 126 && !declared) {
    frame += static_cast<char>(0x80 | length);
  } else if (length < 65536 && !declared) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(length >> 8);
    frame += static_cast<char>(length & 0xFF);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((length >> shift) & 0xFF);
  }
  const char mask[4] = {0x11, 0x22, 0x33, 0x44};
  frame.append(mask, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  return frame;
}

std::string Upgrade(unsigned short port, const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
}

// A page that sends 1 MB frames as fast as the server takes them and reads
// nothing: the server always has a backlog to play. It stops sending when it goes.
class Flood {
 public:
  explicit Flood(unsigned short port) : mFd(ConnectRaw(port)) {
    if (mFd < 0) return;
    const std::string upgrade = Upgrade(port, "/ws");
    if (send(mFd, upgrade.data(), upgrade.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(upgrade.size())) return;
    std::string head;
    const auto deadline = Clock::now() + kStep;
    while (head.find("\r\n\r\n") == std::string::npos && Clock::now() < deadline) {
      pollfd watch{mFd, POLLIN, 0};
      if (poll(&watch, 1, 100) <= 0) continue;
      char byte;
      if (recv(mFd, &byte, 1, 0) != 1) return;
      head += byte;
    }
    if (head.rfind("HTTP/1.1 101", 0) != 0) return;
    mThread = std::thread([this] {
      const std::string frame =
          ClientFrame(1, R"({"host":{"action":"comment","text":")" + std::string(1 << 20, 'f') + "\"}}");
      std::size_t at = 0;
      while (!mStop) {
        const ssize_t n = send(mFd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
          at += static_cast<std::size_t>(n);
          if (at == frame.size()) {
            at = 0;
            ++mFrames;
          }
          continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        pollfd watch{mFd, POLLOUT, 0};
        poll(&watch, 1, 20);
      }
    });
  }
  ~Flood() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    if (mFd >= 0) close(mFd);
  }

  // Waits until the server has taken `count` frames from the socket, within the limit.
  bool Sent(std::size_t count) {
    const auto deadline = Clock::now() + kStep;
    while (mFrames < count && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(10));
    return mFrames >= count;
  }

 private:
  int mFd;
  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::atomic<std::size_t> mFrames{0};
};

// A panel folder and a work directory of the test's own.
class ServeTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Panel() / "styles");
    std::ofstream(Panel() / "index.html") << "<!doctype html><title>panel</title>";
    std::ofstream(Panel() / "styles" / "panel.css") << "body { margin: 0 }";
    std::ofstream(Panel() / "app.mjs") << "export const ready = true;";
    std::ofstream(Panel() / "logo.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    std::ofstream(Panel() / ".hidden") << "hidden";
    fs::create_directories(Panel() / "empty");
    std::ofstream(mScratch.Path() / "outside.txt") << "outside the panel";
    fs::create_symlink(mScratch.Path() / "outside.txt", Panel() / "escape.txt");
    fs::create_symlink(".hidden", Panel() / "shown.txt");
    fs::create_symlink("styles", Panel() / "looks");
  }

  fs::path Panel() const { return mScratch.Path() / "panel"; }
  fs::path Work() const { return mScratch.Path() / "work"; }
  fs::path Record() const { return mScratch.Path() / "session.jsonl"; }
  fs::path TraceFile() const { return mScratch.Path() / "trace.jsonl"; }

  std::unique_ptr<ServeProcess> Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--panel", Panel().string(), "--workdir", Work().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto server = std::make_unique<ServeProcess>(mScratch, args);
    EXPECT_NE(server->Port(), 0) << "first line: \"" << server->FirstLine() << "\"\n" << server->Err();
    return server;
  }

  Scratch mScratch;
};

// A page's whole round: the start-up handshake, registration, an import that
// the dispatcher answers, an event nobody listens for, the exit handshake asked
// of the page and, with no panel shown, answered by the connector itself; then
// the recorded session replays to the same trace.
TEST_F(ServeTest, PanelSessionRoundTripIsRecordedAndReplaysToTheSameTrace) {
  auto server = Start({"--seed", "7", "--record", Record().string(), "--trace", TraceFile().string()});
  ASSERT_NE(server->Port(), 0);
  Page page(server->Port());
  ASSERT_TRUE(page.Open());

  ASSERT_TRUE(page.Host({{"action", "write-file"}, {"path", "clips/anchor.mxf"}, {"text", "(media essence)"}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "write-file"}}}}));
  const std::string packet = "<x:xmpmeta xmlns:x=\"urn:example:xmp-meta/\"/>";
  ASSERT_TRUE(page.Host({{"action", "write-file"}, {"path", "clips/anchor.xmp"}, {"text", packet}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "write-file"}}}}));

  ASSERT_TRUE(page.Event(kInit, "<request><extensionID>com.example.assetpanel</extensionID></request>"));
  const Json init = page.Next();
  EXPECT_EQ(init.value("event", ""), kInitStatus) << init;
  EXPECT_NE(init.value("payload", "").find("<Id>com.example.assetpanel</Id>"), std::string::npos) << init;

  ASSERT_TRUE(page.Event(kRequest + "RegisterBrowser",
                         "<browserMessage><browserID ID=\"AssetPanel-1\"/>" + Ids("01") + "</browserMessage>"));
  const Json registered = page.Next();
  EXPECT_EQ(registered.value("event", ""), kNotification + "RegisterBrowserStatus") << registered;
  EXPECT_NE(registered.value("payload", "").find("AssetPanel-1"), std::string::npos) << registered;

  ASSERT_TRUE(page.Event(kRequest + "ImportXMP", "<browserMessage><browserID ID=\"AssetPanel-1\"/>" + Ids("02") +
                                                     "<fileList><filePath path=\"clips/anchor.mxf\"/></fileList>"
                                                     "</browserMessage>"));
  const Json imported = page.Next();
  EXPECT_EQ(imported.value("event", ""), kNotification + "ImportXMPStatus") << imported;
  const std::string importedPayload = imported.value("payload", "");
  EXPECT_NE(importedPayload.find("5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C02"), std::string::npos) << importedPayload;
  EXPECT_NE(importedPayload.find(packet), std::string::npos) << importedPayload;

  ASSERT_TRUE(page.Event("com.example.nobody.listens", "<x/>"));
  EXPECT_EQ(page.Next(), Json({{"dropped", "com.example.nobody.listens"}}));

  // With the panel shown, the page is asked, and its answer reaches the dispatcher.
  const Json exitIds = {{"taskID", "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6CFE"},
                        {"msgID", "5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6CFF"}};
  ASSERT_TRUE(page.Host({{"action", "notify"}, {"operation", "NotifyAppExit"}, {"arguments", exitIds}}));
  const Json asked = page.Next();
  EXPECT_EQ(asked.value("event", ""), kNotification + "AppExit") << asked;
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "notify"}}}}));
  ASSERT_TRUE(page.Event(kRequest + "ExitApp",
                         "<browserMessage>" + Ids("FF") + "<allowExit>true</allowExit></browserMessage>"));

  ASSERT_TRUE(page.Host({{"action", "read-file"}, {"path", "clips/anchor.xmp"}}));
  EXPECT_EQ(
      page.Next(),
      Json({{"done", {{"action", "read-file"}, {"path", "clips/anchor.xmp"}, {"exists", true}, {"text", packet}}}}));

  // With none shown, the connector answers in the page's stead: nothing reaches
  // the page but the done.
  ASSERT_TRUE(page.Host({{"action", "setting"}, {"browser", false}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "setting"}}}}));
  ASSERT_TRUE(page.Host({{"action", "notify"}, {"operation", "NotifyAppExit"}, {"arguments", exitIds}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "notify"}}}}));
  page.Close();

  ASSERT_EQ(server->Stop(SIGTERM), 0) << server->Err();
  EXPECT_EQ(server->ReadLine(kStep).value_or(""), "ac-host serve: stopped on a signal");

  const std::string trace = ReadText(TraceFile());
  // Both exit answers reached the dispatcher: the page's, then the connector's own.
  EXPECT_EQ(Occurrences(trace, "\"operation\":\"ExitApp\""), 2u) << trace;
  EXPECT_NE(trace.find("{\"trace\":\"panel-event-dropped\",\"event\":\"com.example.nobody.listens\"}"),
            std::string::npos);

  const HostRun replay = RunHost({"run", "--seed", "7", Record().string()});
  EXPECT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.out, trace) << "record:\n" << ReadText(Record());
}

// Frames that cannot be played are answered with an error, in their turn, and
// the session goes on; none of them leaves a line in the record.
TEST_F(ServeTest, BadFramesAreAnsweredAndTheSessionGoesOn) {
  auto server = Start({"--seed", "3", "--record", Record().string(), "--trace", TraceFile().string()});
  ASSERT_NE(server->Port(), 0);
  Page page(server->Port());
  ASSERT_TRUE(page.Open());
  struct BadFrame {
    std::string label;
    std::string text;
    bool binary;
    std::string says;  // a part of the error text
  };
  const std::vector<BadFrame> frames = {
      {"not JSON", "{\"event\": ", false, "not JSON"},
      {"not an object", "[1, 2]", false, "one JSON object"},
      {"unknown key", R"({"event":"x","payload":"","extra":1})", false, "unknown key \"extra\""},
      {"unknown key of a host frame", R"({"host":{"action":"comment"},"now":true})", false, "unknown key \"now\""},
      {"neither kind", R"({"hello":"there"})", false, "unknown key \"hello\""},
      {"event name not a string", R"({"event":7,"payload":""})", false, "both strings"},
      {"host not an object", R"({"host":"notify"})", false, "action object"},
      {"unknown action", R"({"host":{"action":"explode"}})", false, "action refused: field \"action\""},
      {"field of the wrong type", R"({"host":{"action":"read-file","path":7}})", false, "field \"path\""},
      {"notify unknown operation", R"({"host":{"action":"notify","operation":"NotifyNothing"}})", false,
       "action refused"},
      {"file outside the work directory", R"({"host":{"action":"read-file","path":"../secret"}})", false,
       "outside the work directory"},
      {"absolute file", R"({"host":{"action":"write-file","path":"/tmp/x","text":""}})", false,
       "outside the work directory"},
      {"binary frame", R"({"host":{"action":"comment"}})", true, "binary"},
      {"nested too deep", std::string(100, '[') + std::string(100, ']'), false, "nested deeper"},
      {"a number out of range", "1e400", false, "not JSON"},
      {"a number out of range inside", R"({"host":{"action":"deliver","count":1e400}})", false, "not JSON"},
  };
  for (const BadFrame& frame : frames) {
    SCOPED_TRACE(frame.label);
    ASSERT_TRUE(page.Send(frame.text, frame.binary));
    const Json answer = page.Next();
    ASSERT_TRUE(answer.is_object() && answer.contains("error")) << answer;
    EXPECT_NE(answer["error"].get<std::string>().find(frame.says), std::string::npos) << answer;
  }
  // Still going, and answers keep their order.
  ASSERT_TRUE(page.Host({{"action", "comment"}, {"text", "still here"}}));
  ASSERT_TRUE(page.Send("nonsense"));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "comment"}}}}));
  EXPECT_TRUE(page.Next().contains("error"));
  page.Close();
  ASSERT_EQ(server->Stop(SIGINT), 0) << server->Err();

  const std::string record = ReadText(Record());
  EXPECT_EQ(record.find("explode"), std::string::npos) << record;
  EXPECT_NE(record.find("still here"), std::string::npos) << record;
  const HostRun replay = RunHost({"run", "--seed", "3", Record().string()});
  EXPECT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.out, ReadText(TraceFile()));
}

// With --validate, a request the schema refuses is reported to the page and in the
// trace, with where and why, and then played as without; a valid one is only played.
TEST_F(ServeTest, ValidateReportsRequestsTheSchemaRefusesAndPlaysThem) {
  auto server = Start({"--validate", "--trace", TraceFile().string()});
  ASSERT_NE(server->Port(), 0);
  Page page(server->Port());
  ASSERT_TRUE(page.Open());
  const std::string registerBrowser = kRequest + "RegisterBrowser";
  ASSERT_TRUE(page.Event(registerBrowser, "<browserMessage><browserID ID=\"Panel-1\"/>" + Ids("01") +
                                              "\n<colour>blue</colour></browserMessage>"));
  const Json report = page.Next();
  ASSERT_TRUE(report.is_object() && report.contains("error")) << report;
  EXPECT_EQ(report.value("event", ""), registerBrowser) << report;
  EXPECT_EQ(report.value("line", 0), 2) << report;
  EXPECT_GT(report.value("column", 0), 0) << report;
  EXPECT_NE(report.value("schema", "").find("colour"), std::string::npos) << report;
  EXPECT_NE(report["error"].get<std::string>().find(registerBrowser), std::string::npos) << report;
  // Played all the same: the host's reader skips what it does not know.
  EXPECT_EQ(page.Next().value("event", ""), kNotification + "RegisterBrowserStatus");

  ASSERT_TRUE(
      page.Event(registerBrowser, "<browserMessage><browserID ID=\"Panel-1\"/>" + Ids("02") + "</browserMessage>"));
  EXPECT_EQ(page.Next().value("event", ""), kNotification + "RegisterBrowserStatus");
  ASSERT_TRUE(page.Host({{"action", "comment"}, {"text", "after the requests"}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "comment"}}}}));
  page.Close();
  ASSERT_EQ(server->Stop(SIGTERM), 0) << server->Err();

  const std::string trace = ReadText(TraceFile());
  EXPECT_EQ(Occurrences(trace, "\"trace\":\"schema-invalid\""), 1u) << trace;
  EXPECT_NE(trace.find("\"event\":\"" + registerBrowser + "\",\"line\":2"), std::string::npos) << trace;
}

// A frame over the documented limit is skipped as it arrives, and answered.
TEST_F(ServeTest, FrameOverTheSizeLimitIsRefusedAndTheSessionGoesOn) {
  auto server = Start();
  ASSERT_NE(server->Port(), 0);
  Page page(server->Port());
  ASSERT_TRUE(page.Open());
  const std::size_t limit = std::size_t{128} << 20;
  std::string big = R"({"event":"x","payload":")";
  big.resize(limit + 1 - 2, 'a');
  big += "\"}";
  ASSERT_EQ(big.size(), limit + 1);
  ASSERT_TRUE(page.Send(big));
  const Json answer = page.Next();
  ASSERT_TRUE(answer.contains("error")) << answer;
  EXPECT_NE(answer["error"].get<std::string>().find("over the limit"), std::string::npos) << answer;
  ASSERT_TRUE(page.Host({{"action", "comment"}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "comment"}}}}));
  page.Close();
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

// A second page takes over: the first is told and closed; events and answers go
// to the second; the panel stays shown throughout.
TEST_F(ServeTest, SecondPageTakesOverFromTheFirst) {
  auto server = Start({"--seed", "5", "--record", Record().string(), "--trace", TraceFile().string()});
  ASSERT_NE(server->Port(), 0);
  Page first(server->Port());
  ASSERT_TRUE(first.Open());
  ASSERT_TRUE(first.Host({{"action", "comment"}, {"text", "first"}}));
  EXPECT_EQ(first.Next(), Json({{"done", {{"action", "comment"}}}}));

  Page second(server->Port());
  ASSERT_TRUE(second.Open());
  EXPECT_EQ(first.Next(), Json({{"closing", "another page took over"}}));
  EXPECT_TRUE(first.WaitClosed());

  ASSERT_TRUE(second.Event(kInit, "<request><extensionID>second</extensionID></request>"));
  const Json init = second.Next();
  EXPECT_EQ(init.value("event", ""), kInitStatus) << init;
  ASSERT_TRUE(second.Host(
      {{"action", "notify"}, {"operation", "NotifyAppExit"}, {"arguments", {{"taskID", kTask}, {"msgID", kTask}}}}));
  EXPECT_EQ(second.Next().value("event", ""), kNotification + "AppExit") << "the panel is still shown";
  EXPECT_EQ(second.Next(), Json({{"done", {{"action", "notify"}}}}));

  // When serve stops, the page is told so before the close.
  ASSERT_EQ(server->Stop(SIGTERM), 0) << server->Err();
  EXPECT_EQ(second.Next(), Json({{"closing", "the host is stopping"}}));
  EXPECT_TRUE(second.WaitClosed());

  const std::string record = ReadText(Record());
  EXPECT_EQ(Occurrences(record, "\"browser\":true"), 1u) << "a page taking over finds the panel shown:\n" << record;
  const HostRun replay = RunHost({"run", "--seed", "5", Record().string()});
  EXPECT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.out, ReadText(TraceFile()));
}

// A page leaving means no panel is shown: the record says so, in its place.
TEST_F(ServeTest, PageLeavingHidesThePanel) {
  auto server = Start({"--record", Record().string()});
  ASSERT_NE(server->Port(), 0);
  {
    Page page(server->Port());
    ASSERT_TRUE(page.Open());
    ASSERT_TRUE(page.Host({{"action", "comment"}, {"text", "leaving"}}));
    EXPECT_EQ(page.Next(), Json({{"done", {{"action", "comment"}}}}));
    page.Close();
  }
  Page next(server->Port());
  ASSERT_TRUE(next.Open());
  ASSERT_TRUE(next.Host({{"action", "comment"}, {"text", "back"}}));
  EXPECT_EQ(next.Next(), Json({{"done", {{"action", "comment"}}}}));
  next.Close();
  ASSERT_EQ(server->Stop(SIGTERM), 0) << server->Err();
  // The start-up line, the page, its comment, its leaving, the next page...
  std::vector<std::string> settings;
  std::istringstream lines(ReadText(Record()));
  for (std::string line; std::getline(lines, line);) {
    const Json action = Json::parse(line);
    const std::string text = action.value("text", "");
    if (action["action"] == "setting" && action.contains("browser")) {
      settings.push_back(action["browser"].dump());
    } else if (action["action"] == "comment" && (text == "leaving" || text == "back")) {
      settings.push_back(text);
    }
  }
  EXPECT_EQ(settings, (std::vector<std::string>{"false", "true", "leaving", "false", "true", "back", "false"}));
}

TEST_F(ServeTest, EchoEndpointSendsEachFrameBack) {
  auto server = Start();
  ASSERT_NE(server->Port(), 0);
  Page echo(server->Port(), "/echo");
  ASSERT_TRUE(echo.Open());
  for (const std::string text : {"{\"event\":\"x\"}", "plain text, not JSON", ""}) {
    ASSERT_TRUE(echo.Send(text));
    EXPECT_EQ(echo.NextText(), text);
  }
  // An echo is no page: a page connecting does not close it.
  Page page(server->Port());
  ASSERT_TRUE(page.Open());
  ASSERT_TRUE(echo.Send("again"));
  EXPECT_EQ(echo.NextText(), "again");
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

TEST_F(ServeTest, HttpServesFilesOfThePanelOnly) {
  auto server = Start();
  ASSERT_NE(server->Port(), 0);
  const unsigned short port = server->Port();
  struct Case {
    std::string target;
    http::verb verb;
    int status;
    std::string type;  // checked when not empty
    std::string body;  // checked when the status is 200
  };
  const std::vector<Case> cases = {
      {"/", http::verb::get, 200, "text/html; charset=utf-8", "<!doctype html><title>panel</title>"},
      {"/index.html?v=2", http::verb::get, 200, "text/html; charset=utf-8", "<!doctype html><title>panel</title>"},
      {"/styles/panel.css", http::verb::get, 200, "text/css; charset=utf-8", "body { margin: 0 }"},
      {"/app.mjs", http::verb::get, 200, "text/javascript; charset=utf-8", "export const ready = true;"},
      {"/logo%2Esvg", http::verb::get, 200, "image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
      {"/app.mjs", http::verb::head, 200, "text/javascript; charset=utf-8", ""},
      {"/missing.html", http::verb::get, 404, "", ""},
      {"/empty/", http::verb::get, 404, "", ""},  // no listing of a folder
      {"/.hidden", http::verb::get, 404, "", ""},
      {"/escape.txt", http::verb::get, 404, "", ""},  // a link out of the folder
      {"/shown.txt", http::verb::get, 404, "", ""},   // a link to a hidden file
      {"/looks/panel.css", http::verb::get, 200, "text/css; charset=utf-8", "body { margin: 0 }"},
      {"/../outside.txt", http::verb::get, 403, "", ""},
      {"/styles/../../outside.txt", http::verb::get, 403, "", ""},
      {"/%2e%2e/outside.txt", http::verb::get, 403, "", ""},
      {"/index.html%00", http::verb::get, 400, "", ""},
      {"/", http::verb::post, 405, "", ""},
      // The icon a browser asks for by itself: empty, without an error, where the panel has none.
      {"/favicon.ico", http::verb::get, 204, "", ""},
      {"/favicon.ico", http::verb::head, 204, "", ""},
      {"/styles/favicon.ico", http::verb::get, 404, "", ""},
      {"/panel-kit/favicon.ico", http::verb::get, 404, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(http::to_string(c.verb)) + " " + c.target);
    const HttpAnswer answer = Fetch(port, c.target, c.verb);
    EXPECT_EQ(answer.status, c.status);
    if (!c.type.empty()) {
      EXPECT_EQ(answer.type, c.type);
    }
    if (c.status == 200) {
      EXPECT_EQ(answer.body, c.body);
    }
    EXPECT_EQ(answer.body.find("outside the panel"), std::string::npos);
  }
  // A panel's own icon is its own.
  std::ofstream(Panel() / "favicon.ico") << "(icon)";
  const HttpAnswer icon = Fetch(port, "/favicon.ico");
  EXPECT_EQ(icon.status, 200);
  EXPECT_EQ(icon.type, "image/x-icon");
  EXPECT_EQ(icon.body, "(icon)");
  EXPECT_EQ(Fetch(port, "/", http::verb::get, "attacker.example:" + std::to_string(port)).status, 403);
  EXPECT_EQ(Fetch(port, "/", http::verb::get, "localhost:" + std::to_string(port)).status, 200);
  // Pages of other origins cannot drive the plug-in.
  Page foreign(port, "/ws", "http://attacker.example");
  EXPECT_FALSE(foreign.Open());
  EXPECT_EQ(foreign.UpgradeStatus(), 403u);
  Page own(port, "/ws", "http://127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(own.Open());
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

// Hand-written clients that break the rules of HTTP or WebSocket: each is refused
// or answered, the server holds, and the next client is served.
TEST_F(ServeTest, HostileClientsAreRefusedAndTheServerHolds) {
  auto server = Start();
  ASSERT_NE(server->Port(), 0);
  const unsigned short port = server->Port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  struct Attack {
    std::string label;
    std::vector<std::string> bytes;  // each part sent once the server has answered the one before
    std::string stopAt;              // read until this shows, else until the server closes
    std::string says;                // in what came back
    std::string never;               // never in what came back
    bool closes;
  };
  const std::string closeFrame5000 = std::string("\x88\x02\x13\x88", 4);
  const std::string comment = R"({"host":{"action":"comment"}})";
  std::string byteByByte;
  for (std::size_t i = 0; i < comment.size(); ++i) {
    byteByByte += ClientFrame(i == 0 ? 1 : 0, comment.substr(i, 1), {}, i + 1 == comment.size());
  }
  std::string pings;
  for (int i = 0; i < 1000; ++i) pings += ClientFrame(9, "");
  // Longer than one read of the server, so that its text is sized from the frame's
  // declared length before the rest arrives.
  const std::string longComment = R"({"host":{"action":"comment","text":")" + std::string(200000, 'c') + "\"}}";
  const std::vector<Attack> attacks = {
      {"a chunked request whose trailer is 70 KB",
       {"POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\nX-Pad: " + std::string(70000, 'a') +
        "\r\n\r\n"},
       "",
       "HTTP/1.1 413",
       "",
       true},
      {"a chunk extension of 8 MB",
       {"GET / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n1;" + std::string(std::size_t{8} << 20, 'e')},
       "",
       "HTTP/1.1 413",
       "",
       true},
      {"a request with a body",
       {"GET / HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello"},
       "",
       "HTTP/1.1 413",
       "",
       true},
      {"headers over 16 KiB",
       {"GET / HTTP/1.1\r\n" + host + "X-Pad: " + std::string(17000, 'h') + "\r\n\r\n"},
       "",
       "HTTP/1.1 431",
       "",
       true},
      {"a number out of range", {Upgrade(port, "/ws"), ClientFrame(1, "1e400")}, "not JSON", "\"error\"", "", false},
      {"a close code of 5000",
       {Upgrade(port, "/echo"), ClientFrame(8, "\x13\x88")},
       "",
       "HTTP/1.1 101",
       closeFrame5000,
       true},
      {"a 64-bit length with the top bit set",
       {Upgrade(port, "/echo"), ClientFrame(2, "", std::uint64_t{0x8000000000000001})},
       "",
       "HTTP/1.1 101",
       "",
       true},
      {"a frame in fragments of one byte each",
       {Upgrade(port, "/ws"), byteByByte},
       "\"done\"",
       "{\"done\":{\"action\":\"comment\"}}",
       "",
       false},
      {"a frame longer than one read",
       {Upgrade(port, "/ws"), ClientFrame(1, longComment)},
       "\"done\"",
       "{\"done\":{\"action\":\"comment\"}}",
       "",
       false},
      {"a long fragment, then an empty final one",
       {Upgrade(port, "/ws"), ClientFrame(1, longComment, {}, false) + ClientFrame(0, "")},
       "\"done\"",
       "{\"done\":{\"action\":\"comment\"}}",
       "",
       false},
      {"a thousand pings before a frame",
       {Upgrade(port, "/ws"), pings + ClientFrame(1, comment)},
       "\"done\"",
       "{\"done\":{\"action\":\"comment\"}}",
       "",
       false},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.label);
    const RawAnswer answer = RawExchange(port, attack.bytes, attack.stopAt);
    const std::string shown = answer.bytes.substr(0, 300);
    EXPECT_NE(answer.bytes.find(attack.says), std::string::npos) << shown;
    if (!attack.never.empty()) {
      EXPECT_EQ(answer.bytes.find(attack.never), std::string::npos) << shown;
    }
    if (attack.closes) {
      EXPECT_TRUE(answer.closed) << shown;
    }
    EXPECT_EQ(Fetch(port, "/").status, 200) << "the server no longer answers";
  }
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

// Connections that take every slot and do nothing (idle HTTP, quiet echo sockets)
// make room for a page, and once it shows the panel none of them can close it.
TEST_F(ServeTest, IdleConnectionsDoNotLockThePageOut) {
  auto server = Start();
  ASSERT_NE(server->Port(), 0);
  const unsigned short port = server->Port();
  std::vector<int> idle;
  const auto occupy = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (const int fd = ConnectRaw(port); fd >= 0) idle.push_back(fd);
    }
  };
  std::vector<std::unique_ptr<Page>> echoes;
  for (int i = 0; i < 8; ++i) echoes.push_back(std::make_unique<Page>(port, "/echo"));
  occupy(80);
  Page page(port);
  ASSERT_TRUE(page.Open()) << "a page finds room among 88 idle connections";
  ASSERT_TRUE(page.Host({{"action", "comment"}, {"text", "in"}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "comment"}}}}));
  occupy(80);
  for (int i = 0; i < 8; ++i) echoes.push_back(std::make_unique<Page>(port, "/echo"));
  ASSERT_TRUE(page.Host({{"action", "comment"}, {"text", "still in"}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "comment"}}}})) << "the page kept its slot";
  EXPECT_FALSE(page.Closed());
  for (const int fd : idle) close(fd);
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

// The console exists only when asked for: without --console its page, its
// catalogue and its socket are not there.
TEST_F(ServeTest, ConsoleIsThereOnlyWithItsOption) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "--console" : "no --console");
    auto server = on ? Start({"--console"}) : Start();
    ASSERT_NE(server->Port(), 0);
    const unsigned short port = server->Port();
    const HttpAnswer page = Fetch(port, "/.console/");
    const HttpAnswer catalogue = Fetch(port, "/.console/describe.json");
    Page console(port, "/.console/ws");
    if (on) {
      EXPECT_EQ(page.status, 200);
      EXPECT_EQ(page.type, "text/html; charset=utf-8");
      EXPECT_EQ(catalogue.status, 200);
      EXPECT_EQ(catalogue.type, "application/json");
      // The console's catalogue is cut from the description every tool reads, not a list of its own.
      EXPECT_EQ(AC::tools::Json::parse(catalogue.body, nullptr, false), AC::tools::ConsoleCatalogue());
      EXPECT_TRUE(console.Open());
      EXPECT_EQ(console.Next(), Json({{"page", nullptr}}));
    } else {
      EXPECT_NE(page.status, 200);
      EXPECT_NE(catalogue.status, 200);
      EXPECT_FALSE(console.Open());
      EXPECT_EQ(console.UpgradeStatus(), 404u);
    }
    // The panel's own files are where they were either way.
    EXPECT_EQ(Fetch(port, "/").status, 200);
    EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
  }
}

// The console answers to the same loopback rules as the page: another site's
// page, or a request under another host name, does not reach it.
TEST_F(ServeTest, ConsoleRefusesOtherOriginsAndHostNames) {
  auto server = Start({"--console"});
  ASSERT_NE(server->Port(), 0);
  const unsigned short port = server->Port();
  const std::string self = "http://127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string origin;
    unsigned status;
  };
  for (const Case& c : std::vector<Case>{{"http://attacker.example", 403},
                                         {"http://127.0.0.1:1", 403},
                                         {"null", 403},
                                         {self, 101},
                                         {"http://localhost:" + std::to_string(port), 101}}) {
    SCOPED_TRACE(c.origin);
    Page console(port, "/.console/ws", c.origin);
    EXPECT_EQ(console.Open(), c.status == 101);
    EXPECT_EQ(console.UpgradeStatus(), c.status);
  }
  for (const std::string target : {"/.console/", "/.console/describe.json", "/.console/console.js"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Fetch(port, target, http::verb::get, "attacker.example:" + std::to_string(port)).status, 403);
    EXPECT_EQ(Fetch(port, target).status, 200);
  }
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

// The console sees every frame between the host and the page, both ways, and plays
// host actions of its own; a notification it has the host send reaches the page.
TEST_F(ServeTest, ConsoleSeesBothWaysAndFiresNotifications) {
  auto server = Start({"--console", "--record", Record().string()});
  ASSERT_NE(server->Port(), 0);
  Page console(server->Port(), "/.console/ws");
  ASSERT_TRUE(console.Open());
  EXPECT_EQ(console.Next(), Json({{"page", nullptr}}));
  Page page(server->Port());
  ASSERT_TRUE(page.Open());
  const Json shown = console.Next();
  ASSERT_TRUE(shown.contains("page") && shown["page"].is_number()) << shown;
  const Json pageId = shown["page"];

  const std::string init = "<request><extensionID>console</extensionID></request>";
  ASSERT_TRUE(page.Event(kInit, init));
  const Json status = page.UntilEvent(kInitStatus);
  ASSERT_FALSE(status.is_null());
  EXPECT_EQ(
      console.Next(),
      Json(
          {{"copy",
            {{"way", "from-page"}, {"page", pageId}, {"frame", Json({{"event", kInit}, {"payload", init}}).dump()}}}}));
  const Json copied = console.Next();
  EXPECT_EQ(copied["copy"]["way"], "to-page") << copied;
  EXPECT_EQ(Json::parse(copied["copy"]["frame"].get<std::string>()), status);

  // A notification fired from the console: the page gets it, the console its copy and the answer.
  ASSERT_TRUE(console.Host(
      {{"action", "notify"}, {"operation", "NotifyAppExit"}, {"arguments", {{"taskID", kTask}, {"msgID", kTask}}}}));
  const Json asked = page.Next();
  EXPECT_EQ(asked.value("event", ""), kNotification + "AppExit") << asked;
  const Json copy = console.Next();
  EXPECT_EQ(copy["copy"]["way"], "to-page") << copy;
  EXPECT_EQ(Json::parse(copy["copy"]["frame"].get<std::string>()), asked);
  EXPECT_EQ(console.Next(), Json({{"done", {{"action", "notify"}}}}));
  EXPECT_TRUE(page.Host({{"action", "comment"}, {"text", "the page's own answer stays the page's"}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "comment"}}}}));

  // The console speaks for the host only; a bad frame is answered and the console goes on.
  for (const std::string bad : {R"({"event": "x", "payload": ""})", "not JSON", R"({"host": 1})"}) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(console.Send(bad));
    const Json answer = console.Until("error");
    EXPECT_TRUE(answer.contains("error")) << answer;
  }
  ASSERT_TRUE(console.Host({{"action", "comment"}, {"text", "from the console"}}));
  EXPECT_EQ(console.Until("done"), Json({{"done", {{"action", "comment"}}}}));

  // The page leaving is news to the console; the console leaving is nothing to the page.
  console.Close();
  ASSERT_TRUE(page.Host({{"action", "comment"}, {"text", "still here"}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "comment"}}}}));
  ASSERT_EQ(server->Stop(SIGTERM), 0) << server->Err();
  // The console's actions are part of the session, and replay with it.
  EXPECT_NE(ReadText(Record()).find("from the console"), std::string::npos);
  const HostRun replay = RunHost({"run", Record().string()});
  EXPECT_EQ(replay.status, 0) << replay.err;
}

// A console that does not read misses copies, and is told how many; the page it
// watches is neither held up nor closed, and a large frame's copy is its beginning.
TEST_F(ServeTest, ConsoleThatFallsBehindNeverHoldsUpThePage) {
  auto server = Start({"--console"});
  ASSERT_NE(server->Port(), 0);
  Page console(server->Port(), "/.console/ws");
  ASSERT_TRUE(console.Open());
  EXPECT_EQ(console.Next(), Json({{"page", nullptr}}));
  Page page(server->Port());
  ASSERT_TRUE(page.Open());
  // Far more copies than the console's budget and the socket's buffers take, while
  // the console reads nothing.
  const std::string payload(300 * 1024, 'p');
  constexpr int kFrames = 120;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(page.Event("com.example.nobody.listens", payload)) << i;
    ASSERT_EQ(page.Next(), Json({{"dropped", "com.example.nobody.listens"}})) << i;
  }
  ASSERT_TRUE(page.Host({{"action", "comment"}, {"text", "still answered"}}));
  EXPECT_EQ(page.Next(), Json({{"done", {{"action", "comment"}}}}));

  // Now the console reads; the page keeps sending small frames until the gap is reported.
  std::size_t skipped = 0;
  std::size_t large = 0;
  for (int i = 0; i < 4 * kFrames && skipped == 0; ++i) {
    if (i % 8 == 0) {
      ASSERT_TRUE(page.Event("com.example.ping", ""));
      ASSERT_FALSE(page.Until("dropped").is_null());
    }
    const Json frame = console.Next();
    ASSERT_FALSE(frame.is_null()) << "the console got nothing more after " << i << " frames";
    if (frame.contains("skipped")) skipped = frame["skipped"].get<std::size_t>();
    if (frame.contains("copy") && frame["copy"].contains("bytes")) {
      ++large;
      EXPECT_GT(frame["copy"]["bytes"].get<std::size_t>(), payload.size());
      EXPECT_LT(frame["copy"]["frame"].get<std::string>().size(), payload.size());
    }
  }
  EXPECT_GT(skipped, 0u);
  EXPECT_LT(skipped, static_cast<std::size_t>(2 * kFrames + 2));
  EXPECT_GT(large, 0u);
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

TEST_F(ServeTest, StopsByItselfAtTheTimeLimit) {
  auto server = Start({"--max-seconds", "1"});
  ASSERT_NE(server->Port(), 0);
  EXPECT_EQ(server->Wait(kStep), 0) << server->Err();
  EXPECT_EQ(server->ReadLine(kStep).value_or(""), "ac-host serve: stopped on the time limit");
}

// A page that floods 1 MB frames keeps the server busy, yet the server stops
// within a second of SIGTERM and of its time limit: the backlog waits in the
// page's socket, not in front of the stop. Each stop is measured beside the same
// stop of an idle server, so that a slow build or a loaded machine does not count.
TEST_F(ServeTest, StopsWithinASecondUnderABacklog) {
  using Seconds = std::chrono::duration<double>;
  const auto signalStop = [&](bool flooded) -> std::optional<Seconds> {
    auto server = Start();
    if (server->Port() == 0) return std::nullopt;
    std::optional<Flood> flood;
    if (flooded) {
      flood.emplace(server->Port());
      EXPECT_TRUE(flood->Sent(16)) << "the server takes the page's frames";
    }
    const auto signalled = Clock::now();
    const int status = server->Stop(SIGTERM);
    const Seconds took = Clock::now() - signalled;
    EXPECT_EQ(status, 0) << server->Err();
    EXPECT_EQ(server->ReadLine(kStep).value_or(""), "ac-host serve: stopped on a signal");
    return took;
  };
  const auto timeLimitStop = [&](bool flooded) -> std::optional<Seconds> {
    auto server = Start({"--max-seconds", "2"});
    if (server->Port() == 0) return std::nullopt;
    const auto started = Clock::now();
    std::optional<Flood> flood;
    if (flooded) flood.emplace(server->Port());
    const int status = server->Wait(kStep);
    const Seconds took = Clock::now() - started;
    EXPECT_EQ(status, 0) << server->Err();
    EXPECT_EQ(server->ReadLine(kStep).value_or(""), "ac-host serve: stopped on the time limit");
    return took;
  };
  struct Case {
    const char* label;
    std::function<std::optional<Seconds>(bool)> stop;
  };
  for (const Case& c : {Case{"SIGTERM", signalStop}, Case{"--max-seconds 2", timeLimitStop}}) {
    SCOPED_TRACE(c.label);
    const std::optional<Seconds> idle = c.stop(false);
    const std::optional<Seconds> flooded = c.stop(true);
    ASSERT_TRUE(idle && flooded);
    EXPECT_LT(flooded->count(), idle->count() + 1.0)
        << "idle: " << idle->count() << " s, under a backlog: " << flooded->count() << " s";
  }
}

// A page whose answer would pass what one socket may hold unsent (256 MiB; a file
// of control characters is six times its size as JSON text) is closed with 1008,
// and the frame it sent after that one is not played; the next page is served.
TEST_F(ServeTest, PagePastItsUnsentLimitIsClosedAndPlaysNothingMore) {
  fs::create_directories(Work());
  std::ofstream(Work() / "controls.bin", std::ios::binary) << std::string(std::size_t{43} << 20, '\x01');
  auto server = Start({"--record", Record().string()});
  ASSERT_NE(server->Port(), 0);
  Page page(server->Port());
  ASSERT_TRUE(page.Open());
  ASSERT_TRUE(page.Host({{"action", "read-file"}, {"path", "controls.bin"}}));
  ASSERT_TRUE(page.Host({{"action", "write-file"}, {"path", "after.txt"}, {"text", "played"}}));
  // Hundreds of megabytes are read and written before the answer is refused: time
  // enough for a sanitizer build.
  ASSERT_TRUE(page.WaitClosed(kStep * 9));
  EXPECT_EQ(page.NextText(), "") << "no answer before the close";
  EXPECT_EQ(page.CloseCode(), 1008u);
  EXPECT_FALSE(fs::exists(Work() / "after.txt"));

  Page next(server->Port());
  ASSERT_TRUE(next.Open());
  ASSERT_TRUE(next.Host({{"action", "comment"}}));
  EXPECT_EQ(next.Next(), Json({{"done", {{"action", "comment"}}}}));
  next.Close();
  ASSERT_EQ(server->Stop(SIGTERM), 0) << server->Err();
  const std::string record = ReadText(Record());
  EXPECT_NE(record.find("controls.bin"), std::string::npos);
  EXPECT_EQ(record.find("after.txt"), std::string::npos) << record;
}

// Pages that take over from one another in a loop: each one before is told and
// closed, the last is served, and so is an HTTP client beside them.
TEST_F(ServeTest, PagesTakingOverInALoop) {
  auto server = Start();
  ASSERT_NE(server->Port(), 0);
  std::unique_ptr<Page> current;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    auto next = std::make_unique<Page>(server->Port());
    ASSERT_TRUE(next->Open());
    if (current) {
      EXPECT_EQ(current->Next(), Json({{"closing", "another page took over"}}));
      EXPECT_TRUE(current->WaitClosed());
    }
    current = std::move(next);
  }
  ASSERT_TRUE(current->Host({{"action", "comment"}}));
  EXPECT_EQ(current->Next(), Json({{"done", {{"action", "comment"}}}}));
  EXPECT_EQ(Fetch(server->Port(), "/").status, 200);
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

// A client that trickles its request's header a byte at a time is closed when
// the time for a header is up, and others are served meanwhile.
TEST_F(ServeTest, SlowHeaderIsClosedWhenItsTimeIsUp) {
  auto server = Start();
  ASSERT_NE(server->Port(), 0);
  const int fd = ConnectRaw(server->Port());
  ASSERT_GE(fd, 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->Port()) + "\r\nX-Slow: ";
  const auto started = Clock::now();
  bool closed = false;
  for (std::size_t i = 0; !closed && Clock::now() - started < seconds(30); ++i) {
    const char byte = i < request.size() ? request[i] : 'z';
    if (send(fd, &byte, 1, MSG_NOSIGNAL) != 1) closed = true;
    pollfd watch{fd, POLLIN, 0};
    if (poll(&watch, 1, 250) > 0) {
      char buffer[512];
      closed = recv(fd, buffer, sizeof buffer, 0) <= 0;
    }
    if (i == 4) {
      EXPECT_EQ(Fetch(server->Port(), "/").status, 200) << "another client is served meanwhile";
    }
  }
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
  close(fd);
  EXPECT_TRUE(closed);
  EXPECT_GE(took, seconds(9)) << "closed before its time was up";
  EXPECT_LT(took, seconds(20));
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Err();
}

TEST(AcHostServe, CommandLineErrorsExitWithStatus2) {
  const Scratch scratch;
  const std::string panel = scratch.Path().string();
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"serve", "--panel", (scratch.Path() / "missing").string()}, "no panel folder"},
      {{"serve", "--panel", panel, "--port", "70000"}, "--port"},
      {{"serve", "--panel", panel, "--port", "x"}, "--port"},
      {{"serve", "--panel", panel, "--max-seconds", "0"}, "--max-seconds"},
      {{"serve", "--panel", panel, "--seed", "seven"}, "--seed"},
      {{"serve", "--panel", panel, "--loud", "yes"}, "--loud"},
      {{"serve", "--panel"}, "--panel"},
      {{"serve", "--panel", panel, "--record", (scratch.Path() / "no" / "such" / "dir.jsonl").string()}, "record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const HostRun run = RunHost(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
