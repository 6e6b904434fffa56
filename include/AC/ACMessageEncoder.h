// Writes an ACMessage as the XML text of a host notification.
#pragma once

#include "AC/ACExport.h"
#include "AC/ACMessage.h"
#include "AC/ACMessageLimits.h"
#include "kiln/KilnString.h"

namespace AC::ACMessageEncoder {

// The message as an XML document whose root element is named rootName
// (kNotificationRoot for every notification), as UTF-16 text without an XML
// declaration. Every field that is set is written; fields at their default are left
// out. A custom metadata property named with its namespace's prefix has that prefix
// declared on the namespace's element, where it can be, for a reader with
// namespaces; the host's reader passes the declaration over. Keeps no state; reads
// the host records that the message refers to.
//
// Throws, producing no text:
// - xercesc::DOMException when a name is not an XML name (an empty root name, a
//   namespace property named with a space);
// - std::length_error when the asset item tree is deeper than kMaxAssetItemNesting;
// - std::invalid_argument when a text holds a character XML 1.0 cannot carry
//   (U+0000 included, which no text of the document could hold);
// - std::bad_alloc when memory runs out.
AC_EXPORT kiln::UTF16String EncoderACMessage(const ACMessage& message, const kiln::UTF16String& rootName);

}  // namespace AC::ACMessageEncoder
