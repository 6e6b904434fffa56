// The quick number and flag readers against the stream readers they stand in for:
// the same result for every text, doubles to the bit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Codec/FastConversions.h"
#include "Message/TextConversions.h"
#include "kiln/UTFConversion.h"

namespace {

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void Check(const kiln::UTF16String& text) {
  const bool same = AC::FastParseBool(text) == AC::ParseBool(text) && AC::FastParseInt(text) == AC::ParseInt(text) &&
                    AC::FastParseInt64(text) == AC::ParseInt64(text) &&
                    Bits(AC::FastParseDouble(text)) == Bits(AC::ParseDouble(text));
  if (!same) {
    std::fprintf(stderr, "quick and stream readers differ on \"%s\"\n", kiln::utility::UTF16to8(text).c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check(kiln::utility::UTF8to16(std::string_view(reinterpret_cast<const char*>(data), size)));
  kiln::UTF16String units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  Check(units);
  return 0;
}
