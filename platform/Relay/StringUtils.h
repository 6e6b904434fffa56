// Conversions between the host's UTF-16 strings and 8-bit (UTF-8) strings.
#pragma once

#include <string>
#include <string_view>

#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace Relay {

PLATFORM_API kiln::UTF16String MakeString(std::string_view text);
PLATFORM_API kiln::UTF16String MakeString(const char16_t* text);
PLATFORM_API std::string MakeStdString(std::u16string_view text);

}  // namespace Relay
