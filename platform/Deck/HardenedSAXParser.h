// A parser for text from outside the host's trust that builds no document: the
// rules and refusals of HardenedDOMParser (Deck/XMLUtilities.h), applied in the same
// place, for a caller that only needs to know whether, and where, a text fails (a
// schema check, say). Whatever it reports goes to the handlers the caller sets.
// Xerces-C must be initialised while it lives; one thread at a time.
#pragma once

#include <cstddef>

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "Deck/XMLUtilities.h"
#include "PlatformExport.h"

namespace DK {

// Refuses a DOCTYPE as soon as one is met, every external entity, and an element
// nested deeper than maxElementDepth (the root is depth 1), by throwing
// XMLParseRejected from parse().
class PLATFORM_API HardenedSAXParser : public xercesc::SAXParser {
 public:
  explicit HardenedSAXParser(std::size_t maxElementDepth = HardenedDOMParser::kDefaultMaxElementDepth,
                             xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager);
  ~HardenedSAXParser() override;

  std::size_t GetMaxElementDepth() const { return mMaxElementDepth; }

  void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* publicId, const XMLCh* systemId,
                   bool hasIntSubset, bool hasExtSubset) override;
  void startDocument() override;
  void startElement(const xercesc::XMLElementDecl& elemDecl, unsigned int urlId, const XMLCh* elemPrefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, XMLSize_t attrCount, bool isEmpty,
                    bool isRoot) override;
  void endElement(const xercesc::XMLElementDecl& elemDecl, unsigned int urlId, bool isRoot,
                  const XMLCh* elemPrefix) override;

  // The scanner reports elements and the DOCTYPE to this parser only while it has a
  // document and a DTD handler; without one of the caller's, a handler that does
  // nothing stands in, so that the refusals above can never be switched off.
  void setDocumentHandler(xercesc::DocumentHandler* handler) override;
  void setDTDHandler(xercesc::DTDHandler* handler) override;

 private:
  xercesc::HandlerBase mNoHandler;
  std::size_t mMaxElementDepth;
  std::size_t mDepth = 0;
};

}  // namespace DK
