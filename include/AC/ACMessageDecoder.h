// Reads the XML text of an asset library's request into an ACMessage.
#pragma once

#include <string>

#include "AC/ACExport.h"
#include "AC/ACMessage.h"
#include "AC/ACMessageLimits.h"
#include "kiln/KilnString.h"

namespace AC::ACMessageDecoder {

// Fills message from the document in xml, whatever its root element is named.
// The message is not cleared: lists are appended to, single fields follow their
// reader's rule for absent elements. Pass a freshly constructed message.
//
// False, with the message untouched and no host call made, when the text is
// refused before it is parsed (the limits of AC/ACMessageLimits.h: longer than
// kMaxMessageTextLength code units, a NUL anywhere, an element with more than
// kMaxAttributesPerElement attributes, more than kMaxMessageNames distinct names
// outside namespace properties or more than kMaxNamespacePropertyNames property
// names, names chosen to collide in the parser's hash tables), or when it does not
// parse without error (malformed, empty, a DOCTYPE, an external entity, elements
// nested deeper than kMaxMessageElementDepth). True otherwise.
//
// Creates media infos and asset items through the project model and may call it to
// read a master clip's cached XMP or to bring a rough cut's file content up to date.
// Exceptions from those calls, from allocation or from Xerces pass to the caller;
// the parser and its document are released first, and the message keeps what had
// been added before the throw. Costs time linear in the length of the text.
AC_EXPORT bool DecodeXMLString(const kiln::UTF16String& xml, ACMessage& message);

// The same; when it returns false and whyOut is given, *whyOut holds a one-line
// reason.
AC_EXPORT bool DecodeXMLString(const kiln::UTF16String& xml, ACMessage& message, std::string* whyOut);

}  // namespace AC::ACMessageDecoder
