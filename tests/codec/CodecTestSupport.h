// Helpers shared by the codec tests.
#pragma once

#include <optional>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "AC/ACMessage.h"
#include "AC/ACMessageDecoder.h"
#include "Deck/XMLUtilities.h"
#include "kiln/KilnString.h"
#include "kiln/UTFConversion.h"

namespace codec_test {

// A document parsed from text; the parser owns it, so both live together.
class ParsedDocument {
 public:
  explicit ParsedDocument(const kiln::UTF16String& text) {
    mParsed = DK::XMLUtilities::GetDOMDocument(mParser, text, &mDocument, &mWhy);
  }
  bool Parsed() const { return mParsed; }
  const std::string& Why() const { return mWhy; }
  xercesc::DOMDocument* Document() const { return mDocument; }
  xercesc::DOMElement* Root() const { return mDocument ? mDocument->getDocumentElement() : nullptr; }

 private:
  DK::HardenedDOMParser mParser;
  xercesc::DOMDocument* mDocument = nullptr;
  std::string mWhy;
  bool mParsed = false;
};

// The decoded message, or nothing when DecodeXMLString returned false.
inline std::optional<AC::ACMessage> Decode(const kiln::UTF16String& text) {
  AC::ACMessage message;
  if (!AC::ACMessageDecoder::DecodeXMLString(text, message)) return std::nullopt;
  return message;
}

inline std::string Narrow(const kiln::UTF16String& text) { return kiln::utility::UTF16to8(text); }

}  // namespace codec_test
