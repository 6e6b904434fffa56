/*
 * Keeps the dispatcher's file work below one root by turning each UTF-16 path into a narrow string
 * and handing it to ContainedFolder, which decides where a path leads. Write adds the rules of a
 * file's kind before anything reaches the disk: the name's extension, a roughCut test on the new
 * text, a refusal of paths the project knows as media, and, for rough cuts, a test on the head of
 * any file being replaced. Every method answers with a refusal text, and the empty text means the
 * request went through.
 */
#include "ShelfDispatcher/WorkRoot.h"

#include "Deck/Project.h"
#include "Relay/StringUtils.h"

namespace SHD {

namespace {

using kiln::filesupport::ContainedFolder;

// The head of an existing file that tells a rough cut from anything else.
constexpr std::size_t kKindProbeBytes = 64 * 1024;

// Compares the last four characters after lowering ASCII letters only, so "Take.XMP" counts as a
// sidecar while ".xmp" alone (size 4) does not.
bool HasSidecarExtension(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return extension == ".xmp";
}

}  // namespace

std::string WorkRoot::Check(const kiln::UTF16String& path) const {
  return mFolder.CheckFileName(Relay::MakeStdString(path));
}

// The comparison is lexical: both sides go through Locate, so "." and empty steps drop out and an
// absolute path loses its root prefix, but links are not followed. Media paths that Locate
// refuses, such as paths outside the root, never match.
std::string WorkRoot::RefuseProjectMedia(const std::vector<std::string>& names, Kind kind) const {
  for (const auto& info : DK::QVProject::GetInstance()->GetAssetMediaInfoList()) {
    const DK::AssetMediaType type = info->GetAssetMediaType();
    const bool roughCut = type == DK::kAssetMediaType_RoughCut || type == DK::kAssetMediaType_RCSubClip;
    // A rough-cut write skips rough-cut and subclip assets, so it may replace the project's own
    // rough-cut files but no other media.
    if (kind == Kind::RoughCut && roughCut) continue;
    const ContainedFolder::Names known = mFolder.Locate(Relay::MakeStdString(info->GetMediaPath()));
    if (known.error.empty() && known.names == names) {
      return kind == Kind::Sidecar ? "refused: the sidecar path is the own file of an asset the project knows"
                                   : "refused: the file is the media file of an asset the project knows";
    }
  }
  return {};
}

std::string WorkRoot::Read(const kiln::UTF16String& path, std::size_t limit, std::string& bytes) const {
  return mFolder.Read(Relay::MakeStdString(path), limit, bytes);
}

std::string WorkRoot::Write(const kiln::UTF16String& path, Kind kind, Existing existing,
                            const std::string& bytes) const {
  const std::string text = Relay::MakeStdString(path);
  if (std::string why = mFolder.CheckFileName(text); !why.empty()) return why;
  // CheckFileName has passed, so endsAsFolder was false and names holds at least one step; back()
  // is the file's own name.
  const std::vector<std::string> names = mFolder.Locate(text).names;
  const std::string& name = names.back();
  if (kind == Kind::Sidecar && !HasSidecarExtension(name)) return "refused: a sidecar's name ends in .xmp";
  if (kind == Kind::RoughCut && HasSidecarExtension(name)) {
    return "refused: a rough cut may not take a sidecar's name (.xmp)";
  }
  if (kind == Kind::RoughCut && !IsRoughCutText(bytes)) return "refused: the text is not a roughCut document";
  if (std::string why = RefuseProjectMedia(names, kind); !why.empty()) return why;
  // A sidecar gets no head check: its .xmp name and the media refusal are its only rules for
  // replacing an existing regular file.
  ContainedFolder::ReplaceCheck onlyRoughCuts;
  if (kind == Kind::RoughCut) {
    // Only the first kKindProbeBytes of the existing file are seen, so a rough cut whose comments
    // and declaration fill more than 64 KiB before its element is taken as something else and is
    // not replaced.
    onlyRoughCuts = {kKindProbeBytes, [](std::string_view head) {
                       return IsRoughCutText(head) ? std::string()
                                                   : "refused: the existing file is not a rough cut, and only a "
                                                     "rough cut is replaced";
                     }};
  }
  return mFolder.Write(text, bytes, existing, onlyRoughCuts);
}

// The real path joins the root's real path with the names that Open walked, so links inside the
// root come back resolved.
std::optional<kiln::UTF16String> WorkRoot::RealPathInside(const kiln::UTF16String& path) const {
  const std::string text = Relay::MakeStdString(path);
  if (!mFolder.CheckFileName(text).empty()) return std::nullopt;
  const ContainedFolder::Found found = mFolder.Open(text);
  if (found.problem != ContainedFolder::Problem::None) return std::nullopt;
  return Relay::MakeString(mFolder.RealPathOf(found));
}

// Skips a UTF-8 byte-order mark, then white space, "<?...?>" and "<!--...-->" blocks in any order;
// an unterminated one, an empty text or a text of only white space gives false. For example,
// "<?xml version='1.0'?>\n<roughCut>" is true, while "<roughCutX>" and "<!DOCTYPE x><roughCut>"
// are false.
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
  // A text that ends right after "<roughCut" is refused here, which also keeps the index below in
  // range.
  if (rest.rfind(element, 0) != 0 || rest.size() == element.size()) return false;
  const char next = rest[element.size()];
  return next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/' || next == '>';
}

}  // namespace SHD
