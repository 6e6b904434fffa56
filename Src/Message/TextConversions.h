// Numbers and flags as they travel in message XML: UTF-16 text.
//
// The readers never throw: text that does not hold a value of the type (nothing,
// white space only, a letter first, a number out of range) gives 0 or false.
// Leading white space is skipped and characters after the value are ignored.
// ParseBool accepts only the words "true" and "false". Under the default locales
// the decimal point is "." and numbers carry no digit grouping.
#pragma once

#include <cstdint>

#include "kiln/KilnString.h"

namespace AC {

bool ParseBool(const kiln::UTF16String& text);
int ParseInt(const kiln::UTF16String& text);
// Range of the host's long: 32 bits, as on the target platform.
long ParseLong(const kiln::UTF16String& text);
unsigned int ParseUnsigned(const kiln::UTF16String& text);
std::int64_t ParseInt64(const kiln::UTF16String& text);
float ParseFloat(const kiln::UTF16String& text);
double ParseDouble(const kiln::UTF16String& text);

// "%i": decimal, a minus sign when negative, no padding.
kiln::UTF16String IntToText(int value);
// "true" or "false". Throws std::ios_base::failure if the stream goes bad.
kiln::UTF16String BoolToText(bool value);
// Decimal. Throws std::ios_base::failure if the stream goes bad.
kiln::UTF16String Int64ToText(std::int64_t value);

}  // namespace AC
