#include "Panel/PanelMarkup.h"

#include <algorithm>
#include <vector>

#include "Codec/XMLNames.h"
#include "kiln/KilnString.h"

namespace AC {
namespace {

using View = std::u16string_view;

constexpr View kCDataOpen = u"<![CDATA[";
constexpr View kCDataClose = u"]]>";

bool IsDigit(char16_t c, bool hex) {
  return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
}

unsigned DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return c - u'A' + 10;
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

bool IsSpaceChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// White space between the parts of a tag. A carriage return could stand there,
// but in a value's text it stands for one that the panel must read back, and a
// tag has no place for the reference that would carry it.
bool IsTagSpaceChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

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
      if (defaultDeclaration) {
        // An empty default declaration undoes one; the reserved namespaces cannot be the default.
        if (uri == kXMLNamespace || uri == kXMLNSNamespace) return false;
        if (!uri.empty() && !IsNamespaceName(uri)) return false;
      } else if (!IsPrefixDeclaration(local, uri)) {
        return false;
      }
      if (!defaultDeclaration && local != u"xml") mBindings.push_back({local, std::move(uri)});
    }
    View prefix, local;
    if (!SplitQualifiedName(name, prefix, local) || !IsElementName(prefix, local)) return false;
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
