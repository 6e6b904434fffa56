/*
 * Opens the root folder once and resolves every request path from that descriptor. Locate is
 * purely lexical: it refuses NUL, "..", absolute paths outside the root and the reserved temporary
 * names. Open then walks name by name with fstatat and openat without following links, reads each
 * link itself and walks its target's names in its place. Write opens each folder on the way with
 * O_NOFOLLOW, creating missing ones and removing them again on failure. It writes a temporary
 * file, syncs it and renames it into place, so a reader sees the old file or the whole new one.
 */
#include "kiln/ContainedFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>

namespace kiln::filesupport {

namespace {

// As the system's own resolution allows, so that a loop ends and a long chain of
// links inside the folder still resolves.
constexpr int kMaxLinks = 40;

// Temporary files are named ".ac-write-<pid>-<count>.tmp"; Locate and Open refuse any step of this
// form, so no request can read or take the name of a write in progress.
constexpr std::string_view kTemporaryPrefix = ".ac-write-";
constexpr std::string_view kTemporarySuffix = ".tmp";

const char kOutside[] = "refused: the path leads outside the work directory";

// For example, "cannot read the file: Permission denied".
std::string SystemError(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Every name between slashes, empty ones included.
std::vector<std::string> SplitNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The loop runs while start <= size, so "a//b/" gives "a", "", "b", "" and the empty path gives
  // one empty name; the trailing empty name is what marks a path as ending in a folder.
  while (start <= text.size()) {
    const std::size_t slash = std::min(text.find('/', start), text.size());
    names.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  return names;
}

// The names that lead somewhere: neither empty nor ".".
std::vector<std::string> Steps(std::string_view text) {
  // "./a//b/." gives "a", "b"; ".." is kept, and for request paths it has already been refused.
  std::vector<std::string> steps;
  for (std::string& name : SplitNames(text)) {
    if (!name.empty() && name != ".") steps.push_back(std::move(name));
  }
  return steps;
}

bool StartsWith(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
  return names.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

// Device and inode identify one file; comparing them tells whether what openat opened is the
// object that fstatat looked at a moment before.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Reads in 16 KiB chunks until limit bytes or end of file, retrying reads that a signal
// interrupted; false only on a read error, with errno left set.
bool ReadUpTo(int fd, std::size_t limit, std::string& bytes) {
  bytes.clear();
  char chunk[1 << 14];
  while (bytes.size() < limit) {
    const std::size_t want = std::min(sizeof chunk, limit - bytes.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

// Loops over partial writes; a write that accepts zero bytes is reported as EIO so the loop cannot
// spin.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    if (put == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The folders of a write's path, opened without following links; those it created
// are removed again, through their parents, when the write fails.
struct Walk {
  // Index 0 holds a duplicate of the root so that the walk owns every descriptor it holds; created
  // records the index of the parent in folders and the name made there.
  std::vector<FileDescriptor> folders;                       // the root's duplicate first
  std::vector<std::pair<std::size_t, std::string>> created;  // parent index, name
  std::string error;

  int Last() const { return folders.back().Get(); }
  // Removes in reverse, children before their parents; AT_REMOVEDIR removes only empty folders and
  // results are ignored.
  void RemoveCreated() {
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
      ::unlinkat(folders[it->first].Get(), it->second.c_str(), AT_REMOVEDIR);
    }
    created.clear();
  }
};

// Opens names[0..count) each from the one before. With create, a missing folder is made and then
// opened; EEXIST from mkdirat means it appeared meanwhile and is simply opened.
Walk WalkFolders(int root, const std::vector<std::string>& names, std::size_t count, bool create) {
  Walk walk;
  // F_DUPFD_CLOEXEC duplicates the root, so closing the walk leaves the root open.
  walk.folders.emplace_back(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (!walk.folders.back().Valid()) {
    walk.error = SystemError("cannot open the work directory", errno);
    return walk;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const int parent = walk.Last();
    const char* name = names[i].c_str();
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
      if (::mkdirat(parent, name, 0777) == 0) {
        walk.created.emplace_back(walk.folders.size() - 1, names[i]);
      } else if (errno != EEXIST) {
        walk.error = SystemError("cannot create a folder on the path", errno);
        walk.RemoveCreated();
        return walk;
      }
      fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      const int error = errno;
      struct stat info {};
      // A link is told apart by looking at it again, since openat with O_NOFOLLOW and O_DIRECTORY
      // on a link does not report it as such by itself.
      if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        walk.error = "refused: a folder on the path is a symbolic link";
      } else if (error == ENOTDIR) {
        walk.error = "refused: part of the path is not a folder";
      } else if (error == ENOENT) {
        walk.error = "a folder on the path does not exist";
      } else {
        walk.error = SystemError("cannot open a folder on the path", error);
      }
      walk.RemoveCreated();
      return walk;
    }
    walk.folders.emplace_back(fd);
  }
  return walk;
}

// Gives the finished temporary file its name only while the name is still free: a
// file, a link or a dangling link that appeared meanwhile stays as it is.
int PublishNew(int folder, const char* temporary, const char* name) {
#if defined(RENAME_NOREPLACE)
  // RENAME_NOREPLACE fails with EEXIST when the name is taken; EINVAL, ENOSYS and ENOTSUP mean the
  // file system or kernel lacks the flag, and only then does the hard-link way follow.
  if (::renameat2(folder, temporary, folder, name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
#endif
  // Where the file system cannot rename without replacing, a hard link fails on
  // any existing name just the same.
  if (::linkat(folder, temporary, folder, name, 0) != 0) return -1;
  ::unlinkat(folder, temporary, 0);
  return 0;
}

}  // namespace

// Closes its own descriptor, takes the other's and leaves -1 behind; a self-move does nothing.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (mFd >= 0) ::close(mFd);
    mFd = std::exchange(other.mFd, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (mFd >= 0) ::close(mFd);
}

// Returns close's own result, so Write can see an error that shows up only at close; -1 afterwards
// keeps the destructor from closing again.
int FileDescriptor::Close() {
  const int result = mFd >= 0 ? ::close(mFd) : 0;
  mFd = -1;
  return result;
}

// Both forms of the root are kept: mRealNames from realpath, with links resolved, and mNamedNames
// from the absolute path as named, normalized lexically. If "/home/u/proj" is a link to
// "/data/proj", "/home/u/proj/x" and "/data/proj/x" both strip to ["x"]. On failure mFolder is -1
// and mRealPath stays empty.
ContainedFolder::ContainedFolder(const std::string& folder) {
  const std::string named = folder.empty() ? std::string(".") : folder;
  mFolder = ::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (mFolder < 0) return;
  std::unique_ptr<char, decltype(&::free)> real(::realpath(named.c_str(), nullptr), &::free);
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(named, error);
  if (!real || error) {
    ::close(mFolder);
    mFolder = -1;
    return;
  }
  mRealPath = real.get();
  mRealNames = Steps(mRealPath);
  // relative_path drops the leading "/", and the empty last part that a trailing slash leaves is
  // skipped.
  for (const auto& part : absolute.lexically_normal().relative_path()) {
    if (!part.empty()) mNamedNames.push_back(part.string());
  }
}

ContainedFolder::~ContainedFolder() {
  if (mFolder >= 0) ::close(mFolder);
}

// ".ac-write-12-3.tmp" matches, and so does ".ac-write-.tmp", whose length is exactly the two
// parts together.
bool ContainedFolder::IsTemporaryName(std::string_view name) {
  return name.size() >= kTemporaryPrefix.size() + kTemporarySuffix.size() &&
         name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix &&
         name.substr(name.size() - kTemporarySuffix.size()) == kTemporarySuffix;
}

// Names here come from Steps, so front() always has a character; hidden names are refused only
// when the caller asks.
std::string ContainedFolder::RefuseName(const std::string& name, Hidden hidden) const {
  if (IsTemporaryName(name)) return "refused: the name is reserved for the temporary files of writes";
  if (hidden == Hidden::Refuse && name.front() == '.') return "refused: a hidden name on the path";
  return {};
}

// The real form is tried first. A root of "/" has no names, so every absolute path matches it and
// nothing is stripped.
bool ContainedFolder::StripRoot(std::vector<std::string>& names) const {
  for (const std::vector<std::string>* root : {&mRealNames, &mNamedNames}) {
    if (StartsWith(names, *root)) {
      names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(root->size()));
      return true;
    }
  }
  return false;
}

ContainedFolder::Names ContainedFolder::Locate(std::string_view path) const {
  Names located;
  if (mFolder < 0) {
    located.error = "refused: the work directory cannot be opened";
    return located;
  }
  if (path.find('\0') != std::string_view::npos) {
    located.error = "refused: the path holds a NUL character";
    return located;
  }
  const std::vector<std::string> raw = SplitNames(path);
  for (const std::string& name : raw) {
    // ".." is looked for among the raw names before Steps, so even "a/../a/f", which would stay
    // inside, is refused.
    if (name == "..") {
      located.error = std::string(kOutside) + " (\"..\")";
      return located;
    }
  }
  located.names = Steps(path);
  if (!path.empty() && path.front() == '/' && !StripRoot(located.names)) {
    located.names.clear();
    located.error = "refused: the absolute path lies outside the work directory";
    return located;
  }
  for (const std::string& name : located.names) {
    if (std::string why = RefuseName(name, Hidden::Allow); !why.empty()) {
      located.names.clear();
      located.error = std::move(why);
      return located;
    }
  }
  // "a/b/", "a/." and the empty path end as folders, and so does an absolute path that is exactly
  // the root.
  located.endsAsFolder = located.names.empty() || raw.back().empty() || raw.back() == ".";
  return located;
}

std::string ContainedFolder::CheckFileName(std::string_view path) const {
  // An empty path is refused here only while the root is open; otherwise Locate's text about the
  // unopened root is the answer.
  if (mFolder >= 0 && path.empty()) return "refused: no path";
  const Names located = Locate(path);
  if (!located.error.empty()) return located.error;
  if (located.endsAsFolder) return "refused: the path names a folder, not a file";
  return {};
}

ContainedFolder::Found ContainedFolder::Open(std::string_view path, Hidden hidden) const {
  Found found;
  // Leaves the Found with the problem and its text, with names and descriptor cleared.
  const auto fail = [&found](Problem problem, std::string why) {
    found.problem = problem;
    found.error = std::move(why);
    found.names.clear();
    found.file = FileDescriptor();
    return std::move(found);
  };
  Names located = Locate(path);
  if (!located.error.empty()) return fail(Problem::Refused, std::move(located.error));

  // Folders reached so far, each opened from the one before without following a
  // link; a link is read and its target's names walked in its place. ".." steps
  // back along this list, never through the file system, so nothing above the
  // folder is ever looked at.
  std::vector<FileDescriptor> folders;
  folders.emplace_back(::fcntl(mFolder, F_DUPFD_CLOEXEC, 0));
  if (!folders.back().Valid()) return fail(Problem::Failed, SystemError("cannot open the work directory", errno));
  // Link targets are pushed at the front, so the rest of the path continues after the target;
  // folders always holds one more entry than found.names, the root first.
  std::deque<std::string> pending(located.names.begin(), located.names.end());
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == "..") {
      // A ".." can come only from a link target, and at the root it would leave the folder.
      if (found.names.empty()) return fail(Problem::Refused, std::string(kOutside) + " (through a symbolic link)");
      folders.pop_back();
      found.names.pop_back();
      continue;
    }
    // Names from link targets never went through Locate, so the reserved and hidden names are
    // checked again on every step.
    if (std::string why = RefuseName(name, hidden); !why.empty()) return fail(Problem::Refused, std::move(why));
    const int parent = folders.back().Get();
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      if (error == ENOENT) {
        return fail(Problem::Missing,
                    pending.empty() ? "the file does not exist" : "a folder on the path does not exist");
      }
      return fail(Problem::Failed, SystemError("cannot look at a name on the path", error));
    }
    if (S_ISLNK(info.st_mode)) {
      // Links are counted over the whole walk, so the forty-first link refuses the path, a loop
      // included.
      if (++links > kMaxLinks) return fail(Problem::Refused, "refused: too many symbolic links on the path");
      // Some file systems report a link's size as 0, hence 256; the extra byte lets a reply that
      // fills the buffer show that the link grew after fstatat.
      std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
      const ssize_t length = ::readlinkat(parent, name.c_str(), target.data(), target.size());
      if (length < 0) return fail(Problem::Failed, SystemError("cannot read a symbolic link on the path", errno));
      if (static_cast<std::size_t>(length) >= target.size()) {
        return fail(Problem::Failed, "cannot read a symbolic link on the path: it changed meanwhile");
      }
      target.resize(static_cast<std::size_t>(length));
      std::vector<std::string> steps = Steps(target);
      // An absolute target must lie below the root in either form and restarts the walk from the
      // root. A relative one resolves from the link's folder: "a/l/f" with l pointing to "../b"
      // leaves "..", "b", "f", and ".." pops "a".
      if (!target.empty() && target.front() == '/') {
        if (!StripRoot(steps)) return fail(Problem::Refused, std::string(kOutside) + " (through a symbolic link)");
        folders.resize(1);
        found.names.clear();
      }
      pending.insert(pending.begin(), steps.begin(), steps.end());
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      FileDescriptor next(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat opened {};
      // The folder is opened without following links and must be the one just inspected; a swap in
      // between fails the walk.
      if (!next.Valid() || ::fstat(next.Get(), &opened) != 0 || !SameFile(info, opened)) {
        return fail(Problem::Failed, "cannot open a folder on the path: it changed meanwhile");
      }
      folders.push_back(std::move(next));
      found.names.push_back(name);
      continue;
    }
    // A file, link or other object with more names after it, or before a trailing slash, cannot be
    // walked through.
    if (!pending.empty() || located.endsAsFolder) {
      return fail(Problem::Refused, "refused: part of the path is not a folder");
    }
    if (!S_ISREG(info.st_mode)) return fail(Problem::Refused, "refused: the file is not a regular file");
    // O_NONBLOCK keeps the open from waiting if a FIFO took the name after fstatat, and O_NOCTTY
    // keeps a terminal from becoming the controlling one; SameFile refuses either afterwards.
    FileDescriptor file(::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (!file.Valid() || ::fstat(file.Get(), &opened) != 0 || !SameFile(info, opened)) {
      return fail(Problem::Failed, "cannot open the file: it changed meanwhile");
    }
    found.file = std::move(file);
    found.names.push_back(name);
    return found;
  }
  // Every name turned out to be a folder, so the path named a folder and file holds that folder's
  // descriptor.
  found.folder = true;
  found.file = std::move(folders.back());
  return found;
}

std::string ContainedFolder::RealPathOf(const Found& found) const {
  // A root of "/" is left out so that ["a"] gives "/a" and not "//a"; "/data" with ["x", "y"]
  // gives "/data/x/y".
  std::string path = mRealPath == "/" && !found.names.empty() ? std::string() : mRealPath;
  for (const std::string& name : found.names) path += "/" + name;
  return path;
}

std::string ContainedFolder::Read(std::string_view path, std::size_t limit, std::string& bytes,
                                  Problem* problem) const {
  const auto fail = [problem](Problem kind, std::string why) {
    if (problem) *problem = kind;
    return why;
  };
  if (std::string why = CheckFileName(path); !why.empty()) return fail(Problem::Refused, std::move(why));
  const Found found = Open(path);
  if (found.problem != Problem::None) return fail(found.problem, found.error);
  if (found.folder) return fail(Problem::Refused, "refused: the file is not a regular file");
  const std::string tooLarge = "refused: the file is larger than " + std::to_string(limit) + " bytes";
  struct stat info {};
  if (::fstat(found.file.Get(), &info) != 0)
    return fail(Problem::Failed, SystemError("cannot inspect the file", errno));
  // fstat refuses files already too large before reading; reading limit + 1 then catches a file
  // that grew meanwhile: with limit 10, a file grown to 12 bytes yields 11 and is refused.
  if (static_cast<std::uint64_t>(info.st_size) > limit) return fail(Problem::Refused, tooLarge);
  std::string data;
  if (!ReadUpTo(found.file.Get(), limit + 1, data)) {
    return fail(Problem::Failed, SystemError("cannot read the file", errno));
  }
  if (data.size() > limit) return fail(Problem::Refused, tooLarge);
  bytes = std::move(data);
  // Success reports Problem::None and the empty text.
  return fail(Problem::None, {});
}

std::string ContainedFolder::Write(std::string_view path, const std::string& bytes, Existing existing) const {
  return Write(path, bytes, existing, ReplaceCheck{});
}

std::string ContainedFolder::Write(std::string_view path, const std::string& bytes, Existing existing,
                                   const ReplaceCheck& mayReplace) const {
  if (std::string why = CheckFileName(path); !why.empty()) return why;
  // CheckFileName has passed, so names is non-empty; the walk below refuses any folder on the path
  // that is a link.
  const std::vector<std::string> names = Locate(path).names;
  const std::string& name = names.back();
  // Every step but the last is a folder, created where missing.
  Walk walk = WalkFolders(mFolder, names, names.size() - 1, true);
  if (!walk.error.empty()) return walk.error;
  const int folder = walk.Last();
  // Every failure from here on removes the folders this write created.
  const auto fail = [&walk](std::string why) {
    walk.RemoveCreated();
    return why;
  };

  struct stat present {};
  bool exists = false;
  // The name is inspected without following a link, so an existing link is refused rather than
  // written through.
  if (::fstatat(folder, name.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0) {
    exists = true;
    if (existing == Existing::MustNotExist) {
      return fail(S_ISLNK(present.st_mode) ? "refused: the file exists already (a symbolic link)"
                                           : "refused: the file exists already");
    }
    if (S_ISLNK(present.st_mode)) return fail("refused: the file is a symbolic link");
    if (!S_ISREG(present.st_mode)) return fail("refused: the file is not a regular file");
    // Only the head of the existing file is read, up to headBytes, and the check's text refuses
    // the replacement.
    if (mayReplace.check) {
      FileDescriptor old(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
      std::string head;
      if (!old.Valid() || !ReadUpTo(old.Get(), mayReplace.headBytes, head)) {
        return fail(SystemError("cannot read the existing file", errno));
      }
      if (std::string why = mayReplace.check(head); !why.empty()) return fail(std::move(why));
    }
  } else if (errno != ENOENT) {
    return fail(SystemError("cannot inspect the file", errno));
  }

  // The process id and a count keep writers apart; O_EXCL keeps them from taking
  // any name that exists, a leftover of a killed write included.
  static std::atomic<unsigned> sCounter{0};
  std::string temporary;
  FileDescriptor out;
  // The counter is atomic and shared by all writes in the process; only EEXIST moves on to the
  // next name, at most 100 times.
  for (int attempt = 0; attempt < 100 && !out.Valid(); ++attempt) {
    temporary = std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" + std::to_string(++sCounter) +
                std::string(kTemporarySuffix);
    out =
        FileDescriptor(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.Valid() && errno != EEXIST) return fail(SystemError("cannot create a temporary file", errno));
  }
  if (!out.Valid()) return fail("cannot create a temporary file: every name is taken");
  // Closes and removes the temporary file before the created folders go.
  const auto discard = [&](int error) {
    out.Close();
    ::unlinkat(folder, temporary.c_str(), 0);
    return fail(SystemError("cannot write the file", error));
  };
  if (!WriteAll(out.Get(), bytes)) return discard(errno);
  // A replacement takes the old file's permission bits.
  if (exists) ::fchmod(out.Get(), present.st_mode & 0777);
  // The data is synced before the rename, so the name never points at data that is not yet on the
  // disk.
  if (::fsync(out.Get()) != 0) return discard(errno);
  if (out.Close() != 0) return discard(errno);
  // An existing file is replaced in one rename; a new name goes through PublishNew so that a file
  // appearing meanwhile is kept, and its EEXIST becomes the "exists already" refusal.
  const int published = exists ? ::renameat(folder, temporary.c_str(), folder, name.c_str())
                               : PublishNew(folder, temporary.c_str(), name.c_str());
  if (published != 0) {
    const int error = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    return fail(error == EEXIST ? "refused: the file exists already" : SystemError("cannot write the file", error));
  }
  // The new name itself is on the disk only once its folder is.
  ::fsync(folder);
  return {};
}

}  // namespace kiln::filesupport
