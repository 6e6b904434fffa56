// The 39 operations of DK::IAssetLibraryNotifier as one list, in slot order:
//
//   X(name, (parameters), (argument names))
//
// The interface spells its operations out, and so do the connectors; read those for
// the signatures and what each operation means. This list is for the code that
// treats every operation alike and would otherwise repeat the 39 signatures by
// hand: the recording fake (tests/fakes/RecordingNotifier.h) declares its overrides
// from it, so a list that no longer matches the interface fails to compile (an
// operation missing here leaves the fake abstract; a changed signature is not an
// override). The third column names the parameters, so that a body generated from
// the list can pass them on.
#pragma once

#include "Deck/IAssetLibraryNotifier.h"

// clang-format off
#define DK_ASSET_LIBRARY_NOTIFIER_OPERATIONS(X) \
  X(NotifyIngestStarted, (const Guid& taskID), (taskID)) \
  X(NotifyIngestFinished, (const Guid& taskID), (taskID)) \
  X(NotifyIngestCancelled, (const Guid& taskID), (taskID)) \
  X(NotifyIngestPaused, (const DK::GuidList& taskIDs), (taskIDs)) \
  X(NotifyIngestResumed, (const DK::GuidList& taskIDs), (taskIDs)) \
  X(NotifyImportItemsReady, (const Guid& taskID, const Guid& taskItemID, const DK::IngestItemList& items, const AC::CustomMetadataInfo& customMetadata), (taskID, taskItemID, items, customMetadata)) \
  X(NotifyReadXMPFromDiskFinished, (const Guid& taskID, const Guid& msgID, Status result, const String& mediaPath, const Guid& mediaInfoGUID, const DK::MediaTimingInfo& timing, DK::XMPPacket xmp, const String& createTime, const String& lastModifyTime, const Guid& taskItemID), (taskID, msgID, result, mediaPath, mediaInfoGUID, timing, xmp, createTime, lastModifyTime, taskItemID)) \
  X(NotifyRequestThumbnailFinished, (const Guid& taskID, const Guid& msgID, Status result, const String& clipPath, const Guid& assetGUID, const Time& startTime, const String& thumbnailPath, const Guid& taskItemID), (taskID, msgID, result, clipPath, assetGUID, startTime, thumbnailPath, taskItemID)) \
  X(NotifyOpenLoggingClipFinished, (const Guid& taskID, const Guid& msgID, boost::shared_ptr<DK::ActionResult> actionResult, Status result), (taskID, msgID, actionResult, result)) \
  X(NotifyOpenRoughCutFinished, (const Guid& taskID, const Guid& msgID, boost::shared_ptr<DK::ActionResult> actionResult, Status result), (taskID, msgID, actionResult, result)) \
  X(NotifyAssetItemsClosed, (const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items), (taskID, msgID, items)) \
  X(NotifyAssetItemsOpened, (const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items), (taskID, msgID, items)) \
  X(NotifyCreateRoughCutFinished, (const Guid& taskID, const Guid& msgID, Status result, const String& errorText, const String& fileContent, const DK::AssetMediaInfoList& mediaInfos), (taskID, msgID, result, errorText, fileContent, mediaInfos)) \
  X(NotifySaveAssets, (const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos), (taskID, msgID, mediaInfos)) \
  X(NotifySaveAsset, (const Guid& taskID, const Guid& msgID, const ItemPtr& item, const MediaInfoPtr& mediaInfo), (taskID, msgID, item, mediaInfo)) \
  X(NotifyTriggerSaveAssetsFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::AssetMediaInfoList& mediaInfos), (taskID, msgID, result, mediaInfos)) \
  X(NotifyTriggerSaveAssetFinished, (const Guid& taskID, const Guid& msgID, Status result, const ItemPtr& item, const MediaInfoPtr& mediaInfo), (taskID, msgID, result, item, mediaInfo)) \
  X(NotifyWriteXMPToDiskFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyXMPFileTimeChanged, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyWriteRoughCutToDiskFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyAppendClipsFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifySendToSplicerFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyDeleteAssetsFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyCloseAssetsFinished, (const Guid& taskID, const Guid& msgID, Status result, const String& errorText), (taskID, msgID, result, errorText)) \
  X(NotifyAssetDirtyStateChanged, (const Guid& taskID, const Guid& msgID, const ItemPtr& item, bool dirty), (taskID, msgID, item, dirty)) \
  X(NotifyAppExit, (const Guid& taskID, const Guid& msgID), (taskID, msgID)) \
  X(NotifyLibraryUnload, (const Guid& taskID, const Guid& msgID), (taskID, msgID)) \
  X(NotifyExportFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyReadRoughCutFromDiskFinished, (const Guid& taskID, const Guid& msgID, Status result, const String& roughCutPath, const Guid& roughCutGUID, const DK::RoughCutClipList& clips, const Guid& taskItemID), (taskID, msgID, result, roughCutPath, roughCutGUID, clips, taskItemID)) \
  X(NotifyAssetMediaInfoState, (const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo, Status result), (taskID, msgID, mediaInfo, result)) \
  X(NotifyCreateRoughCut, (const Guid& taskID, const Guid& msgID), (taskID, msgID)) \
  X(NotifyAppendToRoughCut, (const Guid& taskID, const Guid& msgID), (taskID, msgID)) \
  X(NotifySelectAssetsFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyRegisterMonitorXMPFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyUnregisterMonitorXMPFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyRefreshXMPFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyXMPChanged, (const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos), (taskID, msgID, mediaInfos)) \
  X(NotifyReSyncAssetFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results), (taskID, msgID, result, results)) \
  X(NotifyUpdateXMPWithCustomDataFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::AssetMediaInfoList& mediaInfos), (taskID, msgID, result, mediaInfos))
// clang-format on
