// Arbitrary bytes as request text, read both as UTF-16 code units and as UTF-8:
// the decoder returns true or false and never crashes, hangs or leaks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <xercesc/util/PlatformUtils.hpp>

#include "AC/ACMessageDecoder.h"
#include "kiln/UTFConversion.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xercesc::XMLPlatformUtils::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kiln::UTF16String units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  AC::ACMessage fromUnits;
  AC::ACMessageDecoder::DecodeXMLString(units, fromUnits);

  AC::ACMessage fromUTF8;
  AC::ACMessageDecoder::DecodeXMLString(
      kiln::utility::UTF8to16(std::string_view(reinterpret_cast<const char*>(data), size)), fromUTF8);
  return 0;
}
