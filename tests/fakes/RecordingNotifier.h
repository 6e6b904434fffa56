// A notifier that records each call it receives: the operation's name and the
// identities it carries. Built on the component model so that a dispatcher or a
// project can hold a reference to it.
//
//   auto notifier = Relay::CreateComponent<fakes::RecordingNotifier>();
//   dispatcher->SetNotifier(notifier.get());
//   ... Relay::StationUtils::DeliverPostedMessages();
//   EXPECT_EQ(notifier->Operations(), std::vector<std::string>{"NotifyIngestFinished"});
//
// Every operation is recorded alike, so the overrides come from the operation list
// (Deck/NotifierOperations.h): each passes its arguments, with their names, to
// RecordCall, which keeps the ones a Record has a field for. A subclass may override
// an operation to keep more and call the recording one.
//
// Used on one thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Deck/IAssetLibraryNotifier.h"
#include "Deck/NotifierOperations.h"
#include "Relay/Component.h"

namespace fakes {

class RecordingNotifier : public Relay::ComponentImpl<DK::IAssetLibraryNotifier> {
 public:
  struct Record {
    std::string operation;         // "NotifyWriteXMPToDiskFinished"
    kiln::utility::Guid taskID;    // null when the operation has none
    kiln::utility::Guid msgID;     // null when the operation has none
    DK::GuidList taskIDs;          // NotifyIngestPaused and NotifyIngestResumed only
    std::optional<Status> status;  // the status code, for operations that carry one
  };

  const std::vector<Record>& Records() const { return mRecords; }
  std::vector<std::string> Operations() const;
  void Clear() { mRecords.clear(); }

#define FAKES_UNPARENTHESIZED(...) __VA_ARGS__
#define FAKES_RECORD_NOTIFIER_OPERATION(Name, Parameters, Arguments) \
  void Name Parameters override { RecordCall(#Name, #Arguments, FAKES_UNPARENTHESIZED Arguments); }
  DK_ASSET_LIBRARY_NOTIFIER_OPERATIONS(FAKES_RECORD_NOTIFIER_OPERATION)
#undef FAKES_RECORD_NOTIFIER_OPERATION
#undef FAKES_UNPARENTHESIZED

 private:
  // names is the argument list as written, "(taskID, msgID, result)": the i-th name
  // belongs to the i-th value.
  template <class... Values>
  void RecordCall(const char* operation, std::string_view names, const Values&... values) {
    Record& record = Add(operation);
    const std::vector<std::string_view> split = SplitNames(names);
    std::size_t i = 0;
    (Keep(record, split.at(i++), values), ...);
  }

  // The fields a Record has, by parameter name and type; any other argument is
  // left out.
  template <class T>
  static void Keep(Record& record, std::string_view name, const T& value) {
    if constexpr (std::is_same_v<T, Guid>) {
      if (name == "taskID") record.taskID = value;
      if (name == "msgID") record.msgID = value;
    } else if constexpr (std::is_same_v<T, DK::GuidList>) {
      if (name == "taskIDs") record.taskIDs = value;
    } else if constexpr (std::is_same_v<T, Status>) {
      if (name == "result") record.status = value;
    }
  }

  static std::vector<std::string_view> SplitNames(std::string_view names);
  Record& Add(const char* operation);

  std::vector<Record> mRecords;
};

}  // namespace fakes
