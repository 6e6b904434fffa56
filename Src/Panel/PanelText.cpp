#include "Panel/PanelText.h"

#include <string_view>

namespace AC {
namespace {

using View = std::u16string_view;

// A carriage return in text, as the host's serialisation writes it and as it has to
// reach the panel: a raw one reads back as a line feed, in a CDATA section too.
constexpr View kCarriageReturn = u"&#xD;";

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

}  // namespace AC
