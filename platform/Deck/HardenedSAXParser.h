// A parser for text from outside the host's trust that builds no document: the
// same Hardened parser as HardenedDOMParser (Deck/XMLUtilities.h), over Xerces' SAX
// parser, for a caller that only needs to know whether, and where, a text fails (a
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

extern template class PLATFORM_API Hardened<xercesc::SAXParser>;

// Hardened over the SAX parser, with a stand-in for the handlers that its refusals
// depend on.
class PLATFORM_API HardenedSAXParser : public Hardened<xercesc::SAXParser> {
 public:
  explicit HardenedSAXParser(std::size_t maxElementDepth = kDefaultMaxElementDepth,
                             xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager);
  ~HardenedSAXParser() override;

  // The scanner reports elements and the DOCTYPE to this parser only while it has a
  // document and a DTD handler; without one of the caller's, a handler that does
  // nothing stands in, so that the refusals can never be switched off.
  void setDocumentHandler(xercesc::DocumentHandler* handler) override;
  void setDTDHandler(xercesc::DTDHandler* handler) override;

 private:
  xercesc::HandlerBase mNoHandler;
};

}  // namespace DK
