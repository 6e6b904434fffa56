// A notifier that records each call it receives: the operation's name and the
// identities it carries. Built on the component model so that a dispatcher or a
// project can hold a reference to it.
//
//   auto notifier = Relay::CreateComponent<fakes::RecordingNotifier>();
//   dispatcher->SetNotifier(notifier.get());
//   ... Relay::StationUtils::DeliverPostedMessages();
//   EXPECT_EQ(notifier->Operations(), std::vector<std::string>{"NotifyIngestFinished"});
//
// Used on one thread only.
#pragma once

#include <optional>
#include <string>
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

#define FAKES_OVERRIDE_NOTIFIER_OPERATION(Name, Parameters, Arguments) void Name Parameters override;
  DK_ASSET_LIBRARY_NOTIFIER_OPERATIONS(FAKES_OVERRIDE_NOTIFIER_OPERATION)
#undef FAKES_OVERRIDE_NOTIFIER_OPERATION

 private:
  Record& Add(const char* operation);

  std::vector<Record> mRecords;
};

}  // namespace fakes
