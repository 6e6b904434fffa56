// The one folder inside which the reference dispatcher reads and writes files, and
// the kinds of file it may replace there.
//
// Requests name files with paths that the asset library chose, and the asset
// library may be hostile. Which paths lead where is decided by
// kiln::filesupport::ContainedFolder (reads follow links only while they stay below
// the root, writes follow none, every write is whole); this class adds what the
// dispatcher may replace. Every refusal comes back as a text that says why;
// success is the empty text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiln/ContainedFolder.h"
#include "kiln/KilnString.h"

namespace SHD {

class WorkRoot {
 public:
  // The kinds of file the reference dispatcher writes. A write replaces only an
  // existing file of its own kind: a sidecar is a regular file named "*.xmp" that
  // is no asset's own file; a rough cut is a regular file whose text is a
  // roughCut document and that is no media file the project knows.
  enum class Kind { Sidecar, RoughCut };
  using Existing = kiln::filesupport::ContainedFolder::Existing;

  // folder: the root as the host names it; empty for the current directory. The
  // folder is opened now: a root that cannot be opened refuses every request.
  explicit WorkRoot(const std::string& folder) : mFolder(folder) {}

  // The root's real path, or empty when it could not be opened.
  const std::string& RealPath() const { return mFolder.RealPath(); }

  // Refusal of a path before anything touches the disk: empty, NUL, "..", an
  // absolute path outside the root, a path that names a folder. Empty when the path
  // may be used.
  std::string Check(const kiln::UTF16String& path) const;

  // Reads a regular file below the root, at most limit bytes.
  std::string Read(const kiln::UTF16String& path, std::size_t limit, std::string& bytes) const;

  // Writes bytes to the path whole (see ContainedFolder::Write), after the rules of
  // its kind.
  std::string Write(const kiln::UTF16String& path, Kind kind, Existing existing, const std::string& bytes) const;

  // The absolute real path of an existing file below the root, for the project's
  // file-time helpers; nothing when the path is refused, missing or leads outside.
  std::optional<kiln::UTF16String> RealPathInside(const kiln::UTF16String& path) const;

  // True when the text, past a byte-order mark, an XML declaration, comments and
  // white space, opens with a roughCut element.
  static bool IsRoughCutText(std::string_view text);

 private:
  std::string RefuseProjectMedia(const std::vector<std::string>& names, Kind kind) const;

  kiln::filesupport::ContainedFolder mFolder;
};

}  // namespace SHD
