// The interface through which the project reports what happened to assets.
//
// The project holds one notifier (QVProject::SetAssetLibraryNotifier) and calls it
// on the user-interface thread. Calls that answer an earlier request of the asset
// library carry that request's taskID and msgID back. Slots 4 to 42, in order.
// Status codes: 0 success; most operations treat every negative code as failure.
#pragma once

#include <list>

#include <boost/shared_ptr.hpp>

#include "AC/ACMessage.h"
#include "Deck/AssetModel.h"
#include "Deck/HostRecords.h"
#include "Relay/RelayUnknown.h"
#include "kiln/Guid.h"
#include "kiln/KilnString.h"
#include "kilnmedia/TickTime.h"

// The 39 operations in slot order, as X(name, (parameters)), so that the interface
// and every implementation declare them from one list.
#define DK_ASSET_LIBRARY_NOTIFIER_OPERATIONS(X) \
  X(NotifyIngestStarted, (const Guid& taskID)) \
  X(NotifyIngestFinished, (const Guid& taskID)) \
  X(NotifyIngestCancelled, (const Guid& taskID)) \
  X(NotifyIngestPaused, (const DK::GuidList& taskIDs)) \
  X(NotifyIngestResumed, (const DK::GuidList& taskIDs)) \
  X(NotifyImportItemsReady, (const Guid& taskID, const Guid& taskItemID, const DK::IngestItemList& items, const AC::CustomMetadataInfo& customMetadata)) \
  X(NotifyReadXMPFromDiskFinished, (const Guid& taskID, const Guid& msgID, Status result, const String& mediaPath, const Guid& mediaInfoGUID, const DK::MediaTimingInfo& timing, DK::XMPPacket xmp, const String& createTime, const String& lastModifyTime, const Guid& taskItemID)) \
  X(NotifyRequestThumbnailFinished, (const Guid& taskID, const Guid& msgID, Status result, const String& clipPath, const Guid& assetGUID, const Time& startTime, const String& thumbnailPath, const Guid& taskItemID)) \
  X(NotifyOpenLoggingClipFinished, (const Guid& taskID, const Guid& msgID, boost::shared_ptr<DK::ActionResult> actionResult, Status result)) \
  X(NotifyOpenRoughCutFinished, (const Guid& taskID, const Guid& msgID, boost::shared_ptr<DK::ActionResult> actionResult, Status result)) \
  X(NotifyAssetItemsClosed, (const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items)) \
  X(NotifyAssetItemsOpened, (const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items)) \
  X(NotifyCreateRoughCutFinished, (const Guid& taskID, const Guid& msgID, Status result, const String& errorText, const String& fileContent, const DK::AssetMediaInfoList& mediaInfos)) \
  X(NotifySaveAssets, (const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos)) \
  X(NotifySaveAsset, (const Guid& taskID, const Guid& msgID, const ItemPtr& item, const MediaInfoPtr& mediaInfo)) \
  X(NotifyTriggerSaveAssetsFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::AssetMediaInfoList& mediaInfos)) \
  X(NotifyTriggerSaveAssetFinished, (const Guid& taskID, const Guid& msgID, Status result, const ItemPtr& item, const MediaInfoPtr& mediaInfo)) \
  X(NotifyWriteXMPToDiskFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyXMPFileTimeChanged, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyWriteRoughCutToDiskFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyAppendClipsFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifySendToSplicerFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyDeleteAssetsFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyCloseAssetsFinished, (const Guid& taskID, const Guid& msgID, Status result, const String& errorText)) \
  X(NotifyAssetDirtyStateChanged, (const Guid& taskID, const Guid& msgID, const ItemPtr& item, bool dirty)) \
  X(NotifyAppExit, (const Guid& taskID, const Guid& msgID)) \
  X(NotifyLibraryUnload, (const Guid& taskID, const Guid& msgID)) \
  X(NotifyExportFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyReadRoughCutFromDiskFinished, (const Guid& taskID, const Guid& msgID, Status result, const String& roughCutPath, const Guid& roughCutGUID, const DK::RoughCutClipList& clips, const Guid& taskItemID)) \
  X(NotifyAssetMediaInfoState, (const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo, Status result)) \
  X(NotifyCreateRoughCut, (const Guid& taskID, const Guid& msgID)) \
  X(NotifyAppendToRoughCut, (const Guid& taskID, const Guid& msgID)) \
  X(NotifySelectAssetsFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyRegisterMonitorXMPFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyUnregisterMonitorXMPFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyRefreshXMPFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyXMPChanged, (const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos)) \
  X(NotifyReSyncAssetFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::ActionResultList& results)) \
  X(NotifyUpdateXMPWithCustomDataFinished, (const Guid& taskID, const Guid& msgID, Status result, const DK::AssetMediaInfoList& mediaInfos))

#define DK_DECLARE_NOTIFIER_OPERATION(Name, Parameters) virtual void Name Parameters = 0;
#define DK_OVERRIDE_NOTIFIER_OPERATION(Name, Parameters) void Name Parameters override;

namespace DK {

class IAssetLibraryNotifier : public RelayUnknown {
 public:
  using Guid = kiln::utility::Guid;
  using String = kiln::UTF16String;
  using Time = kilnmedia::TickTime;
  using ItemPtr = boost::shared_ptr<AssetItem>;
  using MediaInfoPtr = boost::shared_ptr<AssetMediaInfo>;
  using Status = std::int32_t;

  static const Guid& IID() {
    static const Guid sIID("418CACCA-C7AD-4311-B22D-020BF28151DA");
    return sIID;
  }

  DK_ASSET_LIBRARY_NOTIFIER_OPERATIONS(DK_DECLARE_NOTIFIER_OPERATION)
};

}  // namespace DK
