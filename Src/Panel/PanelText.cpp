#include "Panel/PanelText.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "kiln/TextScan.h"
#include "kiln/UTFConversion.h"
#include "kiln/XMLEscaping.h"

namespace AC {
namespace {

using View = std::u16string_view;

constexpr View kCDataOpen = u"<![CDATA[";
constexpr View kCDataClose = u"]]>";
// A carriage return in text, as the host's serialisation writes it and as it has to
// reach the panel: a raw one reads back as a line feed, in a CDATA section too.
constexpr View kCarriageReturn = u"&#xD;";
constexpr View kCDataCarriageReturn = u"]]>&#xD;<![CDATA[";

// The namespaces that a namespace-aware parser knows without a declaration.
constexpr View kXMLNamespace = u"http://www.w3.org/XML/1998/namespace";
constexpr View kXMLNSNamespace = u"http://www.w3.org/2000/xmlns/";

// Appends the text that the host's serialisation escaped as element text, decoded:
// the five named references and the carriage return's reference become their
// characters. Returns whether a carriage return was among them.
bool AppendDecodedText(View text, kiln::UTF16String& out) {
  static constexpr struct {
    View reference;
    char16_t character;
  } kReferences[] = {{u"&amp;", u'&'},  {u"&lt;", u'<'},    {u"&gt;", u'>'},
                     {u"&quot;", u'"'}, {u"&apos;", u'\''}, {kCarriageReturn, u'\r'}};
  bool carriageReturn = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = std::min(kiln::Find(text, i, u'&'), text.size());
    out.append(text.substr(i, at - i));
    if (at == text.size()) break;
    i = at + 1;
    out.push_back(u'&');
    for (const auto& known : kReferences) {
      if (text.substr(at, known.reference.size()) == known.reference) {
        out.back() = known.character;
        carriageReturn |= known.character == u'\r';
        i = at + known.reference.size();
        break;
      }
    }
  }
  return carriageReturn;
}

// Appends text whose carriage returns stand where a reference may stand: each
// becomes the reference.
template <class Output>
void AppendWithCarriageReturns(View text, Output& out) {
  for (std::size_t i = 0;;) {
    const std::size_t at = kiln::Find(text, i, u'\r');
    if (at == View::npos) {
      out.Append(text.substr(i));
      return;
    }
    out.Append(text.substr(i, at - i));
    out.Append(kCarriageReturn);
    i = at + 1;
  }
}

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

bool IsAttributeValue(View text, char16_t quote);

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

// Appends the unescaped form of one text (the content of an element) to out. Only
// the XMP packet (packet true) is written between CDATA markers; in any other text
// such markers are the field's own characters.
// Where the unescaped form goes: UTF-16 text, or the UTF-8 bytes the panel gets,
// converted as they are appended so that the document is walked once. Decoded
// values are checked in a scratch buffer before they are appended.
struct UTF16Output {
  kiln::UTF16String text;
  kiln::UTF16String scratch;
  void Append(View part) { text.append(part); }
};
struct UTF8Output {
  std::string text;
  kiln::UTF16String scratch;
  void Append(View part) { kiln::utility::AppendUTF16to8(part, text); }
};

// Appends the unescaped form of one text (the content of an element).
template <class Output>
void AppendUnescapedText(View plain, bool packet, Output& out) {
  const std::size_t firstReference = kiln::Find(plain, 0, u'&');
  if (firstReference == View::npos) {
    out.Append(plain);  // nothing to unescape
    return;
  }
  kiln::UTF16String& scratch = out.scratch;
  scratch.assign(plain.substr(0, firstReference));
  const bool carriageReturn = AppendDecodedText(plain.substr(firstReference), scratch);
  const View decoded(scratch);
  // The packet becomes a real CDATA section. Two things in it cannot stand in one
  // as they are: "]]>" closes the section and opens the next, and a carriage
  // return leaves the section as a reference, since a parser reads a raw one as a
  // line feed (and the pair CR LF as one line feed). So the sections and references
  // read back as the whole packet, whatever it holds.
  if (packet && decoded.size() >= kCDataOpen.size() + kCDataClose.size() &&
      decoded.substr(0, kCDataOpen.size()) == kCDataOpen &&
      decoded.substr(decoded.size() - kCDataClose.size()) == kCDataClose) {
    const View inner = decoded.substr(kCDataOpen.size(), decoded.size() - kCDataOpen.size() - kCDataClose.size());
    out.Append(kCDataOpen);
    std::size_t written = 0;
    for (std::size_t at = 0; (at = kiln::FindEither(inner, at, u'\r', u']')) != View::npos;) {
      if (inner[at] == u'\r') {
        out.Append(inner.substr(written, at - written));
        out.Append(kCDataCarriageReturn);
        written = ++at;
      } else if (inner.substr(at, kCDataClose.size()) == kCDataClose) {
        out.Append(inner.substr(written, at + 2 - written));
        out.Append(u"]]><![CDATA[>");
        written = at += kCDataClose.size();
      } else {
        ++at;
      }
    }
    out.Append(inner.substr(written));
    out.Append(kCDataClose);
    return;
  }
  if (!IsWellFormedContent(decoded)) {
    out.Append(plain);
  } else if (carriageReturn) {
    AppendWithCarriageReturns(decoded, out);
  } else {
    out.Append(decoded);
  }
}

// Appends the unescaped form of one attribute value (between double quotes).
template <class Output>
void AppendUnescapedAttribute(View plain, Output& out) {
  if (kiln::Find(plain, 0, u'&') == View::npos) {
    out.Append(plain);  // nothing to unescape
    return;
  }
  kiln::UTF16String& scratch = out.scratch;
  scratch.clear();
  kiln::xml::utils::AppendDecodedReservedCharacters(plain, scratch);
  out.Append(IsAttributeValue(scratch, u'"') ? View(scratch) : plain);
}

// The unescaped form into out; false when plain is not a document as the encoder
// writes it.
template <class Output>
bool Unescape(View text, Output& out) {
  // Room for a packet's line ends as well: each carriage return, five code units in
  // the plain text, takes seventeen in the unescaped form.
  out.text.reserve(text.size() + text.size() / 4);
  std::size_t i = 0;
  // The last two tags: the packet is the text of <xmp> right after <fileMetadata>.
  View parentTag;
  View lastTag;
  while (i < text.size()) {
    if (text[i] != u'<') {
      const std::size_t end = std::min(kiln::Find(text, i, u'<'), text.size());
      const bool packet = parentTag == u"<fileMetadata>" && lastTag == u"<xmp>";
      AppendUnescapedText(text.substr(i, end - i), packet, out);
      i = end;
      continue;
    }
    // Markup: names are copied as they stand, attribute values reshaped.
    const std::size_t end = kiln::Find(text, i, u'>');
    if (end == View::npos) return false;
    parentTag = lastTag;
    lastTag = text.substr(i, end + 1 - i);
    std::size_t j = i;
    while (j < end) {
      const std::size_t quote = kiln::FindEither(text, j, u'"', u'\'');
      if (quote == View::npos || quote >= end) {
        out.Append(text.substr(j, end - j));
        j = end;
        break;
      }
      const std::size_t close = kiln::Find(text, quote + 1, text[quote]);
      if (close == View::npos) return false;
      out.Append(text.substr(j, quote + 1 - j));
      AppendUnescapedAttribute(text.substr(quote + 1, close - quote - 1), out);
      out.Append(text.substr(close, 1));
      j = close + 1;
    }
    // A ">" inside an attribute value moved the real end further on.
    const std::size_t tagEnd = kiln::Find(text, j, u'>');
    if (tagEnd == View::npos) return false;
    out.Append(text.substr(j, tagEnd + 1 - j));
    i = tagEnd + 1;
  }
  return true;
}

// Appends one value of the start-up document, escaped so that a parser reads it
// back exactly: the reserved characters by name, and by number the white space
// that a parser would otherwise change (a carriage return anywhere; tab and line
// feed in an attribute, where they would read as spaces). A character that XML
// cannot carry at all (a control character other than those three, U+FFFE, U+FFFF,
// an unpaired surrogate) is written as U+FFFD: the document stays well-formed, the
// value keeps its length and the place of the loss shows, and a path with the mark
// in it names no directory the panel could mistake for the real one, as a path
// with the character dropped could. The UTF-8 conversion puts the same mark in
// place of an unpaired surrogate.
void AppendInitInfoValue(View value, bool attribute, kiln::UTF16String& out) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    switch (c) {
      case u'&':
        out += u"&amp;";
        continue;
      case u'<':
        out += u"&lt;";
        continue;
      case u'>':
        out += u"&gt;";
        continue;
      case u'"':
        out += u"&quot;";
        continue;
      case u'\'':
        out += u"&apos;";
        continue;
      case u'\r':
        out += kCarriageReturn;
        continue;
      case u'\t':
        out += attribute ? View(u"&#x9;") : View(u"\t");
        continue;
      case u'\n':
        out += attribute ? View(u"&#xA;") : View(u"\n");
        continue;
      default:
        break;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF) {
      out += value.substr(i, 2);
      ++i;
    } else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
      out += u'\uFFFD';
    } else {
      out += c;
    }
  }
}

}  // namespace

kiln::UTF16String BuildInitInfoDocument(const kiln::UTF16String& extensionID, const kiln::UTF16String& preferences,
                                        const kiln::UTF16String& application, const kiln::UTF16String& javaBin) {
  kiln::UTF16String document = u"<hostNotification><Id>";
  AppendInitInfoValue(extensionID, false, document);
  document += u"</Id><preferences directory=\"";
  AppendInitInfoValue(preferences, true, document);
  document += u"\"/><application directory=\"";
  AppendInitInfoValue(application, true, document);
  document += u"\"/><java homePath=\"";
  AppendInitInfoValue(javaBin, true, document);
  document += u"\"/></hostNotification>";
  return document;
}

kiln::UTF16String FindExtensionID(const kiln::UTF16String& requestData) {
  static const kiln::UTF16String kOpen = u"<extensionID>";
  static const kiln::UTF16String kClose = u"</extensionID>";
  const std::size_t open = requestData.find(kOpen);
  const std::size_t close = requestData.find(kClose);
  if (open == kiln::UTF16String::npos || close == kiln::UTF16String::npos) return {};
  const std::size_t start = open + kOpen.size();
  // A closing tag before the opening one encloses nothing.
  if (close < start) return {};
  return requestData.substr(start, close - start);
}

kiln::UTF16String UnescapeForPanel(const kiln::UTF16String& plain) {
  UTF16Output out;
  return Unescape(plain, out) ? std::move(out.text) : plain;
}

std::string UnescapeForPanelAsUTF8(const kiln::UTF16String& plain) {
  UTF8Output out;
  return Unescape(plain, out) ? std::move(out.text) : kiln::utility::UTF16to8(plain);
}

}  // namespace AC
