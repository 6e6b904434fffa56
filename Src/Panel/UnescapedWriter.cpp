// The panel's unescaped form, written straight from the encoder's document: the
// second way of writing a notification beside the host's text writer
// (DK::XMLUtilities::ConvertDomToXMLString). Markup is written exactly as that
// writer writes it; each value is written either unescaped or, where unescaping
// would not read back, as that writer escapes it. Deciding that per value, on the
// value itself, is what lets the document be written once, to UTF-8, instead of
// being written, read again and converted.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "Codec/ACMessageDocument.h"
#include "Codec/XMLNames.h"
#include "Deck/XMLUtilities.h"
#include "Panel/PanelMarkup.h"
#include "Panel/PanelText.h"
#include "kiln/TextScan.h"
#include "kiln/UTFConversion.h"

namespace AC {
namespace {

using View = std::u16string_view;
using xercesc::DOMNode;

constexpr View kCDataOpen = u"<![CDATA[";
constexpr View kCDataClose = u"]]>";
// A carriage return has to reach the panel as a reference: a parser reads a raw one
// as a line feed (and CR LF as one line feed), in a CDATA section too.
constexpr View kCarriageReturn = u"&#xD;";
constexpr View kCDataCarriageReturn = u"]]>&#xD;<![CDATA[";

View ViewOf(const XMLCh* text) { return text ? View(text) : View(); }

// The host writer's refusals, word for word, so that a record the panel cannot be
// sent fails here as it fails there.
[[noreturn]] void Refuse(const std::string& what) { throw std::invalid_argument("XML serialisation: " + what); }

// The last tags written, as far as the packet needs them: the packet is the text
// right after "<fileMetadata><xmp>" (start tags without attributes), which is how
// the two-pass form found it in the plain text.
enum class Tag { kOther, kFileMetadata, kXmp };

// Whether the four code units at text are all ASCII from space up, none of them
// "]": what a packet mostly holds, and what needs neither a check nor a split.
bool FourPlainASCII(const char16_t* text) {
  constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
  if (!FourPrintableASCII(text)) return false;
  std::uint64_t word;
  std::memcpy(&word, text, sizeof word);
  const std::uint64_t bracket = word ^ (kOnes * u']');  // a zero unit where "]" was
  return ((bracket - kOnes) & ~bracket & (kOnes * 0x8000)) == 0;
}

class Writer {
 public:
  std::string& Text() { return mOut; }

  // Text that stands as it is, converted to UTF-8 as it is appended. Nearly all of
  // it (markup, names, most values) is ASCII, narrowed here in place; the first
  // other character hands the rest to the full conversion.
  void Markup(View text) {
    const std::size_t at = mOut.size();
    mOut.resize(at + text.size());
    char* out = mOut.data() + at;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] >= 0x80) {
        mOut.resize(at + i);
        return kiln::utility::AppendUTF16to8(text.substr(i), mOut);
      }
      out[i] = static_cast<char>(text[i]);
    }
  }

  void Tagged(Tag tag) {
    mParentTag = mLastTag;
    mLastTag = tag;
  }

  // The value of a text node.
  void TextValue(View value) {
    // The packet first: it is most of a notification's bytes, and its markers hold
    // "<", so it is never written as it stands; it is checked as it is written.
    const bool packet = mParentTag == Tag::kFileMetadata && mLastTag == Tag::kXmp;
    if (packet && value.size() >= kCDataOpen.size() + kCDataClose.size() && value.starts_with(kCDataOpen) &&
        value.ends_with(kCDataClose)) {
      return Packet(value.substr(kCDataOpen.size(), value.size() - kCDataOpen.size() - kCDataClose.size()));
    }
    if (!CheckValue(value, false)) return Markup(value);  // written as the host writes it: nothing to unescape
    if (IsWellFormedContent(value)) {
      WithCarriageReturns(value);
    } else {
      Escaped(value, false);
    }
  }

  // The value of an attribute, between double quotes.
  void AttributeValue(View value) {
    if (!CheckValue(value, true)) return Markup(value);
    // Unescaping the plain value gives back the value's own characters except tab,
    // line feed and carriage return: the plain form writes those as character
    // references, which stay, so that a parser reads them back as themselves.
    mScratch.clear();
    for (const char16_t c : value) {
      switch (c) {
        case u'\t':
          mScratch += u"&#x9;";
          break;
        case u'\n':
          mScratch += u"&#xA;";
          break;
        case u'\r':
          mScratch += kCarriageReturn;
          break;
        default:
          mScratch += c;
      }
    }
    if (IsAttributeValue(mScratch, u'"')) {
      Markup(mScratch);
    } else {
      Escaped(value, true);
    }
  }

 private:
  // Refuses what XML 1.0 cannot carry, as the host writer does, and says whether
  // the value holds a character that the host writer escapes in that place; a value
  // without one is the same escaped, unescaped, and in every form.
  static bool CheckValue(View value, bool inAttribute) {
    bool escapes = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const char16_t c = value[i];
      if (c >= 0x3F && c < 0xD800) continue;  // the common case: nothing to do
      switch (c) {
        case u'&':
        case u'<':
        case u'>':
        case u'\r':
          escapes = true;
          continue;
        case u'"':
        case u'\t':
        case u'\n':
          escapes |= inAttribute;
          continue;
        default:
          break;
      }
      CheckCharacter(value, i);
    }
    return escapes;
  }

  // Refuses text[i] when XML cannot carry it; steps over the second half of a
  // surrogate pair. Tab, line feed and carriage return pass.
  static void CheckCharacter(View text, std::size_t& i) {
    const char16_t c = text[i];
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (FindUncarriable(text.substr(i, 2)) == 0) {
      Refuse(surrogate ? "unpaired surrogate " + CodeUnitText(c)
                       : "character " + CodeUnitText(c) + " cannot be carried");
    }
    if (surrogate) ++i;  // the pair, checked whole
  }

  // The plain form of a value that cannot stand unescaped: the host writer's escapes.
  void Escaped(View value, bool inAttribute) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] >= 0x3F) continue;  // nothing from '?' up needs an escape
      const View replacement = DK::XMLUtilities::EscapeOf(value[i], inAttribute);
      if (replacement.empty()) continue;
      Markup(value.substr(runStart, i - runStart));
      Markup(replacement);
      runStart = i + 1;
    }
    Markup(value.substr(runStart));
  }

  // Content that stands unescaped; its carriage returns stand where a reference may.
  void WithCarriageReturns(View text) {
    for (std::size_t i = 0;;) {
      const std::size_t at = kiln::Find(text, i, u'\r');
      if (at == View::npos) return Markup(text.substr(i));
      Markup(text.substr(i, at - i));
      Markup(kCarriageReturn);
      i = at + 1;
    }
  }

  // The packet as a real CDATA section. Two things in it cannot stand in one as
  // they are: "]]>" closes the section and opens the next, and a carriage return
  // leaves the section as a reference. So the sections and references read back
  // as the whole packet, whatever it holds.
  // The characters are checked in the same walk, the packet being the one value
  // long enough for a second walk to show; runs of plain ASCII go four at a time.
  void Packet(View inner) {
    Markup(kCDataOpen);
    std::size_t written = 0;
    for (std::size_t at = 0; at < inner.size(); ++at) {
      while (at + 4 <= inner.size() && FourPlainASCII(inner.data() + at)) at += 4;
      if (at == inner.size()) break;
      const char16_t c = inner[at];
      if (c >= 0x20 && c < 0xD800 && c != u']') continue;  // the common case
      if (c == u'\r') {
        Markup(inner.substr(written, at - written));
        Markup(kCDataCarriageReturn);
        written = at + 1;
      } else if (c == u']') {
        if (inner.substr(at, kCDataClose.size()) != kCDataClose) continue;
        Markup(inner.substr(written, at + 2 - written));
        Markup(u"]]><![CDATA[>");
        written = at + kCDataClose.size();
        at = written - 1;
      } else {
        CheckCharacter(inner, at);
      }
    }
    Markup(inner.substr(written));
    Markup(kCDataClose);
  }

  std::string mOut;
  kiln::UTF16String mScratch;
  Tag mParentTag = Tag::kOther;
  Tag mLastTag = Tag::kOther;
};

// Writes the start tag up to its end ('>' or "/>"), which the caller writes.
void WriteStartTag(const DOMNode* element, bool hasChildren, Writer& out) {
  const View name = ViewOf(element->getNodeName());
  out.Markup(u"<");
  out.Markup(name);
  const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
  const XMLSize_t count = attributes ? attributes->getLength() : 0;
  for (XMLSize_t i = 0; i < count; ++i) {
    const DOMNode* attribute = attributes->item(i);
    out.Markup(u" ");
    out.Markup(ViewOf(attribute->getNodeName()));
    out.Markup(u"=\"");
    out.AttributeValue(ViewOf(attribute->getNodeValue()));
    out.Markup(u"\"");
  }
  Tag tag = Tag::kOther;
  if (count == 0 && hasChildren) {
    if (name == u"fileMetadata") tag = Tag::kFileMetadata;
    if (name == u"xmp") tag = Tag::kXmp;
  }
  out.Tagged(tag);
}

// Depth-first without recursion, as the host writer walks. The encoder's documents
// hold elements, attributes and texts only (and never two texts side by side,
// which the plain text would merge into one value).
void WriteSubtree(const DOMNode* root, Writer& out) {
  const DOMNode* node = root;
  for (;;) {
    if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
      const DOMNode* child = node->getFirstChild();
      WriteStartTag(node, child != nullptr, out);
      if (child) {
        out.Markup(u">");
        node = child;
        continue;
      }
      out.Markup(u"/>");
    } else if (node->getNodeType() == DOMNode::TEXT_NODE) {
      out.TextValue(ViewOf(node->getNodeValue()));
    } else {
      Refuse("node type " + std::to_string(node->getNodeType()) + " has no unescaped form");
    }
    for (;;) {
      if (node == root) return;
      if (const DOMNode* sibling = node->getNextSibling()) {
        node = sibling;
        break;
      }
      node = node->getParentNode();
      out.Markup(u"</");
      out.Markup(ViewOf(node->getNodeName()));
      out.Markup(u">");
      out.Tagged(Tag::kOther);
    }
  }
}

}  // namespace

std::string WriteUnescapedDocument(const xercesc::DOMDocument& document) {
  Writer out;
  for (const DOMNode* child = document.getFirstChild(); child; child = child->getNextSibling()) {
    WriteSubtree(child, out);
  }
  return std::move(out.Text());
}

std::string EncodeUnescapedForPanel(const ACMessage& message, const kiln::UTF16String& rootName) {
  return WriteUnescapedDocument(*ACMessageEncoder::BuildDocument(message, rootName));
}

}  // namespace AC
