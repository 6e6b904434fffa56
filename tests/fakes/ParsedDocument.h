// A document parsed from text with Xerces under the host's parsing rules
// (DK::HardenedDOMParser), for tests that read what was encoded or sent. The parser
// owns the document, so both live together.
#pragma once

#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "Deck/XMLUtilities.h"
#include "kiln/KilnString.h"
#include "kiln/UTFConversion.h"

namespace fakes {

class ParsedDocument {
 public:
  explicit ParsedDocument(const kiln::UTF16String& text) {
    mOk = DK::XMLUtilities::GetDOMDocument(mParser, text, &mDocument, &mWhy);
  }
  explicit ParsedDocument(const std::string& utf8) : ParsedDocument(kiln::utility::UTF8to16(utf8)) {}

  // Whether the text parsed without an error; Why says what went wrong when not.
  bool Ok() const { return mOk; }
  const std::string& Why() const { return mWhy; }
  xercesc::DOMDocument* Document() const { return mDocument; }
  xercesc::DOMElement* Root() const { return mDocument ? mDocument->getDocumentElement() : nullptr; }

 private:
  DK::HardenedDOMParser mParser;
  xercesc::DOMDocument* mDocument = nullptr;
  std::string mWhy;
  bool mOk = false;
};

}  // namespace fakes
