#include "Panel/PanelText.h"

#include <string_view>

#include "Codec/XMLNames.h"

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
  for (const char16_t c : ReplaceUncarriable(value)) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      case u'\'':
        out += u"&apos;";
        break;
      case u'\r':
        out += kCarriageReturn;
        break;
      case u'\t':
        out += attribute ? View(u"&#x9;") : View(u"\t");
        break;
      case u'\n':
        out += attribute ? View(u"&#xA;") : View(u"\n");
        break;
      default:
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
