// The project model's XML helpers: an empty DOM document, a document's text, and a
// document parsed from text under the rules that untrusted text needs.
//
// The host initialises Xerces-C (XMLPlatformUtils::Initialize) before any of this is
// used and terminates it after the last document and parser are gone; nothing here
// initialises it. Documents and parsers are used on one thread at a time.
//
// Parsing rules (GetDOMDocument): the text is UTF-16 whatever its declaration says
// (a leading byte order mark is skipped); only XML 1.0 is accepted, the version in
// which documents are written; no DTD is accepted, no external entity or DTD is ever resolved, so no input
// makes the parser open a file or a connection; any error, fatal or not, fails the parse. With a HardenedDOMParser the
// parse stops at the DOCTYPE itself, before any of its content is read, and at the first element nested deeper than the
// parser's limit.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace DK {

// Thrown inside a HardenedDOMParser's parse to stop it; GetDOMDocument turns it into
// false. Anyone calling parse() directly on such a parser sees it.
class PLATFORM_API XMLParseRejected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A parser for text from outside the host's trust, over one of Xerces' parsers
// (Base is xercesc::XercesDOMParser or xercesc::SAXParser; no other is built): it
// refuses a DOCTYPE as soon as one is met (DTD processing is where the parser's known
// faults live, and our documents have none), refuses every external entity, and
// refuses an element nested deeper than maxElementDepth (the root is depth 1), so that
// neither a DOM nor whoever walks the elements recursively grows without bound. The
// refusals are thrown as XMLParseRejected from parse(). A subclass that overrides one
// of the handlers below calls this one's, or the refusal it makes is lost.
template <class Base>
class Hardened : public Base {
 public:
  static constexpr std::size_t kDefaultMaxElementDepth = 1024;

  explicit Hardened(std::size_t maxElementDepth = kDefaultMaxElementDepth,
                    xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager);
  ~Hardened() override;

  std::size_t GetMaxElementDepth() const { return mMaxElementDepth; }

  void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* publicId, const XMLCh* systemId,
                   bool hasIntSubset, bool hasExtSubset) override;
  void startDocument() override;
  void startElement(const xercesc::XMLElementDecl& elemDecl, unsigned int urlId, const XMLCh* elemPrefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, XMLSize_t attrCount, bool isEmpty,
                    bool isRoot) override;
  void endElement(const xercesc::XMLElementDecl& elemDecl, unsigned int urlId, bool isRoot,
                  const XMLCh* elemPrefix) override;

 private:
  std::size_t mMaxElementDepth;
  // Elements open at the scanner's position; an empty one never counts.
  std::size_t mDepth = 0;
};

// Built once, in the platform library, for each parser it hardens.
extern template class PLATFORM_API Hardened<xercesc::XercesDOMParser>;

// The DOM parser for untrusted text (see GetDOMDocument).
using HardenedDOMParser = Hardened<xercesc::XercesDOMParser>;

// Releases a DOM document that the caller owns (one from CreateDomDocument, or one
// adopted from a parser).
struct PLATFORM_API DOMDocumentReleaser {
  void operator()(xercesc::DOMDocument* document) const;
};
using DOMDocumentPtr = std::unique_ptr<xercesc::DOMDocument, DOMDocumentReleaser>;

// Releases text that Xerces allocated (XMLString::transcode, replicate, ...).
struct PLATFORM_API XMLStringReleaser {
  void operator()(XMLCh* text) const;
  void operator()(char* text) const;
};
using XMLStringPtr = std::unique_ptr<XMLCh, XMLStringReleaser>;
using TranscodedStringPtr = std::unique_ptr<char, XMLStringReleaser>;

class PLATFORM_API XMLUtilities {
 public:
  // A new empty document (no document element) from the core DOM implementation,
  // owned by the caller.
  static DOMDocumentPtr CreateDomDocument();

  // The node's serialised text: no XML declaration, no indentation, nothing added
  // between nodes. Text escapes & < > and carriage return; attribute values escape
  // & < > " and tab, line feed and carriage return, so that a parser reads every
  // value back as it stands. Throws std::invalid_argument for what XML 1.0 cannot
  // carry: a character outside its range (most control characters, U+FFFE, U+FFFF,
  // an unpaired surrogate), "--" in a comment, "?>" in a processing instruction, and
  // node types other than document, element, text, CDATA section, comment and
  // processing instruction. A document gives the text of its children. CDATA
  // sections are written as they stand, split where they hold "]]>"; a carriage
  // return in one reads back as a line feed, as every raw one does in XML.
  static kiln::UTF16String ConvertDomToXMLString(const xercesc::DOMNode* node);
  // The same text in UTF-8, written in one pass (no UTF-16 copy held beside it).
  static std::string ConvertDomToUTF8String(const xercesc::DOMNode* node);

  // The escape that ConvertDomToXMLString writes for the character in text (or, with
  // inAttribute, in an attribute value), or empty when the character stands as it
  // is. Writers that must match this one's plain form byte for byte take it from here.
  // Inline, as it is asked for every character that may need one.
  static std::u16string_view EscapeOf(char16_t c, bool inAttribute) {
    switch (c) {
      case u'&':
        return u"&amp;";
      case u'<':
        return u"&lt;";
      case u'>':
        return u"&gt;";
      case u'\r':
        return u"&#xD;";
      case u'"':
        return inAttribute ? u"&quot;" : u"";
      case u'\t':
        return inAttribute ? u"&#x9;" : u"";
      case u'\n':
        return inAttribute ? u"&#xA;" : u"";
      default:
        return {};
    }
  }

  // Parses text with the given parser under the rules at the top of this file; the
  // settings that make those rules are applied to the parser on each call, so any
  // XercesDOMParser may be given, but only a HardenedDOMParser stops at the DOCTYPE
  // (others finish the parse and the document is then refused for having one) and
  // limits depth.
  //
  // True with *documentOut set to the parsed document, which stays owned by the
  // parser, only when the parse had no error at all and gave a document element.
  // Otherwise false with *documentOut null, and, when whyOut is given, a one-line
  // reason ("line 3, column 7: ..."). Throws std::bad_alloc when memory runs out.
  static bool GetDOMDocument(xercesc::XercesDOMParser& parser, const kiln::UTF16String& text,
                             xercesc::DOMDocument** documentOut, std::string* whyOut = nullptr);
};

}  // namespace DK
