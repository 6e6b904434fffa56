// The message encoder's document before it becomes text, for a writer of another
// form than the host's (the browser panel's unescaped notifications).
#pragma once

#include "AC/ACMessage.h"
#include "Deck/XMLUtilities.h"
#include "kiln/KilnString.h"

namespace AC::ACMessageEncoder {

// The document that EncoderACMessage writes, built as it builds it and throwing as
// it does, except for a character XML cannot carry: only writing finds that. The
// document holds elements, attributes and texts only, and no element holds two
// texts side by side.
DK::DOMDocumentPtr BuildDocument(const ACMessage& message, const kiln::UTF16String& rootName);

}  // namespace AC::ACMessageEncoder
