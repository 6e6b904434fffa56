// Paths below one folder, decided on a real folder with real links: links inside
// that lead out, linked folders, dangling links, "..", absolute paths, hidden names,
// leftovers of killed writes. A refusal leaves the disk as it was; a write is whole
// or absent, also when the system stops it part-way or the writer is killed.
#include "kiln/ContainedFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fakes/FolderSnapshot.h"

namespace {

namespace fs = std::filesystem;
using kiln::filesupport::ContainedFolder;
using Problem = ContainedFolder::Problem;
using Hidden = ContainedFolder::Hidden;
using Existing = ContainedFolder::Existing;
using fakes::FileBytes;
using fakes::FolderSnapshot;

// Creates the missing parent folders first. The ofstream temporary flushes and closes at the end
// of the statement.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lists, in one folder and not below it, the names that ContainedFolder itself classes as
// temporary write names. This shows what writes leave behind.
std::vector<std::string> TemporaryFilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (ContainedFolder::IsTemporaryName(entry.path().filename().string())) names.push_back(entry.path().filename());
  }
  return names;
}

const char kSecret[] = "a file outside the folder";
// Placed in root by SetUp as though a killed write had left it. Reads and writes of it must be
// refused as reserved, and write tests expect it still present afterwards.
const char kLeftover[] = ".ac-write-4242-1.tmp";

// A fresh folder per test: "root" (the contained folder) and beside it "outside".
class ContainedFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a mutable string.
    std::string pattern = (fs::temp_directory_path() / "contained-folder-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // canonical resolves any links in the temporary folder's own path. root and outside are then
    // real paths that match RealPathOf and the absolute links.
    top = fs::canonical(pattern);
    root = top / "root";
    outside = top / "outside";
    WriteBytes(outside / "secret.txt", kSecret);
    WriteBytes(root / "a.txt", "a");
    WriteBytes(root / "dir/b.txt", "b");
    WriteBytes(root / ".hidden", "hidden");
    WriteBytes(root / kLeftover, "half a file");
    fs::create_directories(root / "empty");
    // A named pipe, which reads and writes must refuse as not a regular file.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    // Relative targets resolve from the link's own folder. "dir/up" reaches root/a.txt through
    // "..". "climb-back" leaves root and comes back in. "loop" names itself, and the dangling
    // links name files that do not exist.
    const std::vector<std::pair<std::string, std::string>> links = {
        {"in-link", "a.txt"},
        {"dir-link", "dir"},
        {"dir/up", "../a.txt"},
        {"chain", "in-link"},
        {"abs-in", (root / "dir/b.txt").string()},
        {"out-link", "../outside/secret.txt"},
        {"abs-out", (outside / "secret.txt").string()},
        {"out-dir", "../outside"},
        {"climb-back", "../root/a.txt"},
        {"dangling-in", "nowhere.txt"},
        {"dangling-out", "../outside/new.txt"},
        {"loop", "loop"},
        {"to-hidden", ".hidden"},
        {"to-leftover", kLeftover},
        {"to-fifo", "fifo"},
    };
    for (const auto& [link, target] : links) fs::create_symlink(target, root / link);
    // Opened only after the whole tree exists, on the canonical root.
    folder = std::make_unique<ContainedFolder>(root.string());
    ASSERT_TRUE(folder->IsOpen());
  }
  void TearDown() override {
    // Closes the folder before its tree is removed.
    folder.reset();
    std::error_code ignored;
    fs::remove_all(top, ignored);
  }

  // "{root}" and "{outside}" in a case's path stand for the real folders.
  std::string Expand(std::string path) const {
    // Replaces only the first occurrence of each mark.
    for (const auto& [mark, folderPath] : {std::pair{"{root}", root}, std::pair{"{outside}", outside}}) {
      if (const auto at = path.find(mark); at != std::string::npos) path.replace(at, strlen(mark), folderPath.string());
    }
    return path;
  }

  fs::path top, root, outside;
  std::unique_ptr<ContainedFolder> folder;
};

// --- Reads -------------------------------------------------------------------------

struct ReadCase {
  const char* label;
  std::string path;
  Problem problem;
  std::string detail;  // the bytes read, or a part of the error text
};

// Makes gtest print the label for a case rather than its raw path, which may hold a NUL.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }

class ContainedRead : public ContainedFolderTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ContainedRead, ReadsOnlyRegularFilesThatStayInside) {
  const ReadCase& c = GetParam();
  // The snapshot covers top, which includes outside, so a change beside root also fails the test.
  const auto before = FolderSnapshot(top);
  // Sentinel value: a refused read must leave the output string as it was.
  std::string bytes = "untouched";
  Problem problem = Problem::None;
  // Returns an empty string on success and the reason otherwise, and the out parameter sorts the
  // failure into a Problem value.
  const std::string why = folder->Read(Expand(c.path), 1024, bytes, &problem);
  EXPECT_EQ(problem, c.problem) << why;
  if (c.problem == Problem::None) {
    EXPECT_EQ(why, "");
    EXPECT_EQ(bytes, c.detail);
  } else {
    EXPECT_NE(why.find(c.detail), std::string::npos) << why;
    EXPECT_EQ(bytes, "untouched");
  }
  EXPECT_EQ(FolderSnapshot(top), before);
}

const char kOut[] = "outside the work directory";

// ".." is refused by name even where it would stay inside, as in dir/../a.txt. A link that climbs
// out and back is refused as outside, because its path leaves the folder on the way.
INSTANTIATE_TEST_SUITE_P(
    Paths, ContainedRead,
    testing::Values(ReadCase{"PlainFile", "a.txt", Problem::None, "a"},
                    ReadCase{"FileInAFolder", "dir/b.txt", Problem::None, "b"},
                    ReadCase{"DotsAndDoubleSlashes", "./dir//./b.txt", Problem::None, "b"},
                    ReadCase{"AbsolutePathInside", "{root}/dir/b.txt", Problem::None, "b"},
                    ReadCase{"LinkInside", "in-link", Problem::None, "a"},
                    ReadCase{"ChainOfLinksInside", "chain", Problem::None, "a"},
                    ReadCase{"LinkedFolderInside", "dir-link/b.txt", Problem::None, "b"},
                    ReadCase{"LinkThatStepsUpButStaysInside", "dir/up", Problem::None, "a"},
                    ReadCase{"AbsoluteLinkInside", "abs-in", Problem::None, "b"},
                    ReadCase{"HiddenFileWhenAllowed", "to-hidden", Problem::None, "hidden"},
                    ReadCase{"DotDot", "../outside/secret.txt", Problem::Refused, "(\"..\")"},
                    ReadCase{"DotDotThatComesBack", "dir/../a.txt", Problem::Refused, "(\"..\")"},
                    ReadCase{"AbsolutePathOutside", "{outside}/secret.txt", Problem::Refused, kOut},
                    ReadCase{"LinkOut", "out-link", Problem::Refused, kOut},
                    ReadCase{"AbsoluteLinkOut", "abs-out", Problem::Refused, kOut},
                    ReadCase{"LinkedFolderOut", "out-dir/secret.txt", Problem::Refused, kOut},
                    ReadCase{"LinkThatClimbsOutAndBack", "climb-back", Problem::Refused, kOut},
                    ReadCase{"DanglingLinkOut", "dangling-out", Problem::Refused, kOut},
                    ReadCase{"DanglingLinkInside", "dangling-in", Problem::Missing, "does not exist"},
                    ReadCase{"MissingFile", "nothing.txt", Problem::Missing, "the file does not exist"},
                    ReadCase{"MissingFolder", "no/b.txt", Problem::Missing, "folder on the path does not exist"},
                    ReadCase{"LinkLoop", "loop", Problem::Refused, "too many symbolic links"},
                    ReadCase{"Pipe", "fifo", Problem::Refused, "not a regular file"},
                    ReadCase{"LinkToAPipe", "to-fifo", Problem::Refused, "not a regular file"},
                    ReadCase{"Folder", "dir", Problem::Refused, "not a regular file"},
                    ReadCase{"PathEndingInASlash", "dir/", Problem::Refused, "names a folder"},
                    ReadCase{"FileUsedAsAFolder", "a.txt/b.txt", Problem::Refused, "not a folder"},
                    ReadCase{"EmptyPath", "", Problem::Refused, "no path"},
                    ReadCase{"Nul", std::string("a.txt\0../x", 10), Problem::Refused, "NUL"},
                    ReadCase{"LeftoverOfAKilledWrite", kLeftover, Problem::Refused, "reserved"},
                    ReadCase{"LinkToALeftover", "to-leftover", Problem::Refused, "reserved"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

// The limit includes its own size. A 1-byte file reads with limit 1, and a 1-byte file with limit
// 0 is refused.
TEST_F(ContainedFolderTest, ReadRefusesAFileOverTheLimit) {
  std::string bytes;
  EXPECT_EQ(folder->Read("a.txt", 1, bytes), "");
  EXPECT_NE(folder->Read("dir/b.txt", 0, bytes).find("larger than 0 bytes"), std::string::npos);
}

// Open with hidden names refused: a hidden name anywhere on the way, the link's
// own or its target's, is refused; so is everything a read refuses.
TEST_F(ContainedFolderTest, OpenRefusingHiddenNamesChecksEveryStep) {
  // ".config" is hidden, "config" is a visible link to it, and ".alias" is a hidden link to a
  // visible file. The link's own name and its target's are both checked.
  WriteBytes(root / ".config/c.txt", "c");
  fs::create_symlink(".config", root / "config");
  fs::create_symlink("a.txt", root / ".alias");
  struct Case {
    const char* path;
    bool found;
  };
  for (const Case& c :
       {Case{"a.txt", true}, Case{"dir-link/b.txt", true}, Case{".hidden", false}, Case{"to-hidden", false},
        Case{".config/c.txt", false}, Case{"config/c.txt", false}, Case{".alias", false}, Case{"out-link", false}}) {
    SCOPED_TRACE(c.path);
    const ContainedFolder::Found found = folder->Open(c.path, Hidden::Refuse);
    EXPECT_EQ(found.problem == Problem::None, c.found) << found.error;
    EXPECT_EQ(found.file.Valid(), c.found);
    // out-link is refused for leaving the folder, so its error need not mention hidden names.
    if (!c.found && found.problem == Problem::Refused && std::string(c.path) != "out-link") {
      EXPECT_NE(found.error.find("hidden"), std::string::npos) << found.error;
    }
  }
}

TEST_F(ContainedFolderTest, OpenGivesFoldersAndTheRealNamesBelowTheFolder) {
  // An empty path opens the contained folder itself, with no names below it.
  const ContainedFolder::Found self = folder->Open("");
  EXPECT_TRUE(self.folder);
  EXPECT_TRUE(self.names.empty());
  EXPECT_EQ(folder->RealPathOf(self), root.string());

  const ContainedFolder::Found linked = folder->Open("dir-link/");
  EXPECT_TRUE(linked.folder);
  // names holds the real components below root after links are resolved, so "dir-link/" becomes
  // {"dir"}.
  EXPECT_EQ(linked.names, std::vector<std::string>{"dir"});

  const ContainedFolder::Found file = folder->Open("dir-link/up");
  EXPECT_FALSE(file.folder);
  // The path crosses two links, dir-link and then up, and ends at root/a.txt.
  EXPECT_EQ(file.names, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(folder->RealPathOf(file), (root / "a.txt").string());
}

// --- Writes ------------------------------------------------------------------------

struct WriteCase {
  const char* label;
  std::string path;
  Existing existing;
  std::string error;         // a part of the error text; empty for a write that succeeds
  std::string written = {};  // the file that then holds the bytes, below the root
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.label; }

class ContainedWrite : public ContainedFolderTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(ContainedWrite, WritesWholeFilesInsideWithoutFollowingLinks) {
  const WriteCase& c = GetParam();
  // Not const: the written file and any new folders are erased from it before the comparison.
  auto before = FolderSnapshot(top);
  const std::string why = folder->Write(Expand(c.path), "new bytes", c.existing);
  if (c.error.empty()) {
    EXPECT_EQ(why, "");
    EXPECT_EQ(FileBytes(root / c.written), "new bytes");
    // In root the only temporary name left must be the seeded leftover, and in any other folder
    // there must be none. So a successful write removes its own temporary file.
    EXPECT_EQ(TemporaryFilesIn((root / c.written).parent_path()), (root / c.written).parent_path() == root
                                                                      ? std::vector<std::string>{kLeftover}
                                                                      : std::vector<std::string>{});
    // Nothing else changed: the snapshot differs in the written file and the
    // folders made for it.
    auto after = FolderSnapshot(top);
    // Walks from the written file up to "root" and erases each path. For "made/deeper/new.txt" it
    // erases root/made/deeper/new.txt, root/made/deeper and root/made.
    for (fs::path made = fs::path("root") / c.written; made != "root"; made = made.parent_path()) {
      before.erase(made.string());
      after.erase(made.string());
    }
    EXPECT_EQ(after, before);
  } else {
    EXPECT_NE(why.find(c.error), std::string::npos) << why;
    EXPECT_EQ(FolderSnapshot(top), before);
  }
}

// A dangling link counts as existing for MustNotExist. With MayReplace, a link at the final name
// is refused rather than followed. A linked folder on the path is refused even when it stays
// inside.
INSTANTIATE_TEST_SUITE_P(
    Paths, ContainedWrite,
    testing::Values(
        WriteCase{"NewFile", "new.txt", Existing::MustNotExist, "", "new.txt"},
        WriteCase{"NewFileInNewFolders", "made/deeper/new.txt", Existing::MayReplace, "", "made/deeper/new.txt"},
        WriteCase{"ReplacedFile", "a.txt", Existing::MayReplace, "", "a.txt"},
        WriteCase{"AbsolutePathInside", "{root}/dir/b.txt", Existing::MayReplace, "", "dir/b.txt"},
        WriteCase{"ExistingFileThatMustNotExist", "a.txt", Existing::MustNotExist, "exists already"},
        WriteCase{"DanglingLinkThatMustNotExist", "dangling-in", Existing::MustNotExist, "exists already"},
        WriteCase{"LinkInside", "in-link", Existing::MayReplace, "symbolic link"},
        WriteCase{"LinkOut", "out-link", Existing::MayReplace, "symbolic link"},
        WriteCase{"DanglingLinkInside", "dangling-in", Existing::MayReplace, "symbolic link"},
        WriteCase{"DanglingLinkOut", "dangling-out", Existing::MayReplace, "symbolic link"},
        WriteCase{"LinkedFolderInside", "dir-link/new.txt", Existing::MayReplace,
                  "folder on the path is a symbolic link"},
        WriteCase{"LinkedFolderOut", "out-dir/new.txt", Existing::MayReplace, "folder on the path is a symbolic link"},
        WriteCase{"NewFoldersBelowALinkedFolderOut", "out-dir/made/new.txt", Existing::MayReplace,
                  "folder on the path is a symbolic link"},
        WriteCase{"DotDot", "../outside/new.txt", Existing::MayReplace, "(\"..\")"},
        WriteCase{"NewFoldersWithDotDot", "made/../../outside/made/new.txt", Existing::MayReplace, "(\"..\")"},
        WriteCase{"AbsolutePathOutside", "{outside}/new.txt", Existing::MayReplace, kOut},
        WriteCase{"Pipe", "fifo", Existing::MayReplace, "not a regular file"},
        WriteCase{"Folder", "empty", Existing::MayReplace, "not a regular file"},
        WriteCase{"PathEndingInASlash", "made/", Existing::MayReplace, "names a folder"},
        WriteCase{"NewFoldersBelowAFile", "a.txt/made/new.txt", Existing::MayReplace, "not a folder"},
        WriteCase{"Nul", std::string("new.txt\0x", 9), Existing::MayReplace, "NUL"},
        WriteCase{"LeftoverOfAKilledWrite", kLeftover, Existing::MayReplace, "reserved"},
        WriteCase{"TemporaryNameInNewFolders", "made/.ac-write-1-1.tmp", Existing::MayReplace, "reserved"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.label); });

TEST_F(ContainedFolderTest, ReplaceCheckSeesTheHeadAndCanRefuse) {
  WriteBytes(root / "long.txt", "0123456789");
  std::string seen;
  // The 4 is how many leading bytes of the existing file the check sees. A non-empty result
  // refuses the write and becomes its error text.
  const ContainedFolder::ReplaceCheck refuse{4, [&seen](std::string_view head) {
                                               seen = head;
                                               return std::string("refused: not mine");
                                             }};
  EXPECT_EQ(folder->Write("long.txt", "new", Existing::MayReplace, refuse), "refused: not mine");
  EXPECT_EQ(seen, "0123");
  // A refused replace leaves the old bytes, and no temporary file is left beside the leftover.
  EXPECT_EQ(FileBytes(root / "long.txt"), "0123456789");
  EXPECT_EQ(TemporaryFilesIn(root), std::vector<std::string>{kLeftover});
}

TEST_F(ContainedFolderTest, ReplacedFileKeepsItsPermissions) {
  // Sets the mode to owner read and write only, which the replacement must carry over.
  fs::permissions(root / "a.txt", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(folder->Write("a.txt", "again", Existing::MayReplace), "");
  EXPECT_EQ(fs::status(root / "a.txt").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// --- Writes the system stops --------------------------------------------------------

// Runs body in a child process and returns what it wrote to the pipe; the child
// never returns into the test runner.
std::string InChild(const std::function<std::string()>& body, int* status) {
  // The child sends body's result through the pipe and leaves by _exit, so the runner's exit
  // handlers do not run in it.
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    const std::string said = body();
    const ssize_t ignored = ::write(pipe[1], said.data(), said.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string said;
  char chunk[4096];
  // Reads until end of file, which comes once the child's write end closes. The parent closed its
  // own copy first so that the loop can end.
  for (ssize_t got; (got = ::read(pipe[0], chunk, sizeof chunk)) > 0;)
    said.append(chunk, static_cast<std::size_t>(got));
  ::close(pipe[0]);
  ::waitpid(child, status, 0);
  return said;
}

// A file size limit makes the write fail part-way: the old file stays whole, no
// temporary file is left, and the error says what the system said.
TEST_F(ContainedFolderTest, WriteStoppedByAFileSizeLimitLeavesTheOldFileWhole) {
  WriteBytes(root / "made/keep.txt", "the old text");
  int status = 0;
  const std::string said = InChild(
      [this] {
        ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending the process
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // A 64 KiB limit, below the 1 MiB written, so both writes fail part-way.
        limit.rlim_cur = 64 * 1024;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
        const std::string big(1 << 20, 'x');
        // Both results are joined with "|", one for replacing a file and one for a new file in new
        // folders.
        return folder->Write("made/keep.txt", big, Existing::MayReplace) + "|" +
               folder->Write("made/new/deeper/fresh.txt", big, Existing::MustNotExist);
      },
      &status);
  // The child must have exited normally with status 0, not been ended by a signal.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string reason = std::string("cannot write the file: ") + std::strerror(EFBIG);
  EXPECT_EQ(said, reason + "|" + reason);
  EXPECT_EQ(FileBytes(root / "made/keep.txt"), "the old text");
  // The failed writes left no temporary file in made/.
  EXPECT_TRUE(TemporaryFilesIn(root / "made").empty());
  EXPECT_FALSE(fs::exists(root / "made/new")) << "the folders made for the failed write stay";
}

// A writer killed in the middle of a large write leaves the old file whole. Its
// temporary file stays behind, and no later read or write takes it for a file.
TEST_F(ContainedFolderTest, WriterKilledPartWayLeavesTheOldFileWholeAndItsLeftoverUnused) {
  // Removes the seeded leftover so that the only temporary name found can be the child's.
  fs::remove(root / kLeftover);
  WriteBytes(root / "big.txt", "the old text");
  // A 128 MiB payload, so the write is likely to be seen part-way before it finishes.
  const std::string big(128u << 20, 'x');
  const pid_t child = ::fork();
  if (child == 0) {
    // The child only writes; the parent watches for its temporary file and kills it.
    folder->Write("big.txt", big, Existing::MayReplace);
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  // Kill it once its temporary file holds some of the bytes but not all.
  std::string leftover;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls for up to 20 seconds for a temporary file holding more than 0 but fewer than all the
  // bytes.
  while (leftover.empty() && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : TemporaryFilesIn(root)) {
      std::error_code ec;
      const auto size = fs::file_size(root / name, ec);
      if (!ec && size > 0 && size < big.size()) leftover = name;
    }
    if (leftover.empty()) std::this_thread::yield();
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_FALSE(leftover.empty()) << "the write was never seen part-way";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  EXPECT_EQ(FileBytes(root / "big.txt"), "the old text");
  ASSERT_TRUE(fs::exists(root / leftover));
  EXPECT_LT(fs::file_size(root / leftover), big.size());
  std::string bytes;
  // The leftover's name is reserved whatever it holds, for reads and writes alike.
  EXPECT_NE(folder->Read(leftover, big.size(), bytes).find("reserved"), std::string::npos);
  EXPECT_NE(folder->Write(leftover, "x", Existing::MayReplace).find("reserved"), std::string::npos);
  // The next write goes through, beside the leftover.
  EXPECT_EQ(folder->Write("big.txt", "the new text", Existing::MayReplace), "");
  EXPECT_EQ(FileBytes(root / "big.txt"), "the new text");
  // Only the killed writer's leftover remains, so the new write removed its own temporary file.
  EXPECT_EQ(TemporaryFilesIn(root), std::vector<std::string>{leftover});
}

}  // namespace
