// The reference host's file actions and its dispatcher on a work directory with
// real links: files are read and written only inside it, and a write that the
// system stops part-way is answered to the panel as an error that names the cause.
#include <gtest/gtest.h>

#include "HostRunSupport.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fakes/FolderSnapshot.h"

namespace {

namespace fs = std::filesystem;

// A work directory "work" with links, and beside it "outside".
struct Layout {
  // Builds "work/clips/a.xmp" and "outside/secret.txt", then the links. Each link's target is
  // resolved from the folder that holds the link, so "clips/out.xmp" with
  // "../../outside/secret.txt" leads from work/clips up to top/outside/secret.txt.
  explicit Layout(const fs::path& top) : work(top / "work"), outside(top / "outside") {
    fs::create_directories(work / "clips");
    fs::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "outside the work directory";
    std::ofstream(work / "clips/a.xmp") << "<x:xmpmeta/>";
    for (const auto& [link, target] : std::vector<std::pair<std::string, std::string>>{
             {"clips/out.xmp", "../../outside/secret.txt"},
             {"clips/inside.xmp", "a.xmp"},
             {"linked-out", "../outside"},
             {"linked-in", "clips"},
             {"clips/dangling.xmp", "../../outside/created.xmp"},
         }) {
      // "clips/dangling.xmp" names "outside/created.xmp", which is never created, so only a write
      // that followed it would make a file outside; "linked-out" points at the whole outside
      // folder.
      fs::create_symlink(target, work / link);
    }
  }
  fs::path work, outside;
};

// One case: a single scenario line and what ac-host run must do with it.
struct FileAction {
  const char* label;
  std::string action;  // one line of a scenario
  int status;          // of ac-host run
  std::string says;    // a part of the trace (status 0) or of the message (status 2)
};

// gtest prints a failing parameter through this, so the case shows by its label instead of as raw
// bytes.
void PrintTo(const FileAction& c, std::ostream* out) { *out << c.label; }

class HostFileAction : public testing::TestWithParam<FileAction> {};

// Whether the host answers or refuses, the snapshot of "outside" taken before the run must equal
// the one after, so no case may touch it.
TEST_P(HostFileAction, StaysInsideTheWorkDirectory) {
  const FileAction& c = GetParam();
  const Scratch scratch;
  const Layout layout(scratch.Path());
  const fs::path scenario = scratch.Write("files.jsonl", c.action + "\n");
  const auto outsideBefore = fakes::FolderSnapshot(layout.outside);
  const HostRun run = RunHost({"run", "--seed", "1", "--workdir", layout.work.string(), scenario.string()});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.says), std::string::npos) << run.out << run.err;
  EXPECT_EQ(fakes::FolderSnapshot(layout.outside), outsideBefore);
}

// The labels become the test names through the generator below, so each must be distinct and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Actions, HostFileAction,
    testing::Values(
        FileAction{"ReadOfAFile", R"({"action":"read-file","path":"clips/a.xmp"})", 0, R"("text":"<x:xmpmeta/>")"},
        FileAction{"ReadThroughALinkInside", R"({"action":"read-file","path":"linked-in/inside.xmp"})", 0,
                   R"("text":"<x:xmpmeta/>")"},
        FileAction{"ReadOfAMissingFile", R"({"action":"read-file","path":"clips/none.xmp"})", 0, R"("exists":false)"},
        FileAction{"ReadThroughALinkOut", R"({"action":"read-file","path":"clips/out.xmp"})", 2, "outside"},
        FileAction{"ReadThroughAFolderLinkedOut", R"({"action":"read-file","path":"linked-out/secret.txt"})", 2,
                   "outside"},
        FileAction{"ReadWithDotDot", R"({"action":"read-file","path":"../outside/secret.txt"})", 2, "outside"},
        FileAction{
            "PayloadThroughALinkOut",
            R"({"action":"panel-event","name":"com.norvik.browser.event.ImportXMP","payloadFile":"clips/out.xmp"})", 2,
            "outside"},
        FileAction{"WriteOfANewFile", R"({"action":"write-file","path":"clips/new/b.xmp","text":"b"})", 0,
                   R"("action":"write-file")"},
        FileAction{"WriteThroughALinkOut", R"({"action":"write-file","path":"clips/out.xmp","text":"x"})", 2,
                   "symbolic link"},
        FileAction{"WriteThroughADanglingLinkOut", R"({"action":"write-file","path":"clips/dangling.xmp","text":"x"})",
                   2, "symbolic link"},
        FileAction{"WriteThroughAFolderLinkedOut", R"({"action":"write-file","path":"linked-out/new.txt","text":"x"})",
                   2, "symbolic link"},
        FileAction{"WriteAtAnAbsolutePathOutside", R"({"action":"write-file","path":"/proc/self/x","text":"x"})", 2,
                   "outside"}),
    [](const testing::TestParamInfo<FileAction>& info) { return std::string(info.param.label); });

// Runs ac-host with a file size limit, the limit's signal ignored so that a write
// past it fails instead of ending the process; returns the trace.
std::string RunWithFileSizeLimit(const std::vector<std::string>& arguments, rlim_t bytes, int& status) {
  // Only stdout goes through the pipe; stderr is inherited from the test process. If the pipe
  // cannot be made, the result is empty and status is left as the caller set it.
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe[1], STDOUT_FILENO);
    ::close(pipe[0]);
    ::close(pipe[1]);
    ::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is kept as read and only the soft limit is lowered, since a process may not
    // raise its hard limit.
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The strings in arguments live until execv replaces the child, so their c_str pointers stay
    // valid for it.
    std::vector<char*> argv{const_cast<char*>(AC_HOST_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(AC_HOST_PATH, argv.data());
    ::_exit(127);
  }
  ::close(pipe[1]);
  // The parent closed its copy of the write end just before this. Without that, read would never
  // return 0, because a write end would stay open after the child exits.
  std::string out;
  char chunk[1 << 14];
  for (ssize_t got; (got = ::read(pipe[0], chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<std::size_t>(got));
  ::close(pipe[0]);
  ::waitpid(child, &status, 0);
  return out;
}

// The child may write at most 256 * 1024 = 262144 bytes to any file, and the packet is over a
// megabyte, so writing it must fail with EFBIG.
TEST(HostFiles, PanelWriteStoppedByTheSystemIsAnErrorThatNamesTheCause) {
  const Scratch scratch;
  const Layout layout(scratch.Path());
  const std::string packet = "<x:xmpmeta>" + std::string(1 << 20, 'x') + "</x:xmpmeta>";
  const std::string scenario =
      R"({"action":"setting","mediaCollection":false,"browser":true}
{"action":"initialize"}
{"action":"extension-manager","message":"AddConduitListenerEvent"}
{"action":"deliver"}
{"action":"panel-event","name":"com.norvik.browser.event.WriteXMPToDisk","payload":"<browserMessage><browserID ID=\"P\"/><taskID ID=\"5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C7D\"/><msgID ID=\"5B1D9C2E-7A3F-4E8B-9C1D-2E3F4A5B6C04\"/><assetMediaInfoList><assetMediaInfo><filePath path=\"clips/a.mxf\"/><type>masterClip</type><fileMetadata><xmp><![CDATA[)" +
      packet + R"(]]></xmp></fileMetadata></assetMediaInfo></assetMediaInfoList></browserMessage>"}
{"action":"deliver"}
)";
  // The scenario is written here, before the fork, so the limit never applies to it.
  const fs::path file = scratch.Write("limited.jsonl", scenario);
  int status = 0;
  const std::string trace = RunWithFileSizeLimit(
      {"run", "--seed", "1", "--workdir", layout.work.string(), file.string()}, 256 * 1024, status);
  // A failed write must be answered to the panel, so the host itself still exits normally with
  // status 0.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::size_t answer = trace.find(R"("event":"com.norvik.host.notification.WriteXMPToDiskStatus")");
  ASSERT_NE(answer, std::string::npos) << trace.substr(0, 4000);
  // If the answer is the last line and has no newline, find returns npos and substr takes the rest
  // of the trace.
  const std::string line = trace.substr(answer, trace.find('\n', answer) - answer);
  EXPECT_NE(line.find("<result>ERROR</result>"), std::string::npos) << line;
  // The expected text comes from the same C library's strerror, so the test does not depend on how
  // EFBIG is worded.
  EXPECT_NE(line.find(std::string("cannot write the file: ") + std::strerror(EFBIG)), std::string::npos) << line;
  // The existing file in the work directory keeps its content after the failed write.
  EXPECT_EQ(ReadText(layout.work / "clips/a.xmp"), "<x:xmpmeta/>");
  for (const auto& entry : fs::directory_iterator(layout.work / "clips")) {
    // rfind with position 0 can only match at the start, so this fails exactly when a name begins
    // with ".ac-write-", that is, when a leftover from the write remains.
    EXPECT_EQ(entry.path().filename().string().rfind(".ac-write-", 0), std::string::npos) << entry.path();
  }
}

}  // namespace
