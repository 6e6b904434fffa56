// The message encoder's document before it becomes text, for a writer of another
// form than the host's (the browser panel's unescaped notifications).
#pragma once

#include "AC/ACMessage.h"
#include "Deck/XMLUtilities.h"
#include "kiln/KilnString.h"

namespace AC::ACMessageEncoder {

// What the document does with a value holding a character XML 1.0 cannot carry.
enum class Uncarriable {
  kRefuse,   // as EncoderACMessage: std::invalid_argument, here for U+0000 (which the
             // DOM cannot hold), when the text is written for every other one
  kReplace,  // U+FFFD for each such code unit, in every value the record gives
};

// The document that EncoderACMessage writes, built as it builds it and throwing as
// it does (see Uncarriable). The document holds elements, attributes and texts
// only, and no element holds two texts side by side.
DK::DOMDocumentPtr BuildDocument(const ACMessage& message, const kiln::UTF16String& rootName,
                                 Uncarriable uncarriable = Uncarriable::kRefuse);

}  // namespace AC::ACMessageEncoder
