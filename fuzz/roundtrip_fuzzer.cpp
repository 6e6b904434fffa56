// Whatever the decoder takes in, the encoder writes out and the decoder reads back
// as the same record (less what the format never writes: the read-only fields,
// a thumbnail request without clip path or time).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <xercesc/util/PlatformUtils.hpp>

#include "AC/ACMessageDecoder.h"
#include "AC/ACMessageEncoder.h"
#include "MessageEquality.h"
#include "kiln/UTFConversion.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xercesc::XMLPlatformUtils::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kiln::UTF16String text = kiln::utility::UTF8to16(std::string_view(reinterpret_cast<const char*>(data), size));
  AC::ACMessage first;
  if (!AC::ACMessageDecoder::DecodeXMLString(text, first)) return 0;

  const kiln::UTF16String written = AC::ACMessageEncoder::EncoderACMessage(first, AC::kNotificationRoot);
  AC::ACMessage second;
  if (!AC::ACMessageDecoder::DecodeXMLString(written, second)) {
    std::fprintf(stderr, "the encoder's text does not decode:\n%s\n", kiln::utility::UTF16to8(written).c_str());
    std::abort();
  }
  const std::string difference = codec_test::Differences::Between(codec_test::AsCarriedByXML(first), second);
  if (!difference.empty()) {
    std::fprintf(stderr, "round trip changed the record: %s\n%s\n", difference.c_str(),
                 kiln::utility::UTF16to8(written).c_str());
    std::abort();
  }
  return 0;
}
