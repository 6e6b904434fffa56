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

  void NotifyIngestStarted(const Guid& taskID) override;
  void NotifyIngestFinished(const Guid& taskID) override;
  void NotifyIngestCancelled(const Guid& taskID) override;
  void NotifyIngestPaused(const DK::GuidList& taskIDs) override;
  void NotifyIngestResumed(const DK::GuidList& taskIDs) override;
  void NotifyImportItemsReady(const Guid& taskID, const Guid& taskItemID, const DK::IngestItemList& items,
                              const AC::CustomMetadataInfo& customMetadata) override;
  void NotifyReadXMPFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result, const String& mediaPath,
                                     const Guid& mediaInfoGUID, const DK::MediaTimingInfo& timing, DK::XMPPacket xmp,
                                     const String& createTime, const String& lastModifyTime,
                                     const Guid& taskItemID) override;
  void NotifyRequestThumbnailFinished(const Guid& taskID, const Guid& msgID, Status result, const String& clipPath,
                                      const Guid& assetGUID, const Time& startTime, const String& thumbnailPath,
                                      const Guid& taskItemID) override;
  void NotifyOpenLoggingClipFinished(const Guid& taskID, const Guid& msgID,
                                     boost::shared_ptr<DK::ActionResult> actionResult, Status result) override;
  void NotifyOpenRoughCutFinished(const Guid& taskID, const Guid& msgID,
                                  boost::shared_ptr<DK::ActionResult> actionResult, Status result) override;
  void NotifyAssetItemsClosed(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override;
  void NotifyAssetItemsOpened(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override;
  void NotifyCreateRoughCutFinished(const Guid& taskID, const Guid& msgID, Status result, const String& errorText,
                                    const String& fileContent, const DK::AssetMediaInfoList& mediaInfos) override;
  void NotifySaveAssets(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) override;
  void NotifySaveAsset(const Guid& taskID, const Guid& msgID, const ItemPtr& item,
                       const MediaInfoPtr& mediaInfo) override;
  void NotifyTriggerSaveAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                       const DK::AssetMediaInfoList& mediaInfos) override;
  void NotifyTriggerSaveAssetFinished(const Guid& taskID, const Guid& msgID, Status result, const ItemPtr& item,
                                      const MediaInfoPtr& mediaInfo) override;
  void NotifyWriteXMPToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                    const DK::ActionResultList& results) override;
  void NotifyXMPFileTimeChanged(const Guid& taskID, const Guid& msgID, Status result,
                                const DK::ActionResultList& results) override;
  void NotifyWriteRoughCutToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                         const DK::ActionResultList& results) override;
  void NotifyAppendClipsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                 const DK::ActionResultList& results) override;
  void NotifySendToSplicerFinished(const Guid& taskID, const Guid& msgID, Status result,
                                   const DK::ActionResultList& results) override;
  void NotifyDeleteAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                  const DK::ActionResultList& results) override;
  void NotifyCloseAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                 const String& errorText) override;
  void NotifyAssetDirtyStateChanged(const Guid& taskID, const Guid& msgID, const ItemPtr& item, bool dirty) override;
  void NotifyAppExit(const Guid& taskID, const Guid& msgID) override;
  void NotifyLibraryUnload(const Guid& taskID, const Guid& msgID) override;
  void NotifyExportFinished(const Guid& taskID, const Guid& msgID, Status result,
                            const DK::ActionResultList& results) override;
  void NotifyReadRoughCutFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                          const String& roughCutPath, const Guid& roughCutGUID,
                                          const DK::RoughCutClipList& clips, const Guid& taskItemID) override;
  void NotifyAssetMediaInfoState(const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo,
                                 Status result) override;
  void NotifyCreateRoughCut(const Guid& taskID, const Guid& msgID) override;
  void NotifyAppendToRoughCut(const Guid& taskID, const Guid& msgID) override;
  void NotifySelectAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                  const DK::ActionResultList& results) override;
  void NotifyRegisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                        const DK::ActionResultList& results) override;
  void NotifyUnregisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                          const DK::ActionResultList& results) override;
  void NotifyRefreshXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                const DK::ActionResultList& results) override;
  void NotifyXMPChanged(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) override;
  void NotifyReSyncAssetFinished(const Guid& taskID, const Guid& msgID, Status result,
                                 const DK::ActionResultList& results) override;
  void NotifyUpdateXMPWithCustomDataFinished(const Guid& taskID, const Guid& msgID, Status result,
                                             const DK::AssetMediaInfoList& mediaInfos) override;

 private:
  Record& Add(const char* operation);

  std::vector<Record> mRecords;
};

}  // namespace fakes
