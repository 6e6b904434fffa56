// Escaping of the five characters that XML reserves.
//
// Encode writes & < > " ' as &amp; &lt; &gt; &quot; &apos;. Decode turns exactly
// those five references back into their characters and leaves every other text,
// other references included, as it is. Decode(Encode(t)) == t for every text t.
#pragma once

#include <string_view>

#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace kiln::xml::utils {

PLATFORM_API void EncodeReservedCharacters(const UTF16String& in, UTF16String& out);
PLATFORM_API void DecodeReservedCharacters(const UTF16String& in, UTF16String& out);
// Decodes in as DecodeReservedCharacters does and appends the result to out.
PLATFORM_API void AppendDecodedReservedCharacters(std::u16string_view in, UTF16String& out);

}  // namespace kiln::xml::utils
