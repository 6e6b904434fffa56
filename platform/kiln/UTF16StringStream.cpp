#include "kiln/UTF16StringStream.h"

#include <locale>

#include "kiln/UTFConversion.h"

namespace kiln {
namespace {

// Code units outside ASCII become DEL, which no extraction accepts, so the narrow
// stream stops where a wide one would.
std::string Narrow(const UTF16String& text) {
  std::string narrow(text.size(), '\x7F');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 0x80) narrow[i] = static_cast<char>(text[i]);
  }
  return narrow;
}

}  // namespace

// Numbers and flags are part of the message format: a host that sets a global locale
// with another decimal point or digit grouping must not change how they read or
// write, so both streams use the classic locale.
iUTF16StringStream::iUTF16StringStream(const UTF16String& text) : mStream(Narrow(text)) {
  mStream.imbue(std::locale::classic());
}

oUTF16StringStream::oUTF16StringStream() { mStream.imbue(std::locale::classic()); }

UTF16String oUTF16StringStream::str() const { return utility::AsciiToUTF16(mStream.str()); }

}  // namespace kiln
