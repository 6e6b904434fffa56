/*
 * Builds immutable strings and converts between UTF-8 text and the host's UTF-16 strings. It also
 * does small path operations on UTF-16 paths, accepting both '/' and '\\' as separators.
 */
#include <filesystem>
#include <system_error>

#include "Relay/ImmutableString.h"
#include "Relay/PathUtils.h"
#include "Relay/StringUtils.h"
#include "kiln/UTFConversion.h"

namespace Relay {

ImmutableString::ImmutableString() : ImmutableString(std::string()) {}

// The text is moved into a shared_ptr to a const string, so it cannot change after construction.
ImmutableString::ImmutableString(std::string text) : mText(std::make_shared<const std::string>(std::move(text))) {}

kiln::UTF16String MakeString(std::string_view text) { return kiln::utility::UTF8to16(text); }

// A null pointer gives an empty string instead of being read.
kiln::UTF16String MakeString(const char16_t* text) { return text ? kiln::UTF16String(text) : kiln::UTF16String(); }

std::string MakeStdString(std::u16string_view text) { return kiln::utility::UTF16to8(text); }

}  // namespace Relay

namespace Relay::PathUtils {
namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

kiln::UTF16String GetFilePart(const kiln::UTF16String& path) {
  // Both separators are searched, so "a/b\\c.txt" gives "c.txt". A path with no separator is
  // returned whole, and one ending in a separator gives an empty string.
  const auto slash = path.find_last_of(u"/\\");
  return slash == kiln::UTF16String::npos ? path : path.substr(slash + 1);
}

kiln::UTF16String CombinePaths(const kiln::UTF16String& base, const kiln::UTF16String& name) {
  if (base.empty()) return name;
  if (name.empty()) return base;
  // The joining separator is a backslash only when base has a backslash and no slash. For example
  // "C:\\dir" plus "/x" gives "C:\\dir\\x", while mixed or slash-only bases are joined with '/'.
  const bool windowsStyle = base.find(u'\\') != kiln::UTF16String::npos && base.find(u'/') == kiln::UTF16String::npos;
  kiln::UTF16String joined = base;
  if (!IsSeparator(joined.back())) joined.push_back(windowsStyle ? u'\\' : u'/');
  // Leading separators of name are skipped, so the join never doubles a separator.
  std::size_t start = 0;
  while (start < name.size() && IsSeparator(name[start])) ++start;
  joined.append(name, start);
  return joined;
}

bool ExistsOnDisk(const kiln::UTF16String& path) {
  if (path.empty()) return false;
  std::error_code error;
  // The error_code overload turns a filesystem error into false instead of throwing. u8path reads
  // the UTF-8 form of the path.
  return std::filesystem::exists(std::filesystem::u8path(MakeStdString(path)), error);
}

}  // namespace Relay::PathUtils
