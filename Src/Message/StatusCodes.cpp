/*
 * Maps a host status code to the text that goes into a message's result field.
 */
#include "Message/StatusCodes.h"

#include "AC/ACMessage.h"

namespace AC {

const kiln::UTF16String& ResultCodeToText(std::int32_t code) {
  // Static, so the empty text returned for an unknown code stays valid after the call returns.
  static const kiln::UTF16String sNone;
  switch (code) {
    case kStatus_Success:
      return kACMessage_ResultOK;
    case kStatus_Failure:
      return kACMessage_ResultFailure;
    case kStatus_Ignored:
      return kACMessage_ResultIgnore;
    case kStatus_UserCanceled:
      return kACMessage_ResultUserCanceled;
    default:
      return sNone;
  }
}

}  // namespace AC
