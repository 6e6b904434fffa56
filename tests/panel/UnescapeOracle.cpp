// Today's two-pass unescaped form, kept as the reference for the one-pass writer
// (EncodeUnescapedForPanel): the encoder's plain text, read again, each value
// decoded and checked, and written out again.
#include "UnescapeOracle.h"

#include <algorithm>
#include <string_view>

#include "Panel/PanelMarkup.h"
#include "kiln/TextScan.h"
#include "kiln/UTFConversion.h"
#include "kiln/XMLEscaping.h"

namespace paneltest {
namespace {

using View = std::u16string_view;
using AC::IsAttributeValue;
using AC::IsWellFormedContent;

constexpr View kCDataOpen = u"<![CDATA[";
constexpr View kCDataClose = u"]]>";
// A carriage return in text, as the host's serialisation writes it and as it has to
// reach the panel: a raw one reads back as a line feed, in a CDATA section too.
constexpr View kCarriageReturn = u"&#xD;";
constexpr View kCDataCarriageReturn = u"]]>&#xD;<![CDATA[";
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

}  // namespace

kiln::UTF16String UnescapeForPanel(const kiln::UTF16String& plain) {
  UTF16Output out;
  return Unescape(plain, out) ? std::move(out.text) : plain;
}

std::string UnescapeForPanelAsUTF8(const kiln::UTF16String& plain) {
  UTF8Output out;
  return Unescape(plain, out) ? std::move(out.text) : kiln::utility::UTF16to8(plain);
}

}  // namespace paneltest
