#include "fakes/RecordingNotifier.h"

namespace fakes {

std::vector<std::string> RecordingNotifier::Operations() const {
  std::vector<std::string> operations;
  for (const Record& record : mRecords) operations.push_back(record.operation);
  return operations;
}

RecordingNotifier::Record& RecordingNotifier::Add(const char* operation) {
  mRecords.emplace_back();
  mRecords.back().operation = operation;
  return mRecords.back();
}

void RecordingNotifier::NotifyIngestStarted(const Guid& taskID) {
  Record& record = Add("NotifyIngestStarted");
  record.taskID = taskID;
}

void RecordingNotifier::NotifyIngestFinished(const Guid& taskID) {
  Record& record = Add("NotifyIngestFinished");
  record.taskID = taskID;
}

void RecordingNotifier::NotifyIngestCancelled(const Guid& taskID) {
  Record& record = Add("NotifyIngestCancelled");
  record.taskID = taskID;
}

void RecordingNotifier::NotifyIngestPaused(const DK::GuidList& taskIDs) {
  Record& record = Add("NotifyIngestPaused");
  record.taskIDs = taskIDs;
}

void RecordingNotifier::NotifyIngestResumed(const DK::GuidList& taskIDs) {
  Record& record = Add("NotifyIngestResumed");
  record.taskIDs = taskIDs;
}

void RecordingNotifier::NotifyImportItemsReady(const Guid& taskID, const Guid& /*taskItemID*/,
                                               const DK::IngestItemList& /*items*/,
                                               const AC::CustomMetadataInfo& /*customMetadata*/) {
  Record& record = Add("NotifyImportItemsReady");
  record.taskID = taskID;
}

void RecordingNotifier::NotifyReadXMPFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                      const String& /*mediaPath*/, const Guid& /*mediaInfoGUID*/,
                                                      const DK::MediaTimingInfo& /*timing*/, DK::XMPPacket /*xmp*/,
                                                      const String& /*createTime*/, const String& /*lastModifyTime*/,
                                                      const Guid& /*taskItemID*/) {
  Record& record = Add("NotifyReadXMPFromDiskFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyRequestThumbnailFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                       const String& /*clipPath*/, const Guid& /*assetGUID*/,
                                                       const Time& /*startTime*/, const String& /*thumbnailPath*/,
                                                       const Guid& /*taskItemID*/) {
  Record& record = Add("NotifyRequestThumbnailFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyOpenLoggingClipFinished(const Guid& taskID, const Guid& msgID,
                                                      boost::shared_ptr<DK::ActionResult> /*actionResult*/,
                                                      Status result) {
  Record& record = Add("NotifyOpenLoggingClipFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyOpenRoughCutFinished(const Guid& taskID, const Guid& msgID,
                                                   boost::shared_ptr<DK::ActionResult> /*actionResult*/,
                                                   Status result) {
  Record& record = Add("NotifyOpenRoughCutFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyAssetItemsClosed(const Guid& taskID, const Guid& msgID,
                                               const DK::AssetItemList& /*items*/) {
  Record& record = Add("NotifyAssetItemsClosed");
  record.taskID = taskID;
  record.msgID = msgID;
}

void RecordingNotifier::NotifyAssetItemsOpened(const Guid& taskID, const Guid& msgID,
                                               const DK::AssetItemList& /*items*/) {
  Record& record = Add("NotifyAssetItemsOpened");
  record.taskID = taskID;
  record.msgID = msgID;
}

void RecordingNotifier::NotifyCreateRoughCutFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                     const String& /*errorText*/, const String& /*fileContent*/,
                                                     const DK::AssetMediaInfoList& /*mediaInfos*/) {
  Record& record = Add("NotifyCreateRoughCutFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifySaveAssets(const Guid& taskID, const Guid& msgID,
                                         const DK::AssetMediaInfoList& /*mediaInfos*/) {
  Record& record = Add("NotifySaveAssets");
  record.taskID = taskID;
  record.msgID = msgID;
}

void RecordingNotifier::NotifySaveAsset(const Guid& taskID, const Guid& msgID, const ItemPtr& /*item*/,
                                        const MediaInfoPtr& /*mediaInfo*/) {
  Record& record = Add("NotifySaveAsset");
  record.taskID = taskID;
  record.msgID = msgID;
}

void RecordingNotifier::NotifyTriggerSaveAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                        const DK::AssetMediaInfoList& /*mediaInfos*/) {
  Record& record = Add("NotifyTriggerSaveAssetsFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyTriggerSaveAssetFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                       const ItemPtr& /*item*/, const MediaInfoPtr& /*mediaInfo*/) {
  Record& record = Add("NotifyTriggerSaveAssetFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyWriteXMPToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                     const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifyWriteXMPToDiskFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyXMPFileTimeChanged(const Guid& taskID, const Guid& msgID, Status result,
                                                 const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifyXMPFileTimeChanged");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyWriteRoughCutToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                          const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifyWriteRoughCutToDiskFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyAppendClipsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                  const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifyAppendClipsFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifySendToSplicerFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                    const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifySendToSplicerFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyDeleteAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                   const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifyDeleteAssetsFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyCloseAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                  const String& /*errorText*/) {
  Record& record = Add("NotifyCloseAssetsFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyAssetDirtyStateChanged(const Guid& taskID, const Guid& msgID, const ItemPtr& /*item*/,
                                                     bool /*dirty*/) {
  Record& record = Add("NotifyAssetDirtyStateChanged");
  record.taskID = taskID;
  record.msgID = msgID;
}

void RecordingNotifier::NotifyAppExit(const Guid& taskID, const Guid& msgID) {
  Record& record = Add("NotifyAppExit");
  record.taskID = taskID;
  record.msgID = msgID;
}

void RecordingNotifier::NotifyLibraryUnload(const Guid& taskID, const Guid& msgID) {
  Record& record = Add("NotifyLibraryUnload");
  record.taskID = taskID;
  record.msgID = msgID;
}

void RecordingNotifier::NotifyExportFinished(const Guid& taskID, const Guid& msgID, Status result,
                                             const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifyExportFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyReadRoughCutFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                           const String& /*roughCutPath*/, const Guid& /*roughCutGUID*/,
                                                           const DK::RoughCutClipList& /*clips*/,
                                                           const Guid& /*taskItemID*/) {
  Record& record = Add("NotifyReadRoughCutFromDiskFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyAssetMediaInfoState(const Guid& taskID, const Guid& msgID,
                                                  const MediaInfoPtr& /*mediaInfo*/, Status result) {
  Record& record = Add("NotifyAssetMediaInfoState");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyCreateRoughCut(const Guid& taskID, const Guid& msgID) {
  Record& record = Add("NotifyCreateRoughCut");
  record.taskID = taskID;
  record.msgID = msgID;
}

void RecordingNotifier::NotifyAppendToRoughCut(const Guid& taskID, const Guid& msgID) {
  Record& record = Add("NotifyAppendToRoughCut");
  record.taskID = taskID;
  record.msgID = msgID;
}

void RecordingNotifier::NotifySelectAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                   const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifySelectAssetsFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyRegisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                         const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifyRegisterMonitorXMPFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyUnregisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                           const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifyUnregisterMonitorXMPFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyRefreshXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                 const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifyRefreshXMPFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyXMPChanged(const Guid& taskID, const Guid& msgID,
                                         const DK::AssetMediaInfoList& /*mediaInfos*/) {
  Record& record = Add("NotifyXMPChanged");
  record.taskID = taskID;
  record.msgID = msgID;
}

void RecordingNotifier::NotifyReSyncAssetFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                  const DK::ActionResultList& /*results*/) {
  Record& record = Add("NotifyReSyncAssetFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

void RecordingNotifier::NotifyUpdateXMPWithCustomDataFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                              const DK::AssetMediaInfoList& /*mediaInfos*/) {
  Record& record = Add("NotifyUpdateXMPWithCustomDataFinished");
  record.taskID = taskID;
  record.msgID = msgID;
  record.status = result;
}

}  // namespace fakes
