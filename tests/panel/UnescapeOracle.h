// The unescaped form as it was first made, in two passes: the encoder's plain text
// read again and each value reshaped. Kept beside the tests as the reference that
// the connector's one-pass writer (AC::EncodeUnescapedForPanel) must equal byte for
// byte; its contract is that function's.
#pragma once

#include <string>

#include "kiln/KilnString.h"

namespace paneltest {

// The unescaped form of a serialised notification; `plain` must be a document as
// the message encoder writes it, and any other text comes back unchanged.
kiln::UTF16String UnescapeForPanel(const kiln::UTF16String& plain);
// The same, as UTF-8 bytes.
std::string UnescapeForPanelAsUTF8(const kiln::UTF16String& plain);

}  // namespace paneltest
