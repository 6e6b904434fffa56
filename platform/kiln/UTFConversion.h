// Conversions between the host's 8-bit and UTF-16 texts.
//
// Lossless for valid text, surrogate pairs included. An invalid sequence (a bad
// UTF-8 byte, a truncated sequence, an overlong form, a lone surrogate) becomes
// one U+FFFD per maximal invalid subpart; nothing is dropped or cut short.
#pragma once

#include <string>
#include <string_view>

#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace kiln::utility {

// 8-bit text whose characters are meant to be ASCII; read as UTF-8, so that a
// non-ASCII byte is never lost silently.
PLATFORM_API UTF16String AsciiToUTF16(std::string_view text);
PLATFORM_API std::string UTF16to8(std::u16string_view text);
// Converts as UTF16to8 does and appends the result to out.
PLATFORM_API void AppendUTF16to8(std::u16string_view text, std::string& out);
PLATFORM_API UTF16String UTF8to16(std::string_view text);

}  // namespace kiln::utility
