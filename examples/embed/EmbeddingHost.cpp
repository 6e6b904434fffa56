// The smallest host: starts Xerces (the host's to initialise), writes one
// notification document with the plug-in's encoder and reads it back with its
// decoder. Exits 0 when the record came back whole.
#include <xercesc/util/PlatformUtils.hpp>

#include <iostream>

#include "AC/ACMessage.h"
#include "AC/ACMessageDecoder.h"
#include "AC/ACMessageEncoder.h"
#include "kiln/UTFConversion.h"

int main() {
  xercesc::XMLPlatformUtils::Initialize();
  int status = 1;
  {
    AC::ACMessage message;
    message.Set(kiln::utility::Guid::CreateUnique(), kiln::utility::Guid::CreateUnique(), u"EmbeddingHost");
    message.filePath = u"clips/anchor.mxf";
    const kiln::UTF16String text = AC::ACMessageEncoder::EncoderACMessage(message, AC::kNotificationRoot);
    AC::ACMessage decoded;
    if (AC::ACMessageDecoder::DecodeXMLString(text, decoded) && decoded.filePath == message.filePath &&
        decoded.taskID == message.taskID && decoded.browserID == message.browserID) {
      std::cout << kiln::utility::UTF16to8(text) << '\n';
      status = 0;
    } else {
      std::cerr << "embedding-host: the record did not come back whole\n";
    }
  }
  xercesc::XMLPlatformUtils::Terminate();
  return status;
}
