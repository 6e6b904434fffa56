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

  virtual void NotifyIngestStarted(const Guid& taskID) = 0;
  virtual void NotifyIngestFinished(const Guid& taskID) = 0;
  virtual void NotifyIngestCancelled(const Guid& taskID) = 0;
  virtual void NotifyIngestPaused(const GuidList& taskIDs) = 0;
  virtual void NotifyIngestResumed(const GuidList& taskIDs) = 0;
  virtual void NotifyImportItemsReady(const Guid& taskID, const Guid& taskItemID, const IngestItemList& items,
                                      const AC::CustomMetadataInfo& customMetadata) = 0;
  virtual void NotifyReadXMPFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                             const String& mediaPath, const Guid& mediaInfoGUID,
                                             const MediaTimingInfo& timing, XMPPacket xmp,
                                             const String& createTime, const String& lastModifyTime,
                                             const Guid& taskItemID) = 0;
  virtual void NotifyRequestThumbnailFinished(const Guid& taskID, const Guid& msgID, Status result,
                                              const String& clipPath, const Guid& assetGUID, const Time& startTime,
                                              const String& thumbnailPath, const Guid& taskItemID) = 0;
  virtual void NotifyOpenLoggingClipFinished(const Guid& taskID, const Guid& msgID,
                                             boost::shared_ptr<ActionResult> actionResult, Status result) = 0;
  virtual void NotifyOpenRoughCutFinished(const Guid& taskID, const Guid& msgID,
                                          boost::shared_ptr<ActionResult> actionResult, Status result) = 0;
  virtual void NotifyAssetItemsClosed(const Guid& taskID, const Guid& msgID, const AssetItemList& items) = 0;
  virtual void NotifyAssetItemsOpened(const Guid& taskID, const Guid& msgID, const AssetItemList& items) = 0;
  virtual void NotifyCreateRoughCutFinished(const Guid& taskID, const Guid& msgID, Status result,
                                            const String& errorText, const String& fileContent,
                                            const AssetMediaInfoList& mediaInfos) = 0;
  virtual void NotifySaveAssets(const Guid& taskID, const Guid& msgID, const AssetMediaInfoList& mediaInfos) = 0;
  virtual void NotifySaveAsset(const Guid& taskID, const Guid& msgID, const ItemPtr& item,
                               const MediaInfoPtr& mediaInfo) = 0;
  virtual void NotifyTriggerSaveAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                               const AssetMediaInfoList& mediaInfos) = 0;
  virtual void NotifyTriggerSaveAssetFinished(const Guid& taskID, const Guid& msgID, Status result,
                                              const ItemPtr& item, const MediaInfoPtr& mediaInfo) = 0;
  virtual void NotifyWriteXMPToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                            const ActionResultList& results) = 0;
  virtual void NotifyXMPFileTimeChanged(const Guid& taskID, const Guid& msgID, Status result,
                                        const ActionResultList& results) = 0;
  virtual void NotifyWriteRoughCutToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                 const ActionResultList& results) = 0;
  virtual void NotifyAppendClipsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                         const ActionResultList& results) = 0;
  virtual void NotifySendToSplicerFinished(const Guid& taskID, const Guid& msgID, Status result,
                                           const ActionResultList& results) = 0;
  virtual void NotifyDeleteAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                          const ActionResultList& results) = 0;
  virtual void NotifyCloseAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                         const String& errorText) = 0;
  virtual void NotifyAssetDirtyStateChanged(const Guid& taskID, const Guid& msgID, const ItemPtr& item,
                                            bool dirty) = 0;
  virtual void NotifyAppExit(const Guid& taskID, const Guid& msgID) = 0;
  virtual void NotifyLibraryUnload(const Guid& taskID, const Guid& msgID) = 0;
  virtual void NotifyExportFinished(const Guid& taskID, const Guid& msgID, Status result,
                                    const ActionResultList& results) = 0;
  virtual void NotifyReadRoughCutFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                  const String& roughCutPath, const Guid& roughCutGUID,
                                                  const RoughCutClipList& clips, const Guid& taskItemID) = 0;
  virtual void NotifyAssetMediaInfoState(const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo,
                                         Status result) = 0;
  virtual void NotifyCreateRoughCut(const Guid& taskID, const Guid& msgID) = 0;
  virtual void NotifyAppendToRoughCut(const Guid& taskID, const Guid& msgID) = 0;
  virtual void NotifySelectAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                          const ActionResultList& results) = 0;
  virtual void NotifyRegisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                const ActionResultList& results) = 0;
  virtual void NotifyUnregisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                  const ActionResultList& results) = 0;
  virtual void NotifyRefreshXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                        const ActionResultList& results) = 0;
  virtual void NotifyXMPChanged(const Guid& taskID, const Guid& msgID, const AssetMediaInfoList& mediaInfos) = 0;
  virtual void NotifyReSyncAssetFinished(const Guid& taskID, const Guid& msgID, Status result,
                                         const ActionResultList& results) = 0;
  virtual void NotifyUpdateXMPWithCustomDataFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                     const AssetMediaInfoList& mediaInfos) = 0;
};

}  // namespace DK
