// A notifier that records each call it receives: the operation's name and the
// identities it carries. Built on the component model so that a dispatcher or a
// project can hold a reference to it.
//
//   auto notifier = Relay::CreateComponent<fakes::RecordingNotifier>();
//   dispatcher->SetNotifier(notifier.get());
//   ... Relay::StationUtils::DeliverPostedMessages();
//   EXPECT_EQ(notifier->Operations(), std::vector<std::string>{"NotifyIngestFinished"});
//
// Every operation is recorded alike: each override hands its member and its
// arguments to RecordCall, which takes the operation's name and the arguments' names
// from the operation's row (Protocol/Operations.h) and keeps the ones a Record has a
// field for. A subclass may override an operation to keep more and call the
// recording one.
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
#include "Protocol/Operations.h"
#include "Relay/Component.h"

namespace fakes {

// Every override below passes its own member pointer to RecordCall. That pointer, not the
// function's name, is how the operation's row is found.
class RecordingNotifier : public Relay::ComponentImpl<DK::IAssetLibraryNotifier> {
 public:
  // One call's data. Only the fields whose name and type matched an argument are filled; the
  // others keep their defaults.
  struct Record {
    std::string operation;         // "NotifyWriteXMPToDiskFinished"
    kiln::utility::Guid taskID;    // null when the operation has none
    kiln::utility::Guid msgID;     // null when the operation has none
    DK::GuidList taskIDs;          // NotifyIngestPaused and NotifyIngestResumed only
    // An optional, so a test can tell an operation without a status apart from one that sent
    // status 0.
    std::optional<Status> status;  // the status code, for operations that carry one
  };

  // The reference stays valid until the next recorded call, because adding a record may reallocate
  // the vector.
  const std::vector<Record>& Records() const { return mRecords; }
  // A copy of just the operation names, in the order the calls arrived.
  std::vector<std::string> Operations() const;
  void Clear() { mRecords.clear(); }

  // One line an operation, in slot order.
  // clang-format off
  void NotifyIngestStarted(const Guid& taskID) override { RecordCall(&N::NotifyIngestStarted, taskID); }
  void NotifyIngestFinished(const Guid& taskID) override { RecordCall(&N::NotifyIngestFinished, taskID); }
  void NotifyIngestCancelled(const Guid& taskID) override { RecordCall(&N::NotifyIngestCancelled, taskID); }
  // Only the list is kept here, so taskID and msgID stay null.
  void NotifyIngestPaused(const DK::GuidList& taskIDs) override { RecordCall(&N::NotifyIngestPaused, taskIDs); }
  void NotifyIngestResumed(const DK::GuidList& taskIDs) override { RecordCall(&N::NotifyIngestResumed, taskIDs); }
  // Which of these arguments fill a field depends on the names in the operation's row, not on the
  // parameter names written here.
  void NotifyImportItemsReady(const Guid& taskID, const Guid& taskItemID, const DK::IngestItemList& items, const AC::CustomMetadataInfo& customMetadata) override { RecordCall(&N::NotifyImportItemsReady, taskID, taskItemID, items, customMetadata); }
  void NotifyReadXMPFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result, const String& mediaPath, const Guid& mediaInfoGUID, const DK::MediaTimingInfo& timing, DK::XMPPacket xmp, const String& createTime, const String& lastModifyTime, const Guid& taskItemID) override { RecordCall(&N::NotifyReadXMPFromDiskFinished, taskID, msgID, result, mediaPath, mediaInfoGUID, timing, xmp, createTime, lastModifyTime, taskItemID); }
  void NotifyRequestThumbnailFinished(const Guid& taskID, const Guid& msgID, Status result, const String& clipPath, const Guid& assetGUID, const Time& startTime, const String& thumbnailPath, const Guid& taskItemID) override { RecordCall(&N::NotifyRequestThumbnailFinished, taskID, msgID, result, clipPath, assetGUID, startTime, thumbnailPath, taskItemID); }
  // The status comes after actionResult here. Keep matches it by name, so its position does not
  // change where it is stored.
  void NotifyOpenLoggingClipFinished(const Guid& taskID, const Guid& msgID, boost::shared_ptr<DK::ActionResult> actionResult, Status result) override { RecordCall(&N::NotifyOpenLoggingClipFinished, taskID, msgID, actionResult, result); }
  void NotifyOpenRoughCutFinished(const Guid& taskID, const Guid& msgID, boost::shared_ptr<DK::ActionResult> actionResult, Status result) override { RecordCall(&N::NotifyOpenRoughCutFinished, taskID, msgID, actionResult, result); }
  void NotifyAssetItemsClosed(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override { RecordCall(&N::NotifyAssetItemsClosed, taskID, msgID, items); }
  void NotifyAssetItemsOpened(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override { RecordCall(&N::NotifyAssetItemsOpened, taskID, msgID, items); }
  void NotifyCreateRoughCutFinished(const Guid& taskID, const Guid& msgID, Status result, const String& errorText, const String& fileContent, const DK::AssetMediaInfoList& mediaInfos) override { RecordCall(&N::NotifyCreateRoughCutFinished, taskID, msgID, result, errorText, fileContent, mediaInfos); }
  void NotifySaveAssets(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) override { RecordCall(&N::NotifySaveAssets, taskID, msgID, mediaInfos); }
  void NotifySaveAsset(const Guid& taskID, const Guid& msgID, const ItemPtr& item, const MediaInfoPtr& mediaInfo) override { RecordCall(&N::NotifySaveAsset, taskID, msgID, item, mediaInfo); }
  void NotifyTriggerSaveAssetsFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::AssetMediaInfoList& mediaInfos) override { RecordCall(&N::NotifyTriggerSaveAssetsFinished, taskID, msgID, result, mediaInfos); }
  void NotifyTriggerSaveAssetFinished(const Guid& taskID, const Guid& msgID, Status result, const ItemPtr& item, const MediaInfoPtr& mediaInfo) override { RecordCall(&N::NotifyTriggerSaveAssetFinished, taskID, msgID, result, item, mediaInfo); }
  void NotifyWriteXMPToDiskFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifyWriteXMPToDiskFinished, taskID, msgID, result, results); }
  void NotifyXMPFileTimeChanged(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifyXMPFileTimeChanged, taskID, msgID, result, results); }
  void NotifyWriteRoughCutToDiskFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifyWriteRoughCutToDiskFinished, taskID, msgID, result, results); }
  void NotifyAppendClipsFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifyAppendClipsFinished, taskID, msgID, result, results); }
  void NotifySendToSplicerFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifySendToSplicerFinished, taskID, msgID, result, results); }
  void NotifyDeleteAssetsFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifyDeleteAssetsFinished, taskID, msgID, result, results); }
  void NotifyCloseAssetsFinished(const Guid& taskID, const Guid& msgID, Status result, const String& errorText) override { RecordCall(&N::NotifyCloseAssetsFinished, taskID, msgID, result, errorText); }
  // The bool has no Record field, so only the identities are kept.
  void NotifyAssetDirtyStateChanged(const Guid& taskID, const Guid& msgID, const ItemPtr& item, bool dirty) override { RecordCall(&N::NotifyAssetDirtyStateChanged, taskID, msgID, item, dirty); }
  void NotifyAppExit(const Guid& taskID, const Guid& msgID) override { RecordCall(&N::NotifyAppExit, taskID, msgID); }
  void NotifyLibraryUnload(const Guid& taskID, const Guid& msgID) override { RecordCall(&N::NotifyLibraryUnload, taskID, msgID); }
  void NotifyExportFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifyExportFinished, taskID, msgID, result, results); }
  void NotifyReadRoughCutFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result, const String& roughCutPath, const Guid& roughCutGUID, const DK::RoughCutClipList& clips, const Guid& taskItemID) override { RecordCall(&N::NotifyReadRoughCutFromDiskFinished, taskID, msgID, result, roughCutPath, roughCutGUID, clips, taskItemID); }
  void NotifyAssetMediaInfoState(const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo, Status result) override { RecordCall(&N::NotifyAssetMediaInfoState, taskID, msgID, mediaInfo, result); }
  void NotifyCreateRoughCut(const Guid& taskID, const Guid& msgID) override { RecordCall(&N::NotifyCreateRoughCut, taskID, msgID); }
  void NotifyAppendToRoughCut(const Guid& taskID, const Guid& msgID) override { RecordCall(&N::NotifyAppendToRoughCut, taskID, msgID); }
  void NotifySelectAssetsFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifySelectAssetsFinished, taskID, msgID, result, results); }
  void NotifyRegisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifyRegisterMonitorXMPFinished, taskID, msgID, result, results); }
  void NotifyUnregisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifyUnregisterMonitorXMPFinished, taskID, msgID, result, results); }
  void NotifyRefreshXMPFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifyRefreshXMPFinished, taskID, msgID, result, results); }
  void NotifyXMPChanged(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) override { RecordCall(&N::NotifyXMPChanged, taskID, msgID, mediaInfos); }
  void NotifyReSyncAssetFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results) override { RecordCall(&N::NotifyReSyncAssetFinished, taskID, msgID, result, results); }
  void NotifyUpdateXMPWithCustomDataFinished(const Guid& taskID, const Guid& msgID, Status result, const DK::AssetMediaInfoList& mediaInfos) override { RecordCall(&N::NotifyUpdateXMPWithCustomDataFinished, taskID, msgID, result, mediaInfos); }
  // clang-format on

 private:
  using N = DK::IAssetLibraryNotifier;

  // The row of the operation whose member is fn.
  template <class Member>
  static const AC::protocol::Operation& RowOf(Member fn) {
    // Stays null until a row's member pointer compares equal to fn.
    const AC::protocol::Operation* row = nullptr;
    AC::protocol::ForEachOperation([&](const AC::protocol::Operation& candidate, auto member) {
      // Rows whose member pointer has a different type are skipped at compile time, since pointers
      // of different member types cannot be compared. Each lookup walks all the rows.
      if constexpr (std::is_same_v<decltype(member), Member>) {
        if (member == fn) row = &candidate;
      }
    });
    return *row;
  }

  // Pairs the i-th value with the i-th argument name in the row. The comma fold evaluates left to
  // right, so this only lines up if the row lists the arguments in the member's parameter order.
  template <class Member, class... Values>
  void RecordCall(Member fn, const Values&... values) {
    const AC::protocol::Operation& row = RowOf(fn);
    // The record is added before any field is kept, so a call with no keepable argument still
    // appears in Operations.
    Record& record = Add(row.name);
    std::size_t i = 0;
    (Keep(record, row.arguments[i++], values), ...);
  }

  // The fields a Record has, by argument name and type; any other argument is left out.
  template <class T>
  static void Keep(Record& record, std::string_view name, const T& value) {
    // For example, take a NotifyWriteXMPToDiskFinished(t, m, 3, results) call whose row names
    // taskID, msgID, result and results. Its record gets taskID t, msgID m and status 3. The list
    // is dropped, and taskIDs stays empty.
    if constexpr (std::is_same_v<T, Guid>) {
      // Two separate tests, because a GUID may be either identity; a GUID under any other name is
      // dropped.
      if (name == "taskID") record.taskID = value;
      if (name == "msgID") record.msgID = value;
    } else if constexpr (std::is_same_v<T, DK::GuidList>) {
      if (name == "taskIDs") record.taskIDs = value;
    } else if constexpr (std::is_same_v<T, Status>) {
      // A Status is kept only under the name result, so a Status argument with another name leaves
      // status empty.
      if (name == "result") record.status = value;
    }
  }

  // Appends an empty record with the operation name set and returns it for RecordCall to fill.
  Record& Add(std::string_view operation);

  // Records in the order the calls arrived; Clear empties it.
  std::vector<Record> mRecords;
};

}  // namespace fakes
