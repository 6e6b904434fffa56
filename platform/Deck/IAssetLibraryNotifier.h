// The interface through which the project tells the asset library what happened to
// assets, ingests and the application.
//
// The project holds one notifier (QVProject::SetAssetLibraryNotifier) and calls it
// on the user-interface thread only. Calls that answer an earlier dispatcher
// request (IShelfDispatcher) carry that request's taskID and msgID back; the others
// carry identities of the host's own.
//
// Slots 0 to 3 are RelayUnknown's; the 39 operations below take slots 4 to 42 in
// declaration order, which is fixed: add at the end. The protocol's description
// (Src/Protocol/Events.h, Operations.h) gives each its row, for the code that calls or
// records them all alike.
//
// Status codes: 0 success, 0x80000000 failure, 0xA00F000B ignored, 0xA00F0007
// cancelled by the user. Where an operation tells only success from failure, any
// negative code is a failure, except for NotifyReadRoughCutFromDiskFinished, where
// any code but 0 is. Where the code is passed on as a result text, these four have
// one and any other code gives none.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "AC/CustomMetadataInfo.h"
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

  // [ui-thread] An ingest task started.
  virtual void NotifyIngestStarted(const Guid& taskID) = 0;
  // [ui-thread] An ingest task ended; also the answer to FinishImportFile, which gets no msgID back.
  virtual void NotifyIngestFinished(const Guid& taskID) = 0;
  // [ui-thread] An ingest task was cancelled.
  virtual void NotifyIngestCancelled(const Guid& taskID) = 0;
  // [ui-thread] These ingest tasks were paused.
  virtual void NotifyIngestPaused(const DK::GuidList& taskIDs) = 0;
  // [ui-thread] These ingest tasks were resumed.
  virtual void NotifyIngestResumed(const DK::GuidList& taskIDs) = 0;
  // [ui-thread] Items ingested for one task item are ready, with the custom metadata given for them.
  virtual void NotifyImportItemsReady(const Guid& taskID, const Guid& taskItemID, const DK::IngestItemList& items,
                                      const AC::CustomMetadataInfo& customMetadata) = 0;
  // [ui-thread] The read asked by ImportXMP finished: the clip's path, GUID, timing, XMP and file times.
  virtual void NotifyReadXMPFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                             const String& mediaPath, const Guid& mediaInfoGUID,
                                             const DK::MediaTimingInfo& timing, DK::XMPPacket xmp,
                                             const String& createTime, const String& lastModifyTime,
                                             const Guid& taskItemID) = 0;
  // [ui-thread] The thumbnail asked by RequestThumbnail was made (thumbnailPath) or not.
  virtual void NotifyRequestThumbnailFinished(const Guid& taskID, const Guid& msgID, Status result,
                                              const String& clipPath, const Guid& assetGUID, const Time& startTime,
                                              const String& thumbnailPath, const Guid& taskItemID) = 0;
  // [ui-thread] The clip asked by OpenLoggingClip was opened or not; one action result.
  virtual void NotifyOpenLoggingClipFinished(const Guid& taskID, const Guid& msgID,
                                             boost::shared_ptr<DK::ActionResult> actionResult, Status result) = 0;
  // [ui-thread] The rough cut asked by OpenRoughCut was opened or not; one action result.
  virtual void NotifyOpenRoughCutFinished(const Guid& taskID, const Guid& msgID,
                                          boost::shared_ptr<DK::ActionResult> actionResult, Status result) = 0;
  // [ui-thread] These assets were closed in the host.
  virtual void NotifyAssetItemsClosed(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) = 0;
  // [ui-thread] These assets were opened in the host.
  virtual void NotifyAssetItemsOpened(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) = 0;
  // [ui-thread] The rough cut asked by CreateRoughCut was created (file content, media info) or not (errorText).
  virtual void NotifyCreateRoughCutFinished(const Guid& taskID, const Guid& msgID, Status result,
                                            const String& errorText, const String& fileContent,
                                            const DK::AssetMediaInfoList& mediaInfos) = 0;
  // [ui-thread] These assets were saved; their media infos.
  virtual void NotifySaveAssets(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) = 0;
  // [ui-thread] One asset was saved: its item and media info.
  virtual void NotifySaveAsset(const Guid& taskID, const Guid& msgID, const ItemPtr& item,
                               const MediaInfoPtr& mediaInfo) = 0;
  // [ui-thread] The save asked by TriggerSaveAssets finished; the saved media infos.
  virtual void NotifyTriggerSaveAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                               const DK::AssetMediaInfoList& mediaInfos) = 0;
  // [ui-thread] The save asked by TriggerSaveAssets finished, for one asset: its item and media info.
  virtual void NotifyTriggerSaveAssetFinished(const Guid& taskID, const Guid& msgID, Status result, const ItemPtr& item,
                                              const MediaInfoPtr& mediaInfo) = 0;
  // [ui-thread] The sidecar write asked by WriteXMPToDisk finished; results per file.
  virtual void NotifyWriteXMPToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                            const DK::ActionResultList& results) = 0;
  // [ui-thread] A sidecar's file time changed; results per file.
  virtual void NotifyXMPFileTimeChanged(const Guid& taskID, const Guid& msgID, Status result,
                                        const DK::ActionResultList& results) = 0;
  // [ui-thread] The rough-cut write asked by WriteRoughCutToDisk finished; results per file.
  virtual void NotifyWriteRoughCutToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                 const DK::ActionResultList& results) = 0;
  // [ui-thread] The append asked by AppendClips finished; results per item.
  virtual void NotifyAppendClipsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                         const DK::ActionResultList& results) = 0;
  // [ui-thread] The hand-over asked by SendToSplicer finished; results per item.
  virtual void NotifySendToSplicerFinished(const Guid& taskID, const Guid& msgID, Status result,
                                           const DK::ActionResultList& results) = 0;
  // [ui-thread] The deletion asked by DeleteAssets finished; results per item.
  virtual void NotifyDeleteAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                          const DK::ActionResultList& results) = 0;
  // [ui-thread] The close asked by CloseAssets finished; errorText says why when it failed.
  virtual void NotifyCloseAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                         const String& errorText) = 0;
  // [ui-thread] An asset became dirty (unsaved changes) or clean again.
  virtual void NotifyAssetDirtyStateChanged(const Guid& taskID, const Guid& msgID, const ItemPtr& item, bool dirty) = 0;
  // [ui-thread] The application wants to exit; the library answers with ExitApp, allowing it or not.
  virtual void NotifyAppExit(const Guid& taskID, const Guid& msgID) = 0;
  // [ui-thread] The host wants to unload the asset library; the library answers with LibraryUnloadResponse.
  virtual void NotifyLibraryUnload(const Guid& taskID, const Guid& msgID) = 0;
  // [ui-thread] The export asked by ExportAssets finished; results per item.
  virtual void NotifyExportFinished(const Guid& taskID, const Guid& msgID, Status result,
                                    const DK::ActionResultList& results) = 0;
  // [ui-thread] The read asked by ImportXMP finished for a rough cut: its path, GUID and clips.
  virtual void NotifyReadRoughCutFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                  const String& roughCutPath, const Guid& roughCutGUID,
                                                  const DK::RoughCutClipList& clips, const Guid& taskItemID) = 0;
  // [ui-thread] A media file changed: its media info, and its state as a status code.
  virtual void NotifyAssetMediaInfoState(const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo,
                                         Status result) = 0;
  // [ui-thread] The host is creating a rough cut (identities only).
  virtual void NotifyCreateRoughCut(const Guid& taskID, const Guid& msgID) = 0;
  // [ui-thread] The host is appending to a rough cut (identities only).
  virtual void NotifyAppendToRoughCut(const Guid& taskID, const Guid& msgID) = 0;
  // [ui-thread] The selection asked by SelectAssets finished; results per item.
  virtual void NotifySelectAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                          const DK::ActionResultList& results) = 0;
  // [ui-thread] RegisterMonitorXMP (watch these files' XMP) finished; results per file.
  virtual void NotifyRegisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                const DK::ActionResultList& results) = 0;
  // [ui-thread] UnregisterMonitorXMP (stop watching these files' XMP) finished; results per file.
  virtual void NotifyUnregisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                  const DK::ActionResultList& results) = 0;
  // [ui-thread] The refresh asked by RefreshXMP finished; results per media info.
  virtual void NotifyRefreshXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                        const DK::ActionResultList& results) = 0;
  // [ui-thread] These media infos' XMP changed.
  virtual void NotifyXMPChanged(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) = 0;
  // [ui-thread] The re-sync asked by ReSyncAssets finished; results per file.
  virtual void NotifyReSyncAssetFinished(const Guid& taskID, const Guid& msgID, Status result,
                                         const DK::ActionResultList& results) = 0;
  // [ui-thread] The write asked by UpdateXMPWithCustomData finished; the media infos written.
  virtual void NotifyUpdateXMPWithCustomDataFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                     const DK::AssetMediaInfoList& mediaInfos) = 0;
};

}  // namespace DK
