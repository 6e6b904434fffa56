// Files below one folder, for callers that take paths from someone they do not
// trust: the reference dispatcher (paths that the asset library names), the
// reference host's file actions and its HTTP files (paths that a local page names).
//
// A path is taken relative to the folder; an absolute path only when it lies below
// the folder (by its real path or by the path it was opened with). A path holding a
// NUL character or a ".." component is refused before the disk is touched. The rest
// is decided against the real file system, one name at a time from descriptors of
// folders already reached, never from the text of a resolved path:
// - Open and Read follow a symbolic link only while every step stays below the
//   folder. A link whose target climbs above the folder or names an absolute path
//   elsewhere is refused, even where a later step would come back in; a dangling
//   link is a missing file.
// - Write follows no link at all: a linked folder on the way, even one that points
//   inside, and a link at the target, dangling or not, are refused.
// - Names of the temporary files that writes use are refused everywhere (in a path,
//   in a link's target), so that what a killed write leaves behind is never read or
//   replaced as if it were a real file.
// Every refusal is a text that says why; success is the empty text. The class is
// not thread-safe beyond its const calls sharing one descriptor (each call works on
// a duplicate). It guards against paths, not against another program renaming the
// folders while a call runs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PlatformExport.h"

namespace kiln::filesupport {

// An open file descriptor, closed when dropped.
class PLATFORM_API FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : mFd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return mFd; }
  bool Valid() const { return mFd >= 0; }
  // Hands the descriptor over; the caller closes it.
  int Release() { return std::exchange(mFd, -1); }
  // Closes now and returns close's result: for a written file its failure can be
  // the first sign that the bytes did not reach the disk.
  int Close();

 private:
  int mFd = -1;
};

class PLATFORM_API ContainedFolder {
 public:
  // Names that begin with "." (hidden files and folders): allowed, or refused on
  // every step of the way, links and their targets included.
  enum class Hidden { Allow, Refuse };
  enum class Existing { MayReplace, MustNotExist };
  enum class Problem { None, Missing, Refused, Failed };

  // folder: as the caller names it; empty for the current directory. It is opened
  // now, so a later change of directory does not move it; a folder that cannot be
  // opened refuses every call.
  explicit ContainedFolder(const std::string& folder);
  ~ContainedFolder();
  ContainedFolder(const ContainedFolder&) = delete;
  ContainedFolder& operator=(const ContainedFolder&) = delete;

  bool IsOpen() const { return mFolder >= 0; }
  // The folder's real path, or empty when it could not be opened.
  const std::string& RealPath() const { return mRealPath; }

  // What a path names below the folder by its text alone: the names (none empty,
  // "." or ".."), or why it is refused.
  struct Names {
    std::vector<std::string> names;
    bool endsAsFolder = false;  // empty, or ends in "/" or "."
    std::string error;
  };
  Names Locate(std::string_view path) const;

  // The refusal of a path that must name a file, before the disk is touched: what
  // Locate refuses, and an empty path or one that ends as a folder. Empty when the
  // path may be used.
  std::string CheckFileName(std::string_view path) const;

  // An existing regular file or folder, opened for reading; links followed while
  // they stay inside. A path that ends as a folder names the folder itself ("" is
  // the folder of this object). Only regular files and folders are opened: a pipe
  // or a device is refused without being opened.
  struct Found {
    FileDescriptor file;
    bool folder = false;
    std::vector<std::string> names;  // the real names below the folder; none for the folder itself
    Problem problem = Problem::None;
    std::string error;  // empty exactly when problem is None
  };
  Found Open(std::string_view path, Hidden hidden = Hidden::Allow) const;

  // The absolute real path of what Open found.
  std::string RealPathOf(const Found& found) const;

  // Reads a regular file that CheckFileName and Open accept, at most limit bytes.
  // Returns the refusal or failure, or empty with the bytes; problem, given, tells
  // a missing file from a refusal.
  std::string Read(std::string_view path, std::size_t limit, std::string& bytes, Problem* problem = nullptr) const;

  // Replaces or creates the file at a path that CheckFileName accepts, whole: the
  // bytes go to a temporary file in the target's folder, are flushed to the disk,
  // and the temporary file then takes the target's name, so that the name holds
  // the old file or the new one, never a part. A replaced file keeps its
  // permissions. Missing folders below this one are created, and removed again when
  // the write fails; the temporary file is removed on every failure.
  // Returns the refusal or failure (for a failed write: "cannot write the file: "
  // and the system's reason), or empty.
  std::string Write(std::string_view path, const std::string& bytes, Existing existing) const;

  // The same, and an existing regular file is replaced only when check, given the
  // file's first headBytes bytes, returns empty; otherwise its text is the refusal.
  struct ReplaceCheck {
    std::size_t headBytes = 0;
    std::function<std::string(std::string_view head)> check;
  };
  std::string Write(std::string_view path, const std::string& bytes, Existing existing,
                    const ReplaceCheck& mayReplace) const;

  // True for the names Write gives its temporary files.
  static bool IsTemporaryName(std::string_view name);

 private:
  std::string RefuseName(const std::string& name, Hidden hidden) const;
  // The names below the folder of an absolute path's names, if it lies below.
  bool StripRoot(std::vector<std::string>& names) const;

  int mFolder = -1;
  std::string mRealPath;
  std::vector<std::string> mRealNames;
  std::vector<std::string> mNamedNames;
};

}  // namespace kiln::filesupport
