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

kiln::UTF16String Escaped(const kiln::UTF16String& value) {
  kiln::UTF16String escaped;
  kiln::xml::utils::EncodeReservedCharacters(value, escaped);
  return escaped;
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
// text are references to nothing a parser accepts).
std::size_t ReferenceLength(View text, std::size_t at) {
  for (View name : {View(u"&amp;"), View(u"&lt;"), View(u"&gt;"), View(u"&quot;"), View(u"&apos;")}) {
    if (text.substr(at, name.size()) == name) return name.size();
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
bool IsProcessingInstructionStart(View text, std::size_t at) {
  const std::size_t length = NameLength(text, at + 2);
  if (length == 0) return false;
  if (length == 3) {
    const View target = text.substr(at + 2, 3);
    if ((target[0] | 0x20) == u'x' && (target[1] | 0x20) == u'm' && (target[2] | 0x20) == u'l') return false;
  }
  const std::size_t end = at + 2 + length;
  return end < text.size() && (IsSpaceChar(text[end]) || text.substr(end, 2) == u"?>");
}

bool IsAttributeValue(View text, char16_t quote);

// Whether text may stand as the content of an element: character data with well
// formed references, CDATA sections, comments, processing instructions, and
// balanced elements. A rough cut's content, for one, is XML of its own.
bool IsWellFormedContent(View text) {
  std::vector<View> open;
  for (std::size_t i = 0; i < text.size();) {
    const View rest = text.substr(i);
    if (rest.substr(0, kCDataOpen.size()) == kCDataOpen) {
      const std::size_t close = text.find(kCDataClose, i + kCDataOpen.size());
      if (close == View::npos) return false;
      i = close + kCDataClose.size();
    } else if (rest.substr(0, 4) == u"<!--") {
      const std::size_t close = text.find(u"--", i + 4);
      if (close == View::npos || text.substr(close, 3) != u"-->") return false;
      i = close + 3;
    } else if (rest.substr(0, 2) == u"<?") {
      const std::size_t close = text.find(u"?>", i + 2);
      if (close == View::npos || !IsProcessingInstructionStart(text, i)) return false;
      i = close + 2;
    } else if (rest.substr(0, 2) == u"</") {
      const std::size_t length = NameLength(text, i + 2);
      if (length == 0 || open.empty() || open.back() != text.substr(i + 2, length)) return false;
      std::size_t j = i + 2 + length;
      while (j < text.size() && IsSpaceChar(text[j])) ++j;
      if (j >= text.size() || text[j] != u'>') return false;
      open.pop_back();
      i = j + 1;
    } else if (text[i] == u'<') {
      const std::size_t length = NameLength(text, i + 1);
      if (length == 0) return false;
      const View name = text.substr(i + 1, length);
      std::vector<View> attributes;
      std::size_t j = i + 1 + length;
      for (;;) {
        const std::size_t spaceStart = j;
        while (j < text.size() && IsSpaceChar(text[j])) ++j;
        if (j >= text.size()) return false;
        if (text[j] == u'>' || text.substr(j, 2) == u"/>") break;
        const std::size_t attributeLength = NameLength(text, j);
        if (j == spaceStart || attributeLength == 0) return false;
        const View attribute = text.substr(j, attributeLength);
        for (View seen : attributes) {
          if (seen == attribute) return false;
        }
        attributes.push_back(attribute);
        j += attributeLength;
        while (j < text.size() && IsSpaceChar(text[j])) ++j;
        if (j >= text.size() || text[j] != u'=') return false;
        ++j;
        while (j < text.size() && IsSpaceChar(text[j])) ++j;
        if (j >= text.size() || (text[j] != u'"' && text[j] != u'\'')) return false;
        const std::size_t close = text.find(text[j], j + 1);
        if (close == View::npos) return false;
        if (!IsAttributeValue(text.substr(j + 1, close - j - 1), text[j])) return false;
        j = close + 1;
      }
      if (text[j] == u'>') {
        open.push_back(name);
        i = j + 1;
      } else {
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
  kiln::xml::utils::AppendDecodedReservedCharacters(plain.substr(firstReference), scratch);
  const View decoded(scratch);
  // The packet becomes a real CDATA section. When it holds "]]>" itself, each one
  // closes a section and opens the next, so that the sections read back as the
  // whole packet: unescaped as it stands, such a packet is either malformed or,
  // where its "]]>" and "<![CDATA[" happen to pair up, read as less than it is.
  if (packet && decoded.size() >= kCDataOpen.size() + kCDataClose.size() &&
      decoded.substr(0, kCDataOpen.size()) == kCDataOpen &&
      decoded.substr(decoded.size() - kCDataClose.size()) == kCDataClose) {
    const View inner = decoded.substr(kCDataOpen.size(), decoded.size() - kCDataOpen.size() - kCDataClose.size());
    if (kiln::Find(inner, 0, kCDataClose) == View::npos) {
      out.Append(decoded);
      return;
    }
    kiln::UTF16String split(kCDataOpen);
    for (std::size_t i = 0; i < inner.size();) {
      const std::size_t close = inner.find(kCDataClose, i);
      if (close == View::npos) {
        split.append(inner.substr(i));
        break;
      }
      split.append(inner.substr(i, close + 2 - i));
      split.append(u"]]><![CDATA[>");
      i = close + kCDataClose.size();
    }
    split.append(kCDataClose);
    out.Append(split);
    return;
  }
  out.Append(IsWellFormedContent(decoded) ? decoded : plain);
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
  out.text.reserve(text.size());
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

}  // namespace

kiln::UTF16String BuildInitInfoDocument(const kiln::UTF16String& extensionID, const kiln::UTF16String& preferences,
                                        const kiln::UTF16String& application, const kiln::UTF16String& javaBin) {
  return u"<hostNotification><Id>" + Escaped(extensionID) + u"</Id><preferences directory=\"" +
         Escaped(preferences) + u"\"/><application directory=\"" + Escaped(application) +
         u"\"/><java homePath=\"" + Escaped(javaBin) + u"\"/></hostNotification>";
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
