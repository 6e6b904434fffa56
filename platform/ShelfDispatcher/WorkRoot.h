// The one folder inside which the reference dispatcher reads and writes files.
//
// Requests name files with paths that the asset library chose, and the asset
// library may be hostile. Every path is taken relative to the root (an absolute
// path only when it lies below the root); a path holding a NUL character or a ".."
// component is refused outright. Writes walk the path from the root's own open
// folder one component at a time and never follow a symbolic link; reads follow
// links only as far as they stay below the root. Every refusal comes back as a
// text that says why; success is the empty text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiln/KilnString.h"

namespace SHD {

class WorkRoot {
 public:
  // The kinds of file the reference dispatcher writes. A write replaces only an
  // existing file of its own kind: a sidecar is a regular file named "*.xmp" that
  // is no asset's own file; a rough cut is a regular file whose text is a
  // roughCut document and that is no media file the project knows.
  enum class Kind { Sidecar, RoughCut };
  enum class Existing { MayReplace, MustNotExist };

  // folder: the root as the host names it; empty for the current directory. The
  // folder is opened now: a root that cannot be opened refuses every request.
  explicit WorkRoot(const std::string& folder);
  ~WorkRoot();
  WorkRoot(const WorkRoot&) = delete;
  WorkRoot& operator=(const WorkRoot&) = delete;

  // The root's real path, or empty when it could not be opened.
  const std::string& RealPath() const { return mRealPath; }

  // Refusal of a path before anything touches the disk: empty, NUL, "..", an
  // absolute path outside the root, a path that names a folder. Empty when the path
  // may be used.
  std::string Check(const kiln::UTF16String& path) const;

  // Reads a regular file whose real path lies below the root, at most limit bytes.
  std::string Read(const kiln::UTF16String& path, std::size_t limit, std::string& bytes) const;

  // Writes bytes to the path through a temporary file in the same folder and a
  // rename, so that the file holds either its old or its new text, never a part.
  // Missing folders below the root are created (and removed again when the write
  // fails).
  std::string Write(const kiln::UTF16String& path, Kind kind, Existing existing, const std::string& bytes) const;

  // The absolute real path of an existing file below the root, for the project's
  // file-time helpers; nothing when the path is refused, missing or leads outside.
  std::optional<kiln::UTF16String> RealPathInside(const kiln::UTF16String& path) const;

  // True when the text, past a byte-order mark, an XML declaration, comments and
  // white space, opens with a roughCut element.
  static bool IsRoughCutText(std::string_view text);

 private:
  struct Parts {
    std::vector<std::string> names;  // below the root, none empty, "." or ".."
    std::string error;
  };
  Parts Split(const kiln::UTF16String& path) const;
  std::string RefuseProjectMedia(const std::vector<std::string>& names, Kind kind) const;

  int mFolder = -1;
  std::string mRealPath;
  std::vector<std::string> mRealNames;
  std::vector<std::string> mNamedNames;
};

}  // namespace SHD
