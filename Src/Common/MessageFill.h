// Small fillers that put a notifier call's arguments into the fields of a message,
// so that each notification is one line naming its message and its fields:
//
//   Post<WriteXMPToDiskFinishedMessage>(taskID, msgID, fill::ActionResults(result, results));
//
// A filler holds references to the call's arguments and is applied at once.
#pragma once

#include <cstdint>
#include <utility>

#include "AC/ACMessage.h"
#include "Message/StatusCodes.h"

namespace AC {

inline bool IsTrue(std::int32_t triState) { return triState == kACMessage_True; }

// The first record of a list, or null when the list is empty: requests that act on
// one record take the first and do nothing for an empty list.
template <class List>
typename List::value_type First(const List& list) {
  return list.empty() ? typename List::value_type() : list.front();
}

// What the dispatcher's ExitApp hears from either connector.
inline constexpr std::int32_t kExitAllowed = kStatus_Success;
inline constexpr std::int32_t kExitRefused = kStatus_Failure;

// A message with its header set and every filler applied in order.
template <class... Fill>
ACMessage MakeMessage(const kiln::utility::Guid& taskID, const kiln::utility::Guid& msgID,
                      const kiln::UTF16String& browserID, Fill&&... fill) {
  ACMessage message;
  message.Set(taskID, msgID, browserID);
  (std::forward<Fill>(fill)(message), ...);
  return message;
}

namespace fill {

// result := the status code's text ("OK", "ERROR", "Ignore", "UserCanceled" or empty).
inline auto Result(std::int32_t code) {
  return [code](ACMessage& m) { m.result = ResultCodeToText(code); };
}
// result := "OK" or "ERROR" only.
inline auto OkOrError(bool ok) {
  return [ok](ACMessage& m) { m.result = ok ? kACMessage_ResultOK : kACMessage_ResultFailure; };
}
inline auto ActionResults(std::int32_t code, const DK::ActionResultList& results) {
  return [code, &results](ACMessage& m) {
    m.actionResultList = results;
    m.result = ResultCodeToText(code);
  };
}
inline auto OneActionResult(std::int32_t code, const boost::shared_ptr<DK::ActionResult>& result) {
  return [code, &result](ACMessage& m) {
    m.actionResultList.push_back(result);
    m.result = ResultCodeToText(code);
  };
}
inline auto MediaInfos(const DK::AssetMediaInfoList& infos) {
  return [&infos](ACMessage& m) { m.assetMediaInfoList = infos; };
}
inline auto Items(const DK::AssetItemList& items) {
  return [&items](ACMessage& m) { m.assetItemList = items; };
}
inline auto OneMediaInfo(const boost::shared_ptr<DK::AssetMediaInfo>& info) {
  return [&info](ACMessage& m) { m.assetMediaInfoList.push_back(info); };
}
inline auto OneItem(const boost::shared_ptr<DK::AssetItem>& item) {
  return [&item](ACMessage& m) { m.assetItemList.push_back(item); };
}
inline auto ErrorInfo(const kiln::UTF16String& text) {
  return [&text](ACMessage& m) { m.errorInfo = text; };
}
inline auto TaskItem(const kiln::utility::Guid& taskItemID) {
  return [&taskItemID](ACMessage& m) { m.taskItemID = taskItemID; };
}
inline auto Dirty(bool dirty) {
  return [dirty](ACMessage& m) { m.result = dirty ? kACMessage_ResultDirty : kACMessage_ResultUndirty; };
}
// Applies the filler only when the condition holds.
template <class Fill>
auto If(bool condition, Fill fill) {
  return [condition, fill](ACMessage& m) {
    if (condition) fill(m);
  };
}

}  // namespace fill
}  // namespace AC
