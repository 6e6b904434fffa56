/*
 * Converts between UTF-16 text and numbers or booleans. Every parser goes through one stream-based
 * template that yields zero or false on failure, while formatting uses snprintf or a stream.
 */
#include "Message/TextConversions.h"

#include <cstdio>
#include <limits>

#include "kiln/UTF16StringStream.h"
#include "kiln/UTFConversion.h"

namespace AC {
namespace {

// Reads one value from the start of the text after skipping leading spaces, and ignores whatever
// follows, so "12abc" gives 12.
template <class T>
T Extract(const kiln::UTF16String& text, bool boolAlpha = false) {
  T value{};
  kiln::iUTF16StringStream stream(text);
  // With boolalpha only the words "true" and "false" are accepted, so "1" fails and gives false.
  if (boolAlpha) stream >> std::boolalpha;
  stream >> value;
  // On overflow the stream sets failbit and stores a clamped limit, so this reset makes
  // out-of-range text give zero too.
  if (stream.fail() || stream.bad()) value = T{};
  return value;
}

}  // namespace

bool ParseBool(const kiln::UTF16String& text) { return Extract<bool>(text, true); }

int ParseInt(const kiln::UTF16String& text) { return Extract<int>(text); }

long ParseLong(const kiln::UTF16String& text) {
  const long value = Extract<long>(text);
  // Where long is wider than 32 bits, text such as "3000000000" parses but falls outside the int32
  // range, so 0 is returned.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
  return value;
}

unsigned int ParseUnsigned(const kiln::UTF16String& text) { return Extract<unsigned int>(text); }

std::int64_t ParseInt64(const kiln::UTF16String& text) { return Extract<long long>(text); }

float ParseFloat(const kiln::UTF16String& text) { return Extract<float>(text); }

double ParseDouble(const kiln::UTF16String& text) { return Extract<double>(text); }

kiln::UTF16String IntToText(int value) {
  // 32 bytes hold any int written with %i, sign included, so the length that snprintf returns is
  // the full text.
  char buffer[32];
  const int length = std::snprintf(buffer, sizeof buffer, "%i", value);
  return kiln::utility::AsciiToUTF16(std::string_view(buffer, static_cast<std::size_t>(length)));
}

kiln::UTF16String BoolToText(bool value) {
  kiln::oUTF16StringStream stream;
  // A stream that goes bad throws instead of returning a partial string.
  stream.exceptions(std::ios_base::badbit);
  stream << std::boolalpha << value;
  return stream.str();
}

kiln::UTF16String Int64ToText(std::int64_t value) {
  kiln::oUTF16StringStream stream;
  stream.exceptions(std::ios_base::badbit);
  // The cast picks the long long overload of << whatever type std::int64_t is defined as.
  stream << static_cast<long long>(value);
  return stream.str();
}

}  // namespace AC
