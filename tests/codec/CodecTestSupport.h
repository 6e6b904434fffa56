// Helpers shared by the codec tests; documents are read through
// fakes::ParsedDocument (fakes/ParsedDocument.h).
#pragma once

#include <optional>
#include <string>

#include "AC/ACMessage.h"
#include "AC/ACMessageDecoder.h"
#include "fakes/ParsedDocument.h"
#include "kiln/KilnString.h"
#include "kiln/UTFConversion.h"

namespace codec_test {

// The decoded message, or nothing when DecodeXMLString returned false.
inline std::optional<AC::ACMessage> Decode(const kiln::UTF16String& text) {
  AC::ACMessage message;
  if (!AC::ACMessageDecoder::DecodeXMLString(text, message)) return std::nullopt;
  return message;
}

inline std::string Narrow(const kiln::UTF16String& text) { return kiln::utility::UTF16to8(text); }

}  // namespace codec_test
