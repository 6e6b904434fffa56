// Host status codes and their texts in the result field of a message.
#pragma once

#include <cstdint>

#include "kiln/KilnString.h"

namespace AC {

inline constexpr std::int32_t kStatus_Success = 0;
inline constexpr std::int32_t kStatus_Failure = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t kStatus_Ignored = static_cast<std::int32_t>(0xA00F000Bu);
inline constexpr std::int32_t kStatus_UserCanceled = static_cast<std::int32_t>(0xA00F0007u);

// "OK", "ERROR", "Ignore" or "UserCanceled" for the four codes that have a text;
// the empty text for every other code.
const kiln::UTF16String& ResultCodeToText(std::int32_t code);

}  // namespace AC
