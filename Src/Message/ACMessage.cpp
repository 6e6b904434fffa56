/*
 * Defines the shared message texts: integer flags for yes, no and undefined, the result and
 * severity words, the XML root and browser names and the timing attribute names, along with the
 * defaulted ACMessage constructor and the header setter.
 */
#include "AC/ACMessage.h"

namespace AC {

// These three make a tri-state flag, with -1 meaning the value was never set.
const int kACMessage_True = 1;
const int kACMessage_False = 0;
const int kACMessage_Undefine = -1;

const kiln::UTF16String kACMessage_ResultOK = u"OK";
// Failure and the error type share the text "ERROR", so the field that holds it decides which one
// is meant.
const kiln::UTF16String kACMessage_ResultFailure = u"ERROR";
const kiln::UTF16String kACMessage_ResultIgnore = u"Ignore";
const kiln::UTF16String kACMessage_ResultUserCanceled = u"UserCanceled";
const kiln::UTF16String kACMessage_ResultDirty = u"Dirty";
const kiln::UTF16String kACMessage_ResultUndirty = u"Undirty";
const kiln::UTF16String kACMessage_TypeInfo = u"INFO";
const kiln::UTF16String kACMessage_TypeWarn = u"WARN";
const kiln::UTF16String kACMessage_TypeError = u"ERROR";
const kiln::UTF16String kMessageRoot = u"browserMessage";
const kiln::UTF16String kNotificationRoot = u"hostNotification";
const kiln::UTF16String kNativeBrowserID = u"MediaCollection";
const kiln::UTF16String kCustomMetadataContent = u"CustomMetadataContent";
const kiln::UTF16String kDuration = u"Duration";
const kiln::UTF16String kDropFrame = u"DropFrame";
const kiln::UTF16String kVideoFrameRate = u"VideoFrameRate";
const kiln::UTF16String kMediaStart = u"MediaStart";

ACMessage::ACMessage() = default;

// Overwrites all three header fields. The argument order (task, message, browser) differs from the
// assignment order, which has no effect.
void ACMessageHeader::Set(const kiln::utility::Guid& task, const kiln::utility::Guid& message,
                          const kiln::UTF16String& browser) {
  browserID = browser;
  taskID = task;
  msgID = message;
}

}  // namespace AC
