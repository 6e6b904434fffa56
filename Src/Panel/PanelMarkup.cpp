#include "Panel/PanelMarkup.h"

#include <algorithm>
#include <vector>

#include "kiln/KilnString.h"

namespace AC {
namespace {

using View = std::u16string_view;

constexpr View kCDataOpen = u"<![CDATA[";
constexpr View kCDataClose = u"]]>";

// The namespaces that a namespace-aware parser knows without a declaration.
constexpr View kXMLNamespace = u"http://www.w3.org/XML/1998/namespace";
constexpr View kXMLNSNamespace = u"http://www.w3.org/2000/xmlns/";

bool IsDigit(char16_t c, bool hex) {
  return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
}

unsigned DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return c - u'A' + 10;
}

// The characters an XML 1.0 document may hold, also by reference.
bool IsXMLChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Length of the reference that starts at text[at] ("&amp;", "&#38;", "&#x26;"), or 0
// when "&" starts none: a document without a DTD knows only these, and a character
// reference must name a character that XML allows ("&#0;" or "&#xD800;" read as
// text are references to nothing a parser accepts). The character it stands for
// goes to *character when given.
std::size_t ReferenceLength(View text, std::size_t at, char32_t* character = nullptr) {
  static constexpr struct {
    View name;
    char16_t character;
  } kNamed[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
  for (const auto& named : kNamed) {
    if (text.substr(at, named.name.size()) == named.name) {
      if (character) *character = named.character;
      return named.name.size();
    }
  }
  if (text.substr(at, 2) != u"&#") return 0;
  std::size_t i = at + 2;
  const bool hex = i < text.size() && text[i] == u'x';
  if (hex) ++i;
  const std::size_t digits = i;
  char32_t value = 0;
  while (i < text.size() && IsDigit(text[i], hex)) {
    // Past the last character the value can only grow; stop it there so that it
    // cannot wrap round to an allowed one.
    if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + DigitValue(text[i]);
    ++i;
  }
  if (i == digits || i >= text.size() || text[i] != u';' || !IsXMLChar(value)) return 0;
  if (character) *character = value;
  return i + 1 - at;
}

// XML 1.0 (fifth edition) names, as the host's parser and the panel's read them.
bool IsNameStartChar(char32_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsSpaceChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// White space between the parts of a tag. A carriage return could stand there,
// but in a value's text it stands for one that the panel must read back, and a
// tag has no place for the reference that would carry it.
bool IsTagSpaceChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// Length of the name that starts at text[at], or 0. A character beyond the basic
// plane counts by its surrogate pair.
std::size_t NameLength(View text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size()) {
    char32_t c = text[i];
    std::size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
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

// Whether a processing instruction may start at text[at] ("<?"): a target that is
// a name other than "xml" in any letter case, which ends at white space or "?>".
// A namespace-aware parser also refuses a colon in the target.
bool IsProcessingInstructionStart(View text, std::size_t at) {
  const std::size_t length = NameLength(text, at + 2);
  if (length == 0 || text.substr(at + 2, length).find(u':') != View::npos) return false;
  if (length == 3) {
    const View target = text.substr(at + 2, 3);
    if ((target[0] | 0x20) == u'x' && (target[1] | 0x20) == u'm' && (target[2] | 0x20) == u'l') return false;
  }
  const std::size_t end = at + 2 + length;
  return end < text.size() && (IsSpaceChar(text[end]) || text.substr(end, 2) == u"?>");
}

// An attribute value as a parser hands it on: references replaced by their
// characters, white space written as such turned into spaces.
kiln::UTF16String NormalisedAttributeValue(View raw) {
  kiln::UTF16String value;
  for (std::size_t i = 0; i < raw.size();) {
    char32_t c = raw[i];
    std::size_t length = 1;
    if (c == u'&') {
      length = std::max<std::size_t>(ReferenceLength(raw, i, &c), 1);  // checked before: always a reference
    } else if (IsSpaceChar(raw[i])) {
      c = u' ';
    }
    if (c >= 0x10000) {
      value.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      value.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      value.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return value;
}

// Whether a namespace name is a URI reference that every panel's parser takes: the
// browsers' parsers refuse a declaration whose name does not parse as a URI
// reference. This is a safe part of that syntax (no IP literals, no characters
// outside it), not all of it; a name outside it only costs the value its markup.
bool IsNamespaceName(View name) {
  auto isAlpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  constexpr View kOthers = u"-._~!$&'()*+,;=:@/?#%";
  std::size_t hashes = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (!isAlpha(c) && !isDigit(c) && kOthers.find(c) == View::npos) return false;
    if (c == u'#') ++hashes;
    if (c == u'%' && !(i + 2 < name.size() && IsDigit(name[i + 1], true) && IsDigit(name[i + 2], true))) return false;
  }
  if (hashes > 1) return false;
  // A colon before any "/", "?" or "#" ends a scheme.
  std::size_t rest = 0;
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
  if (name.substr(rest, 2) != u"//") return true;
  // The authority: user information, host, and a port of digits after a colon.
  const std::size_t authority = rest + 2;
  const View hostAndMore = name.substr(authority, name.find_first_of(u"/?#", authority) - authority);
  const std::size_t at = hostAndMore.find(u'@');
  if (at != View::npos && hostAndMore.find(u'@', at + 1) != View::npos) return false;
  const View hostPort = at == View::npos ? hostAndMore : hostAndMore.substr(at + 1);
  const std::size_t colon = hostPort.find(u':');
  if (colon == View::npos) return true;
  if (colon + 1 == hostPort.size()) return false;
  for (std::size_t i = colon + 1; i < hostPort.size(); ++i) {
    if (!isDigit(hostPort[i])) return false;
  }
  return true;
}

// Splits a name into prefix (empty when there is none) and local part; false when
// it is not a qualified name: more than one colon, or a colon that does not stand
// between a prefix and a local part that could start a name.
bool SplitQualifiedName(View name, View& prefix, View& local) {
  const std::size_t colon = name.find(u':');
  if (colon == View::npos) {
    prefix = {};
    local = name;
    return true;
  }
  prefix = name.substr(0, colon);
  local = name.substr(colon + 1);
  return colon > 0 && local.find(u':') == View::npos && !local.empty() && NameLength(local, 0) == local.size();
}

// The namespace declarations in force inside one value. The document around a value
// declares none, so every prefix that the value's markup uses must be declared in
// the value itself, and a namespace-aware parser (every browser's) refuses the
// whole notification otherwise.
class NamespaceScope {
 public:
  struct Attribute {
    View name;
    View value;
  };

  // Checks the start tag of an element with the given name and attributes and
  // opens its scope; false when a namespace-aware parser would refuse it.
  bool Open(View name, const std::vector<Attribute>& attributes) {
    mMarks.push_back(mBindings.size());
    for (const Attribute& attribute : attributes) {
      View prefix, local;
      if (!SplitQualifiedName(attribute.name, prefix, local)) return false;
      const bool defaultDeclaration = prefix.empty() && local == u"xmlns";
      if (!defaultDeclaration && prefix != u"xmlns") continue;
      kiln::UTF16String uri = NormalisedAttributeValue(attribute.value);
      if (local == u"xmlns" && !defaultDeclaration) return false;  // the prefix "xmlns" is not declared
      if (defaultDeclaration || local != u"xml") {
        if (uri == kXMLNamespace || uri == kXMLNSNamespace) return false;
      } else if (uri != kXMLNamespace) {
        return false;  // "xml" may be declared, but only to its own namespace
      }
      if (uri.empty() ? !defaultDeclaration : !IsNamespaceName(uri)) return false;
      if (!defaultDeclaration && local != u"xml") mBindings.push_back({local, std::move(uri)});
    }
    View prefix, local;
    if (!SplitQualifiedName(name, prefix, local)) return false;
    // An element in the "xml" namespace is legal but serves nothing here; it is
    // refused as one case fewer for every panel's parser.
    if (!prefix.empty() && !Bound(prefix)) return false;
    std::vector<std::pair<View, View>> expanded;  // (namespace, local part) of prefixed attributes
    for (const Attribute& attribute : attributes) {
      SplitQualifiedName(attribute.name, prefix, local);
      if (prefix.empty() || prefix == u"xmlns") continue;
      View uri;
      if (prefix == u"xml") {
        // Of the attributes in the "xml" namespace, those whose values no parser checks.
        if (local != u"lang" && local != u"space" && local != u"base") return false;
        if (local == u"space" && attribute.value != u"default" && attribute.value != u"preserve") return false;
        uri = kXMLNamespace;
      } else {
        const kiln::UTF16String* bound = Bound(prefix);
        if (!bound) return false;
        uri = *bound;
      }
      for (const auto& seen : expanded) {
        if (seen.first == uri && seen.second == local) return false;
      }
      expanded.emplace_back(uri, local);
    }
    return true;
  }

  void Close() {
    mBindings.resize(mMarks.back(), {View(), kiln::UTF16String()});
    mMarks.pop_back();
  }

 private:
  const kiln::UTF16String* Bound(View prefix) const {
    for (auto binding = mBindings.rbegin(); binding != mBindings.rend(); ++binding) {
      if (binding->first == prefix) return &binding->second;
    }
    return nullptr;
  }

  std::vector<std::pair<View, kiln::UTF16String>> mBindings;
  std::vector<std::size_t> mMarks;
};

}  // namespace

// Whether text may stand as the content of an element, for a parser with
// namespaces: character data with well formed references, CDATA sections,
// comments, processing instructions, and balanced elements whose prefixes are
// declared. A rough cut's content, for one, is XML of its own. A carriage return
// may stand in character data and attribute values, where the caller writes it as
// a reference; anywhere else it could not read back, and the text is refused.
bool IsWellFormedContent(View text) {
  std::vector<View> open;
  NamespaceScope scope;
  std::vector<NamespaceScope::Attribute> attributes;
  for (std::size_t i = 0; i < text.size();) {
    const View rest = text.substr(i);
    if (rest.substr(0, kCDataOpen.size()) == kCDataOpen) {
      const std::size_t close = text.find(kCDataClose, i + kCDataOpen.size());
      if (close == View::npos || text.substr(i, close - i).find(u'\r') != View::npos) return false;
      i = close + kCDataClose.size();
    } else if (rest.substr(0, 4) == u"<!--") {
      const std::size_t close = text.find(u"--", i + 4);
      if (close == View::npos || text.substr(close, 3) != u"-->") return false;
      if (text.substr(i, close - i).find(u'\r') != View::npos) return false;
      i = close + 3;
    } else if (rest.substr(0, 2) == u"<?") {
      const std::size_t close = text.find(u"?>", i + 2);
      if (close == View::npos || !IsProcessingInstructionStart(text, i)) return false;
      if (text.substr(i, close - i).find(u'\r') != View::npos) return false;
      i = close + 2;
    } else if (rest.substr(0, 2) == u"</") {
      const std::size_t length = NameLength(text, i + 2);
      if (length == 0 || open.empty() || open.back() != text.substr(i + 2, length)) return false;
      std::size_t j = i + 2 + length;
      while (j < text.size() && IsTagSpaceChar(text[j])) ++j;
      if (j >= text.size() || text[j] != u'>') return false;
      open.pop_back();
      scope.Close();
      i = j + 1;
    } else if (text[i] == u'<') {
      const std::size_t length = NameLength(text, i + 1);
      if (length == 0) return false;
      const View name = text.substr(i + 1, length);
      attributes.clear();
      std::size_t j = i + 1 + length;
      for (;;) {
        const std::size_t spaceStart = j;
        while (j < text.size() && IsTagSpaceChar(text[j])) ++j;
        if (j >= text.size()) return false;
        if (text[j] == u'>' || text.substr(j, 2) == u"/>") break;
        const std::size_t attributeLength = NameLength(text, j);
        if (j == spaceStart || attributeLength == 0) return false;
        const View attribute = text.substr(j, attributeLength);
        for (const NamespaceScope::Attribute& seen : attributes) {
          if (seen.name == attribute) return false;
        }
        j += attributeLength;
        while (j < text.size() && IsTagSpaceChar(text[j])) ++j;
        if (j >= text.size() || text[j] != u'=') return false;
        ++j;
        while (j < text.size() && IsTagSpaceChar(text[j])) ++j;
        if (j >= text.size() || (text[j] != u'"' && text[j] != u'\'')) return false;
        const std::size_t close = text.find(text[j], j + 1);
        if (close == View::npos) return false;
        const View value = text.substr(j + 1, close - j - 1);
        if (!IsAttributeValue(value, text[j])) return false;
        attributes.push_back({attribute, value});
        j = close + 1;
      }
      if (!scope.Open(name, attributes)) return false;
      if (text[j] == u'>') {
        open.push_back(name);
        i = j + 1;
      } else {
        scope.Close();
        i = j + 2;
      }
    } else if (text[i] == u'&') {
      const std::size_t length = ReferenceLength(text, i);
      if (length == 0) return false;
      i += length;
    } else if (rest.substr(0, kCDataClose.size()) == kCDataClose) {
      return false;
    } else {
      ++i;
    }
  }
  return open.empty();
}

// Whether text may stand as an attribute value between the given quotes.
bool IsAttributeValue(View text, char16_t quote) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == u'<' || text[i] == quote) return false;
    if (text[i] == u'&') {
      const std::size_t length = ReferenceLength(text, i);
      if (length == 0) return false;
      i += length;
    } else {
      ++i;
    }
  }
  return true;
}

}  // namespace AC
