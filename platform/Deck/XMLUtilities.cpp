#include "Deck/XMLUtilities.h"

#include <new>
#include <string_view>
#include <type_traits>

#include <xercesc/dom/DOMCDATASection.hpp>
#include <xercesc/dom/DOMComment.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMProcessingInstruction.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "Deck/HardenedSAXParser.h"
#include "kiln/UTFConversion.h"

namespace DK {
namespace {

using xercesc::DOMNode;

// Documents of the format declare no entities, so any expansion at all means a
// DTD got through; the limit only bounds the damage if it ever does.
constexpr XMLSize_t kEntityExpansionLimit = 64;

std::string Narrow(const XMLCh* text) {
  return text ? kiln::utility::UTF16to8(std::u16string_view(text)) : std::string();
}

// Every external entity and DTD is refused, so the parser never opens a file or
// a connection whatever the text names.
class RefusingEntityResolver final : public xercesc::XMLEntityResolver {
 public:
  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
    std::string what = "external entity refused";
    if (resource && resource->getSystemId()) what += ": " + Narrow(resource->getSystemId());
    throw XMLParseRejected(what);
  }
};

class RecordingErrorHandler final : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException& exception) override { Record(exception); }
  void fatalError(const xercesc::SAXParseException& exception) override { Record(exception); }
  void resetErrors() override {}

  bool Failed() const { return mFailed; }
  const std::string& Why() const { return mWhy; }

 private:
  void Record(const xercesc::SAXParseException& exception) {
    if (mFailed) return;
    mFailed = true;
    mWhy = "line " + std::to_string(exception.getLineNumber()) + ", column " +
           std::to_string(exception.getColumnNumber()) + ": " + Narrow(exception.getMessage());
  }

  bool mFailed = false;
  std::string mWhy;
};

RefusingEntityResolver& EntityResolver() {
  static RefusingEntityResolver sResolver;
  return sResolver;
}

xercesc::SecurityManager& Security() {
  static xercesc::SecurityManager* sManager = [] {
    auto* manager = new xercesc::SecurityManager();
    manager->setEntityExpansionLimit(kEntityExpansionLimit);
    return manager;
  }();
  return *sManager;
}

// Puts the parser's error handler back however the parse ends.
class ErrorHandlerScope {
 public:
  ErrorHandlerScope(xercesc::XercesDOMParser& parser, xercesc::ErrorHandler* handler)
      : mParser(parser), mPrevious(parser.getErrorHandler()) {
    mParser.setErrorHandler(handler);
  }
  ~ErrorHandlerScope() { mParser.setErrorHandler(mPrevious); }
  ErrorHandlerScope(const ErrorHandlerScope&) = delete;
  ErrorHandlerScope& operator=(const ErrorHandlerScope&) = delete;

 private:
  xercesc::XercesDOMParser& mParser;
  xercesc::ErrorHandler* mPrevious;
};

// The same rules for the DOM parser and the SAX parser, whose settings share their names.
template <class Parser>
void ApplyRules(Parser& parser) {
  parser.setValidationScheme(Parser::Val_Never);
  parser.setDoNamespaces(false);
  parser.setDoSchema(false);
  parser.setHandleMultipleImports(false);
  parser.setLoadExternalDTD(false);
  parser.setSkipDTDValidation(true);
  parser.setDisableDefaultEntityResolution(true);
  parser.setXMLEntityResolver(&EntityResolver());
  parser.setSecurityManager(&Security());
  if constexpr (std::is_base_of_v<xercesc::AbstractDOMParser, Parser>) parser.setCreateEntityReferenceNodes(false);
  parser.setExitOnFirstFatalError(true);
  parser.setValidationConstraintFatal(true);
}

// --- Serialisation -----------------------------------------------------------

[[noreturn]] void Refuse(const std::string& what) { throw std::invalid_argument("XML serialisation: " + what); }

std::string CodeUnitText(char16_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "U+";
  for (int shift = 12; shift >= 0; shift -= 4) text.push_back(kDigits[(c >> shift) & 0xF]);
  return text;
}

// Writes UTF-16 (Text = kiln::UTF16String) or, for callers that hand the text on as
// bytes, UTF-8 (Text = std::string) in the same pass: a document of some hundred
// kilobytes is then never held twice, once per encoding. Runs are only cut at
// characters that are escaped, never inside a surrogate pair, so both encodings
// carry the same characters.
template <class Text>
class Writer {
 public:
  Text& Out() { return mOut; }

  void Raw(std::u16string_view text) { Append(text); }
  // Only the markup's own ASCII characters come one at a time.
  void Raw(char16_t c) { mOut.push_back(static_cast<typename Text::value_type>(c)); }

  // Character data of a text node (inAttribute false) or of an attribute value.
  void Escaped(std::u16string_view text, bool inAttribute) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c >= 0x3F && c < 0xD800) continue;  // the common case: nothing to do
      const std::u16string_view replacement = XMLUtilities::EscapeOf(c, inAttribute);
      if (replacement.empty()) {
        if (c != u'\t' && c != u'\n' && (c < 0x20 || c == 0xFFFE || c == 0xFFFF)) {
          Refuse("character " + CodeUnitText(c) + " cannot be carried");
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
          const bool pairs = c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
          if (!pairs) Refuse("unpaired surrogate " + CodeUnitText(c));
          ++i;
        }
        continue;
      }
      Append(text.substr(runStart, i - runStart));
      Append(replacement);
      runStart = i + 1;
    }
    Append(text.substr(runStart));
  }

  // Text that must stand unescaped (CDATA, comment, processing instruction): only
  // the characters are checked.
  void Checked(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c >= 0x20 && c < 0xD800) continue;
      if (c == u'\t' || c == u'\n' || c == u'\r') continue;
      if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) Refuse("character " + CodeUnitText(c) + " cannot be carried");
      if (c >= 0xD800 && c <= 0xDFFF) {
        const bool pairs = c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (!pairs) Refuse("unpaired surrogate " + CodeUnitText(c));
        ++i;
      }
    }
    Append(text);
  }

 private:
  void Append(std::u16string_view text) {
    if constexpr (std::is_same_v<Text, std::string>) {
      kiln::utility::AppendUTF16to8(text, mOut);
    } else {
      mOut.append(text);
    }
  }

  Text mOut;
};

std::u16string_view View(const XMLCh* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

template <class Text>
void WriteStartTag(const DOMNode* element, Writer<Text>& out) {
  out.Raw(u'<');
  out.Raw(View(element->getNodeName()));
  if (const xercesc::DOMNamedNodeMap* attributes = element->getAttributes()) {
    const XMLSize_t count = attributes->getLength();
    for (XMLSize_t i = 0; i < count; ++i) {
      const DOMNode* attribute = attributes->item(i);
      out.Raw(u' ');
      out.Raw(View(attribute->getNodeName()));
      out.Raw(u"=\"");
      out.Escaped(View(attribute->getNodeValue()), true);
      out.Raw(u'"');
    }
  }
}

template <class Text>
void WriteLeaf(const DOMNode* node, Writer<Text>& out) {
  switch (node->getNodeType()) {
    case DOMNode::TEXT_NODE:
      out.Escaped(View(node->getNodeValue()), false);
      break;
    case DOMNode::CDATA_SECTION_NODE: {
      // A "]]>" inside the data closes the section and opens a new one.
      std::u16string_view data = View(node->getNodeValue());
      out.Raw(u"<![CDATA[");
      for (std::size_t end; (end = data.find(u"]]>")) != std::u16string_view::npos;) {
        out.Checked(data.substr(0, end + 2));
        out.Raw(u"]]><![CDATA[");
        data.remove_prefix(end + 2);
      }
      out.Checked(data);
      out.Raw(u"]]>");
      break;
    }
    case DOMNode::COMMENT_NODE: {
      const std::u16string_view data = View(node->getNodeValue());
      if (data.find(u"--") != std::u16string_view::npos || (!data.empty() && data.back() == u'-')) {
        Refuse("comment holding \"--\" or ending in \"-\"");
      }
      out.Raw(u"<!--");
      out.Checked(data);
      out.Raw(u"-->");
      break;
    }
    case DOMNode::PROCESSING_INSTRUCTION_NODE: {
      const std::u16string_view data = View(node->getNodeValue());
      if (data.find(u"?>") != std::u16string_view::npos) Refuse("processing instruction holding \"?>\"");
      out.Raw(u"<?");
      out.Raw(View(node->getNodeName()));
      if (!data.empty()) {
        out.Raw(u' ');
        out.Checked(data);
      }
      out.Raw(u"?>");
      break;
    }
    default:
      Refuse("node type " + std::to_string(node->getNodeType()) + " is not written");
  }
}

// Depth-first without recursion, so that no document is too deep to write.
template <class Text>
void WriteSubtree(const DOMNode* root, Writer<Text>& out) {
  const DOMNode* node = root;
  for (;;) {
    if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
      WriteStartTag(node, out);
      if (const DOMNode* child = node->getFirstChild()) {
        out.Raw(u'>');
        node = child;
        continue;
      }
      out.Raw(u"/>");
    } else {
      WriteLeaf(node, out);
    }
    for (;;) {
      if (node == root) return;
      if (const DOMNode* sibling = node->getNextSibling()) {
        node = sibling;
        break;
      }
      node = node->getParentNode();
      out.Raw(u"</");
      out.Raw(View(node->getNodeName()));
      out.Raw(u'>');
    }
  }
}

}  // namespace

// --- Hardened parsers ---------------------------------------------------------

namespace {

// The refusals every hardened parser makes, in one place: a DOCTYPE at once, and an
// element that would open past the limit.
[[noreturn]] void RefuseDoctype() { throw XMLParseRejected("a document type declaration is not accepted"); }

void CheckDepth(std::size_t openElements, std::size_t maxElementDepth) {
  if (openElements + 1 > maxElementDepth) {
    throw XMLParseRejected("elements nested deeper than " + std::to_string(maxElementDepth));
  }
}

}  // namespace

template <class Base>
Hardened<Base>::Hardened(std::size_t maxElementDepth, xercesc::MemoryManager* manager)
    : Base(nullptr, manager, nullptr), mMaxElementDepth(maxElementDepth) {
  ApplyRules(*this);
}

template <class Base>
Hardened<Base>::~Hardened() = default;

template <class Base>
void Hardened<Base>::doctypeDecl(const xercesc::DTDElementDecl&, const XMLCh*, const XMLCh*, bool, bool) {
  RefuseDoctype();
}

template <class Base>
void Hardened<Base>::startDocument() {
  mDepth = 0;
  Base::startDocument();
}

template <class Base>
void Hardened<Base>::startElement(const xercesc::XMLElementDecl& elemDecl, unsigned int urlId, const XMLCh* elemPrefix,
                                  const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, XMLSize_t attrCount,
                                  bool isEmpty, bool isRoot) {
  CheckDepth(mDepth, mMaxElementDepth);
  Base::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
  // An empty element gets no end event.
  if (!isEmpty) ++mDepth;
}

template <class Base>
void Hardened<Base>::endElement(const xercesc::XMLElementDecl& elemDecl, unsigned int urlId, bool isRoot,
                                const XMLCh* elemPrefix) {
  Base::endElement(elemDecl, urlId, isRoot, elemPrefix);
  if (mDepth > 0) --mDepth;
}

// Exported by the declarations in the headers.
template class Hardened<xercesc::XercesDOMParser>;
template class Hardened<xercesc::SAXParser>;

HardenedSAXParser::HardenedSAXParser(std::size_t maxElementDepth, xercesc::MemoryManager* manager)
    : Hardened<xercesc::SAXParser>(maxElementDepth, manager) {
  setDocumentHandler(nullptr);
  setDTDHandler(nullptr);
}

HardenedSAXParser::~HardenedSAXParser() = default;

void HardenedSAXParser::setDocumentHandler(xercesc::DocumentHandler* handler) {
  Hardened<xercesc::SAXParser>::setDocumentHandler(handler ? handler : &mNoHandler);
}

void HardenedSAXParser::setDTDHandler(xercesc::DTDHandler* handler) {
  Hardened<xercesc::SAXParser>::setDTDHandler(handler ? handler : &mNoHandler);
}

// --- Holders ------------------------------------------------------------------

void DOMDocumentReleaser::operator()(xercesc::DOMDocument* document) const {
  if (document) document->release();
}

void XMLStringReleaser::operator()(XMLCh* text) const { xercesc::XMLString::release(&text); }

void XMLStringReleaser::operator()(char* text) const { xercesc::XMLString::release(&text); }

// --- XMLUtilities -------------------------------------------------------------

DOMDocumentPtr XMLUtilities::CreateDomDocument() {
  static const XMLCh kCore[] = u"Core";
  xercesc::DOMImplementation* implementation = xercesc::DOMImplementationRegistry::getDOMImplementation(kCore);
  if (!implementation) throw std::runtime_error("the Xerces core DOM implementation is missing");
  return DOMDocumentPtr(implementation->createDocument());
}

namespace {

template <class Text>
Text WriteNode(const xercesc::DOMNode* node) {
  Writer<Text> out;
  if (!node) return {};
  if (node->getNodeType() == DOMNode::DOCUMENT_NODE) {
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
      if (child->getNodeType() == DOMNode::DOCUMENT_TYPE_NODE) Refuse("a document type is not written");
      WriteSubtree(child, out);
    }
  } else {
    WriteSubtree(node, out);
  }
  return std::move(out.Out());
}

}  // namespace

kiln::UTF16String XMLUtilities::ConvertDomToXMLString(const xercesc::DOMNode* node) {
  return WriteNode<kiln::UTF16String>(node);
}

std::string XMLUtilities::ConvertDomToUTF8String(const xercesc::DOMNode* node) { return WriteNode<std::string>(node); }

bool XMLUtilities::GetDOMDocument(xercesc::XercesDOMParser& parser, const kiln::UTF16String& text,
                                  xercesc::DOMDocument** documentOut, std::string* whyOut) {
  static const XMLCh kSystemId[] = u"message";
  if (documentOut) *documentOut = nullptr;
  ApplyRules(parser);
  RecordingErrorHandler errors;
  std::string why;
  {
    ErrorHandlerScope scope(parser, &errors);
    // The bytes are the string's own code units: the XMLCh encoding reads them in
    // place, and a declaration naming another encoding is then ignored.
    // A byte order mark left over from the text's transport is not content.
    const std::size_t skip = !text.empty() && text.front() == u'\uFEFF' ? 1 : 0;
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data() + skip),
                                      (text.size() - skip) * sizeof(char16_t), kSystemId, false);
    source.setEncoding(xercesc::XMLUni::fgXMLChEncodingString);
    try {
      parser.parse(source);
    } catch (const XMLParseRejected& rejected) {
      why = rejected.what();
    } catch (const xercesc::OutOfMemoryException&) {
      throw std::bad_alloc();
    } catch (const xercesc::XMLException& exception) {
      why = Narrow(exception.getMessage());
      if (why.empty()) why = "the parser failed";
    } catch (const xercesc::DOMException& exception) {
      why = Narrow(exception.getMessage());
      if (why.empty()) why = "the DOM failed";
    }
  }
  if (why.empty() && errors.Failed()) why = errors.Why();
  if (why.empty() && parser.getErrorCount() != 0) why = "the parse reported errors";
  xercesc::DOMDocument* document = why.empty() ? parser.getDocument() : nullptr;
  if (why.empty() && (!document || !document->getDocumentElement())) why = "no document element";
  if (why.empty() && document->getDoctype()) why = "a document type declaration is not accepted";
  // XML 1.1 admits control characters (as references) and other line ends than
  // XML 1.0, in which every document here is written: such text could not be
  // written back, so it is not taken in.
  if (why.empty() && document->getXmlVersion() && !xercesc::XMLString::equals(document->getXmlVersion(), u"1.0")) {
    why = "only XML 1.0 is accepted";
  }
  if (!why.empty()) {
    if (whyOut) *whyOut = why;
    return false;
  }
  if (documentOut) *documentOut = document;
  return true;
}

}  // namespace DK
