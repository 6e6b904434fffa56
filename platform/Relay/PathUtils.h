// Path helpers over UTF-16 paths. Both '/' and '\' separate components.
#pragma once

#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace Relay::PathUtils {

// The last component of the path (the whole path when it has no separator).
PLATFORM_API kiln::UTF16String GetFilePart(const kiln::UTF16String& path);
// base and name joined by one separator: the one base already uses, else '/'.
PLATFORM_API kiln::UTF16String CombinePaths(const kiln::UTF16String& base, const kiln::UTF16String& name);
PLATFORM_API bool ExistsOnDisk(const kiln::UTF16String& path);

}  // namespace Relay::PathUtils
