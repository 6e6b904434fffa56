#include "ShelfDispatcher/WorkRoot.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "Deck/Project.h"
#include "Relay/StringUtils.h"

namespace SHD {

namespace {

// The head of an existing file that tells a rough cut from anything else.
constexpr std::size_t kKindProbeBytes = 64 * 1024;

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : mFd(fd) {}
  Descriptor(Descriptor&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      mFd = std::exchange(other.mFd, -1);
    }
    return *this;
  }
  ~Descriptor() { Reset(); }
  int Get() const { return mFd; }
  bool Valid() const { return mFd >= 0; }
  // Closes and reports the close's failure, which for a written file can be the
  // first sign that the data did not reach the disk.
  int Close() {
    const int result = mFd >= 0 ? ::close(mFd) : 0;
    mFd = -1;
    return result;
  }

 private:
  void Reset() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
  }
  int mFd = -1;
};

std::string SystemError(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

std::vector<std::string> SplitNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t slash = std::min(text.find('/', start), text.size());
    names.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  return names;
}

bool StartsWith(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
  return names.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

bool HasSidecarExtension(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return extension == ".xmp";
}

// The folders of a walk stay open so that folders it created can be removed again
// through their parents.
struct Walk {
  std::vector<Descriptor> folders;                           // the root's duplicate first
  std::vector<std::pair<std::size_t, std::string>> created;  // parent index, name
  std::string error;

  int Last() const { return folders.back().Get(); }
  void RemoveCreated() {
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
      ::unlinkat(folders[it->first].Get(), it->second.c_str(), AT_REMOVEDIR);
    }
    created.clear();
  }
};

// Opens the folders of names[0, count) below the root without following a link;
// with create, missing folders are made on the way.
Walk WalkFolders(int root, const std::vector<std::string>& names, std::size_t count, bool create) {
  Walk walk;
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

// Reads from an open file up to limit bytes; false with errno on a read error.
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

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Moves the finished temporary file to its name only when the name is still free:
// a file, a link or a dangling link that appeared meanwhile stays as it is.
int PublishNew(int folder, const char* temporary, const char* name) {
#if defined(RENAME_NOREPLACE)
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

WorkRoot::WorkRoot(const std::string& folder) {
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
  for (const std::string& name : SplitNames(mRealPath)) {
    if (!name.empty()) mRealNames.push_back(name);
  }
  for (const auto& part : absolute.lexically_normal().relative_path()) {
    if (!part.empty()) mNamedNames.push_back(part.string());
  }
}

WorkRoot::~WorkRoot() {
  if (mFolder >= 0) ::close(mFolder);
}

WorkRoot::Parts WorkRoot::Split(const kiln::UTF16String& path) const {
  Parts parts;
  if (mFolder < 0) {
    parts.error = "refused: the work directory cannot be opened";
    return parts;
  }
  if (path.empty()) {
    parts.error = "refused: no path";
    return parts;
  }
  if (path.find(u'\0') != kiln::UTF16String::npos) {
    parts.error = "refused: the path holds a NUL character";
    return parts;
  }
  const std::string text = Relay::MakeStdString(path);
  const std::vector<std::string> raw = SplitNames(text);
  for (const std::string& name : raw) {
    if (name == "..") {
      parts.error = "refused: the path leads outside the work directory (\"..\")";
      return parts;
    }
    if (!name.empty() && name != ".") parts.names.push_back(name);
  }
  if (text.front() == '/') {
    if (StartsWith(parts.names, mRealNames)) {
      parts.names.erase(parts.names.begin(), parts.names.begin() + static_cast<std::ptrdiff_t>(mRealNames.size()));
    } else if (StartsWith(parts.names, mNamedNames)) {
      parts.names.erase(parts.names.begin(), parts.names.begin() + static_cast<std::ptrdiff_t>(mNamedNames.size()));
    } else {
      parts.names.clear();
      parts.error = "refused: the absolute path lies outside the work directory";
      return parts;
    }
  }
  if (parts.names.empty() || raw.back().empty() || raw.back() == ".") {
    parts.names.clear();
    parts.error = "refused: the path names a folder, not a file";
  }
  return parts;
}

std::string WorkRoot::Check(const kiln::UTF16String& path) const { return Split(path).error; }

std::string WorkRoot::RefuseProjectMedia(const std::vector<std::string>& names, Kind kind) const {
  for (const auto& info : DK::QVProject::GetInstance()->GetAssetMediaInfoList()) {
    const DK::AssetMediaType type = info->GetAssetMediaType();
    const bool roughCut = type == DK::kAssetMediaType_RoughCut || type == DK::kAssetMediaType_RCSubClip;
    if (kind == Kind::RoughCut && roughCut) continue;
    const Parts known = Split(info->GetMediaPath());
    if (known.error.empty() && known.names == names) {
      return kind == Kind::Sidecar ? "refused: the sidecar path is the own file of an asset the project knows"
                                   : "refused: the file is the media file of an asset the project knows";
    }
  }
  return {};
}

std::string WorkRoot::Read(const kiln::UTF16String& path, std::size_t limit, std::string& bytes) const {
  const Parts parts = Split(path);
  if (!parts.error.empty()) return parts.error;
  std::string joined = mRealPath == "/" ? std::string() : mRealPath;
  for (const std::string& name : parts.names) joined += "/" + name;
  std::unique_ptr<char, decltype(&::free)> real(::realpath(joined.c_str(), nullptr), &::free);
  if (!real) {
    const int error = errno;
    if (error == ENOENT) return "the file does not exist";
    if (error == ENOTDIR) return "part of the path is not a folder";
    return SystemError("cannot resolve the path", error);
  }
  std::vector<std::string> names;
  for (const std::string& name : SplitNames(real.get())) {
    if (!name.empty()) names.push_back(name);
  }
  if (!StartsWith(names, mRealNames) || names.size() == mRealNames.size()) {
    return "refused: the path leads outside the work directory";
  }
  names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(mRealNames.size()));
  // The resolved path holds no link; one that appears now is refused, not followed.
  Walk walk = WalkFolders(mFolder, names, names.size() - 1, false);
  if (!walk.error.empty()) return walk.error;
  Descriptor file(
      ::openat(walk.Last(), names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.Valid()) return SystemError("cannot open the file", errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return SystemError("cannot inspect the file", errno);
  if (!S_ISREG(info.st_mode)) return "refused: the file is not a regular file";
  if (static_cast<std::uint64_t>(info.st_size) > limit) {
    return "refused: the file is larger than " + std::to_string(limit) + " bytes";
  }
  std::string data;
  if (!ReadUpTo(file.Get(), limit + 1, data)) return SystemError("cannot read the file", errno);
  if (data.size() > limit) return "refused: the file is larger than " + std::to_string(limit) + " bytes";
  bytes = std::move(data);
  return {};
}

std::string WorkRoot::Write(const kiln::UTF16String& path, Kind kind, Existing existing,
                            const std::string& bytes) const {
  const Parts parts = Split(path);
  if (!parts.error.empty()) return parts.error;
  const std::string& name = parts.names.back();
  if (kind == Kind::Sidecar && !HasSidecarExtension(name)) return "refused: a sidecar's name ends in .xmp";
  if (kind == Kind::RoughCut && HasSidecarExtension(name)) {
    return "refused: a rough cut may not take a sidecar's name (.xmp)";
  }
  if (kind == Kind::RoughCut && !IsRoughCutText(bytes)) return "refused: the text is not a roughCut document";
  if (std::string why = RefuseProjectMedia(parts.names, kind); !why.empty()) return why;

  Walk walk = WalkFolders(mFolder, parts.names, parts.names.size() - 1, true);
  if (!walk.error.empty()) return walk.error;
  const int folder = walk.Last();
  const auto fail = [&walk](std::string why) {
    walk.RemoveCreated();
    return why;
  };

  struct stat present {};
  bool exists = false;
  if (::fstatat(folder, name.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0) {
    exists = true;
    if (existing == Existing::MustNotExist) {
      return fail(S_ISLNK(present.st_mode) ? "refused: the file exists already (a symbolic link)"
                                           : "refused: the file exists already");
    }
    if (S_ISLNK(present.st_mode)) return fail("refused: the file is a symbolic link");
    if (!S_ISREG(present.st_mode)) return fail("refused: the file is not a regular file");
    if (kind == Kind::RoughCut) {
      Descriptor old(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
      std::string head;
      if (!old.Valid() || !ReadUpTo(old.Get(), kKindProbeBytes, head)) {
        return fail(SystemError("cannot read the existing file", errno));
      }
      if (!IsRoughCutText(head)) {
        return fail("refused: the existing file is not a rough cut, and only a rough cut is replaced");
      }
    }
  } else if (errno != ENOENT) {
    return fail(SystemError("cannot inspect the file", errno));
  }

  static std::atomic<unsigned> sCounter{0};
  std::string temporary;
  Descriptor out;
  for (int attempt = 0; attempt < 100 && !out.Valid(); ++attempt) {
    temporary = ".ac-write-" + std::to_string(::getpid()) + "-" + std::to_string(++sCounter) + ".tmp";
    out = Descriptor(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.Valid() && errno != EEXIST) return fail(SystemError("cannot create a temporary file", errno));
  }
  if (!out.Valid()) return fail("cannot create a temporary file: every name is taken");
  const auto discard = [&](std::string why) {
    out.Close();
    ::unlinkat(folder, temporary.c_str(), 0);
    return fail(std::move(why));
  };
  if (!WriteAll(out.Get(), bytes)) return discard(SystemError("cannot write", errno));
  // A replaced file keeps its permissions.
  if (exists) ::fchmod(out.Get(), present.st_mode & 0777);
  if (::fsync(out.Get()) != 0) return discard(SystemError("cannot write", errno));
  if (out.Close() != 0) return discard(SystemError("cannot write", errno));
  const int published = exists ? ::renameat(folder, temporary.c_str(), folder, name.c_str())
                               : PublishNew(folder, temporary.c_str(), name.c_str());
  if (published != 0) {
    const int error = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    return fail(error == EEXIST ? "refused: the file exists already" : SystemError("cannot write", error));
  }
  ::fsync(folder);
  return {};
}

std::optional<kiln::UTF16String> WorkRoot::RealPathInside(const kiln::UTF16String& path) const {
  const Parts parts = Split(path);
  if (!parts.error.empty()) return std::nullopt;
  std::string joined = mRealPath == "/" ? std::string() : mRealPath;
  for (const std::string& name : parts.names) joined += "/" + name;
  std::unique_ptr<char, decltype(&::free)> real(::realpath(joined.c_str(), nullptr), &::free);
  if (!real) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& name : SplitNames(real.get())) {
    if (!name.empty()) names.push_back(name);
  }
  if (!StartsWith(names, mRealNames) || names.size() == mRealNames.size()) return std::nullopt;
  return Relay::MakeString(real.get());
}

bool WorkRoot::IsRoughCutText(std::string_view text) {
  std::size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (;;) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) return false;
    const std::string_view rest = text.substr(at);
    std::size_t end = std::string_view::npos;
    if (rest.rfind("<?", 0) == 0) {
      end = rest.find("?>", 2);
      if (end != std::string_view::npos) end += 2;
    } else if (rest.rfind("<!--", 0) == 0) {
      end = rest.find("-->", 4);
      if (end != std::string_view::npos) end += 3;
    } else {
      break;
    }
    if (end == std::string_view::npos) return false;
    at += end;
  }
  const std::string_view element = "<roughCut";
  const std::string_view rest = text.substr(at);
  if (rest.rfind(element, 0) != 0 || rest.size() == element.size()) return false;
  const char next = rest[element.size()];
  return next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/' || next == '>';
}

}  // namespace SHD
