// The files of one served folder: a request's path to an open file, or the status
// that refuses it. Containment is the platform's one check (kiln::filesupport::
// ContainedFolder): no link leads out, no hidden name is served, on the way or at
// the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kiln/ContainedFolder.h"

namespace AC::tools::live {

class StaticFiles {
 public:
  // folder: the served folder; throws std::runtime_error when it cannot be opened.
  explicit StaticFiles(const std::string& folder);

  struct File {
    int status = 404;                        // 200, 403 (the path climbs or holds a NUL) or 404
    kiln::filesupport::FileDescriptor file;  // open when status is 200
    const char* type = "";                   // its Content-Type
  };
  // path: percent-decoded, taken below the folder ("/" is the folder); a folder
  // gives its index.html.
  File Find(std::string_view path) const;

 private:
  kiln::filesupport::ContainedFolder mFolder;
};

// The request target's path, percent-decoded; false for a target that is no path
// or decodes to a NUL.
bool DecodeTarget(std::string_view target, std::string& path);

}  // namespace AC::tools::live
