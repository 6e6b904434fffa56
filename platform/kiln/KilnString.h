// The one text type of every host and plug-in interface: UTF-16 code units.
#pragma once

#include <string>

namespace kiln {

using UTF16Char = char16_t;
using UTF16String = std::u16string;

}  // namespace kiln
