/*
 * Maps request targets to files of one served folder. DecodeTarget turns a raw target into a
 * percent-decoded path. Find strips its leading slashes, checks containment through
 * ContainedFolder, puts a folder's index.html in place of the folder, and takes the Content-Type
 * from the served name's extension.
 */
#include "StaticFiles.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace AC::tools::live {
namespace {

using kiln::filesupport::ContainedFolder;

// The type goes by the text from the last dot on, matched exactly: "app.min.js" gives ".js", while
// "README" or "x.HTML" gives application/octet-stream.
const char* ContentType(const std::string& name) {
  static const std::map<std::string, const char*> sTypes = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".txt", "text/plain; charset=utf-8"},
      {".ts", "text/plain; charset=utf-8"},
  };
  const std::size_t dot = name.rfind('.');
  const auto found = dot == std::string::npos ? sTypes.end() : sTypes.find(name.substr(dot));
  return found == sTypes.end() ? "application/octet-stream" : found->second;
}

// Called only on characters that isxdigit has passed, so a letter of either case maps to 10 to 15:
// 'F' and 'f' both give 15.
int HexDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; }

}  // namespace

StaticFiles::StaticFiles(const std::string& folder) : mFolder(folder) {
  if (!mFolder.IsOpen()) throw std::runtime_error("no panel folder " + folder);
}

StaticFiles::File StaticFiles::Find(std::string_view path) const {
  File result;
  // All leading slashes go: "//a/b" becomes "a/b". A path of slashes only, where find_first_not_of
  // gives npos, becomes empty, the folder itself.
  path.remove_prefix(std::min(path.size(), path.find_first_not_of('/')));
  if (!mFolder.Locate(path).error.empty()) {
    result.status = 403;
    return result;
  }
  std::string served(path);
  ContainedFolder::Found found = mFolder.Open(served, ContainedFolder::Hidden::Refuse);
  if (found.problem == ContainedFolder::Problem::None && found.folder) {
    // No listing: a folder is its index.html or nothing.
    if (!served.empty() && served.back() != '/') served += '/';
    // At the root nothing is left of the path, so no slash is added: "" gives "index.html" and
    // "docs" gives "docs/index.html".
    served += "index.html";
    found = mFolder.Open(served, ContainedFolder::Hidden::Refuse);
  }
  // A refusal (a link out of the folder, a hidden name) is as good as absent.
  if (found.problem != ContainedFolder::Problem::None || found.folder) return result;
  result.status = 200;
  // The type goes by the name asked for, which a link inside the folder may differ from.
  result.type = ContentType(served.substr(served.rfind('/') + 1));
  result.file = std::move(found.file);
  return result;
}

bool DecodeTarget(std::string_view target, std::string& path) {
  // Query and fragment are cut before decoding, so an encoded %3F stays in the path: "/a%3Fb?c"
  // decodes to "/a?b".
  target = target.substr(0, target.find_first_of("?#"));
  if (target.empty() || target[0] != '/') return false;
  path.clear();
  for (std::size_t i = 0; i < target.size(); ++i) {
    char c = target[i];
    if (c == '%') {
      // A '%' needs two hex digits after it within the target, so "/a%4" is refused.
      if (i + 2 >= target.size() || !std::isxdigit(static_cast<unsigned char>(target[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(target[i + 2]))) {
        return false;
      }
      c = static_cast<char>(HexDigit(target[i + 1]) * 16 + HexDigit(target[i + 2]));
      i += 2;
    }
    if (c == '\0') return false;
    path += c;
  }
  return true;
}

}  // namespace AC::tools::live
