/*
 * Checks text and names against what XML 1.0 and its namespaces accept. FindUncarriable scans code
 * units and skips runs of printable ASCII four at a time; ReplaceUncarriable builds on it. Name
 * characters take an ASCII test first and otherwise a binary search of the range tables.
 * NameLength and SplitQualifiedName feed IsXMLName, IsPrefixDeclaration and ReadPropertyName, and
 * IsNamespaceName checks the URI side. No state is shared between calls.
 */
#include "Codec/XMLNames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace AC {
namespace {

using View = std::u16string_view;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

#include "Codec/XMLNameTables.inc"

// Finds the last range whose start is at most c, then checks c against that range's end; for
// example, with {0xC0,0xD6},{0xD8,0xF6} and c = 0xD7 the candidate ends at 0xD6, so the result is
// false. This holds only if the table is sorted by start.
template <std::size_t N>
bool InRanges(const char16_t (&ranges)[N][2], char32_t c) {
  // Characters beyond the basic plane are never in a table, so they never count as name
  // characters.
  if (c > 0xFFFF) return false;
  const auto* after = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                       [](char32_t value, const char16_t(&range)[2]) { return value < range[0]; });
  return after != std::begin(ranges) && c <= (*(after - 1))[1];
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

bool IsXMLChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::size_t FindUncarriable(View text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    while (i + 4 <= text.size() && FourPrintableASCII(text.data() + i)) i += 4;
    if (i == text.size()) break;
    const char16_t c = text[i];
    if (c >= 0x20 && c < 0xD800) continue;
    if (c == u'\t' || c == u'\n' || c == u'\r') continue;
    // A complete pair passes both of its units; a lone half falls through to the return below.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
      continue;
    }
    // Anything not returned here, such as U+E000 to U+FFFD, is carriable.
    if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) return i;
  }
  return View::npos;
}

kiln::UTF16String ReplaceUncarriable(View text) {
  kiln::UTF16String out(text);
  // Each search resumes one unit past the last find. Replacement is unit for unit, so positions in
  // out match positions in text.
  for (std::size_t at = FindUncarriable(text); at != View::npos; at = FindUncarriable(text, at + 1)) {
    out[at] = u'\uFFFD';
  }
  return out;
}

std::string CodeUnitText(char16_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "U+";
  // Takes four hex digits, highest nibble first: 0x000C gives "U+000C".
  for (int shift = 12; shift >= 0; shift -= 4) text.push_back(kDigits[(c >> shift) & 0xF]);
  return text;
}

// Names every reader of a notification takes: the host's parser and Chromium's read
// the fifth edition's names, Firefox's parser only the older, smaller set within
// the basic plane (tools/xml-name-tables.py), which they all read.
bool IsNameStartChar(char32_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':';
  return InRanges(kNameStartRanges, c);
}

bool IsNameChar(char32_t c) {
  if (c < 0x80) return IsNameStartChar(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
  return InRanges(kNameRanges, c);
}

std::size_t NameLength(View text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size()) {
    char32_t c = text[i];
    std::size_t units = 1;
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Decodes the pair; D83D DE00 gives 0x1F600. InRanges rejects every such value, so a pair
      // always ends the name.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      break;
    }
    if (!(i == at ? IsNameStartChar(c) : IsNameChar(c))) break;
    i += units;
  }
  return i - at;
}

bool IsXMLName(View text) { return !text.empty() && NameLength(text, 0) == text.size(); }

bool SplitQualifiedName(View name, View& prefix, View& local) {
  const std::size_t colon = name.find(u':');
  if (colon == View::npos) {
    prefix = {};
    local = name;
    return true;
  }
  prefix = name.substr(0, colon);
  local = name.substr(colon + 1);
  // "a:b" passes. ":b" fails because the prefix is empty, "a:" fails because the local part is
  // empty, "a:b:c" fails on the second colon, and "a:1b" fails because '1' cannot start a name.
  return colon > 0 && local.find(u':') == View::npos && !local.empty() && NameLength(local, 0) == local.size();
}

// The browsers' parsers refuse a declaration whose name does not parse as a URI
// reference; a name outside the part taken here only costs what depends on it.
bool IsNamespaceName(View name) {
  auto isAlpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  constexpr View kOthers = u"-._~!$&'()*+,;=:@/?#%";
  std::size_t hashes = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (!isAlpha(c) && !isDigit(c) && kOthers.find(c) == View::npos) return false;
    if (c == u'#') ++hashes;
    // A '%' must be followed by two hex digits.
    if (c == u'%' && !(i + 2 < name.size() && IsHexDigit(name[i + 1]) && IsHexDigit(name[i + 2]))) return false;
  }
  if (hashes > 1) return false;
  // A colon before any "/", "?" or "#" ends a scheme.
  std::size_t rest = 0;
  // In "urn:x" the colon comes first and ends a scheme. In "a/b:c" the '/' comes first, so there
  // is no scheme.
  const std::size_t schemeEnd = name.find_first_of(u":/?#");
  if (schemeEnd != View::npos && name[schemeEnd] == u':') {
    if (schemeEnd == 0 || !isAlpha(name[0])) return false;
    for (std::size_t i = 1; i < schemeEnd; ++i) {
      if (!isAlpha(name[i]) && !isDigit(name[i]) && name[i] != u'+' && name[i] != u'-' && name[i] != u'.') {
        return false;
      }
    }
    rest = schemeEnd + 1;
  }
  // Without "//" there is no authority to check.
  if (name.substr(rest, 2) != u"//") return true;
  // The authority: user information, host, and a port of digits after a colon.
  const std::size_t authority = rest + 2;
  // The authority runs to the next '/', '?' or '#'; at npos the length overflows past the end and
  // substr clamps it.
  const View hostAndMore = name.substr(authority, name.find_first_of(u"/?#", authority) - authority);
  const std::size_t at = hostAndMore.find(u'@');
  if (at != View::npos && hostAndMore.find(u'@', at + 1) != View::npos) return false;
  const View hostPort = at == View::npos ? hostAndMore : hostAndMore.substr(at + 1);
  const std::size_t colon = hostPort.find(u':');
  if (colon == View::npos) return true;
  // A colon must be followed by a port of digits only, which also refuses a bracketed IP literal
  // such as "[::1]".
  if (colon + 1 == hostPort.size()) return false;
  for (std::size_t i = colon + 1; i < hostPort.size(); ++i) {
    if (!isDigit(hostPort[i])) return false;
  }
  return true;
}

bool IsPrefixDeclaration(View prefix, View uri) {
  if (!IsXMLName(prefix) || prefix.find(u':') != View::npos || prefix == u"xmlns") return false;
  // "xml" is accepted only with its own namespace, and no prefix may be bound to the namespace of
  // declarations.
  if ((prefix == u"xml") != (uri == kXMLNamespace) || uri == kXMLNSNamespace) return false;
  return !uri.empty() && IsNamespaceName(uri);
}

PropertyNameReading ReadPropertyName(View name, View prefix, View uri) {
  View namePrefix, local;
  if (!IsXMLName(name) || !SplitQualifiedName(name, namePrefix, local)) return PropertyNameReading::kUnreadable;
  if (!IsElementName(namePrefix, local)) return PropertyNameReading::kUnreadable;
  if (namePrefix.empty()) return PropertyNameReading::kUnprefixed;
  // A prefixed name is readable only under the namespace's own prefix, and never under "xml".
  if (namePrefix != prefix || prefix == u"xml") return PropertyNameReading::kUnreadable;
  if (!IsPrefixDeclaration(prefix, uri) || uri.find(u'&') != View::npos) return PropertyNameReading::kUnreadable;
  return PropertyNameReading::kOwnPrefix;
}

}  // namespace AC
