// The user-interface kit's message box. The stand-in shows nothing: it records each
// box where the host can see it and answers as if OK were pressed.
#pragma once

#include <functional>
#include <vector>

#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace VK {

inline constexpr int kMessageBoxOK = 1;

struct MessageBoxRecord {
  kiln::UTF16String text;
  kiln::UTF16String caption;
};

PLATFORM_API int MessageBoxW(const kiln::UTF16String& text, const kiln::UTF16String& caption, unsigned int style = 0);

// Host seams.
PLATFORM_API std::vector<MessageBoxRecord> ShownMessageBoxes();
PLATFORM_API void SetMessageBoxObserver(std::function<void(const MessageBoxRecord&)> observer);
PLATFORM_API void ResetMessageBoxesForTesting();

}  // namespace VK
