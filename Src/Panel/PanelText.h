// Texts the panel connector writes by hand or reshapes.
#pragma once

#include <string>

#include <xercesc/dom/DOMDocument.hpp>

#include "AC/ACMessage.h"
#include "kiln/KilnString.h"

namespace AC {

// The start-up information document:
// clang-format off
//   <hostNotification><Id>ID</Id><preferences directory="P"/><application directory="A"/><java homePath="J"/></hostNotification>
// clang-format on
// The four values are escaped (& < > " ', a carriage return anywhere, tab and line
// feed in the attributes), so that no value can break the document or add to it and
// a parser reads every value back exactly; values without those characters stand
// as they are. Characters that XML cannot carry arrive as U+FFFD.
kiln::UTF16String BuildInitInfoDocument(const kiln::UTF16String& extensionID, const kiln::UTF16String& preferences,
                                        const kiln::UTF16String& application, const kiln::UTF16String& javaBin);

// The text between the first "<extensionID>" and the first "</extensionID>" of the
// request, or empty when either is missing (or the closing tag comes first).
kiln::UTF16String FindExtensionID(const kiln::UTF16String& requestData);

// A notification in the unescaped form the panel is sent, as UTF-8: the message
// encoder's document (EncoderACMessage(message, rootName)) with every text and
// attribute value unescaped once more, as unescaping the whole text would do, so
// that the XMP packet (written between CDATA markers) arrives as a real CDATA
// section and escaped metadata arrives escaped once. Where unescaping a value
// would break the document for a parser with namespaces (a path or name holding
// "&", "<" or a quote, markup with a prefix it does not declare, a carriage return
// inside a CDATA section or comment of its own), that value keeps its plain form.
// The packet is split over CDATA sections at each "]]>" and leaves them at each
// carriage return, written as a reference, so that it arrives whole. So the result
// is the whole-text unescaping wherever that is well-formed and reads back, and
// well-formed with and without namespaces for any field content.
//
// Written in the same pass that writes the document, not by reading the plain
// text again; the tests hold the two-pass form it must equal byte for byte. Throws
// as EncoderACMessage does.
std::string EncodeUnescapedForPanel(const ACMessage& message, const kiln::UTF16String& rootName);

// The same for a document the encoder built (ACMessageEncoder::BuildDocument) and
// that may have been changed since, within what that function says its documents
// hold.
std::string WriteUnescapedDocument(const xercesc::DOMDocument& document);

}  // namespace AC
