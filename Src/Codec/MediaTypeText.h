// The names of asset media types in message XML.
#pragma once

#include <string_view>

#include "Deck/AssetModel.h"

namespace AC {

// "masterClip" (1), "subClip" (2), "roughCut" (3), "rcSubClip" (4); "unKnown" for
// any other value. Never null or empty.
const char16_t* MediaTypeToText(DK::AssetMediaType type);
// The four names give 1 to 4 (exact comparison); any other text, "unKnown" and the
// empty text included, gives 0.
DK::AssetMediaType MediaTypeFromText(std::u16string_view text);

}  // namespace AC
