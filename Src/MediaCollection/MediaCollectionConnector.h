// The connector that serves the media collection module, in process, through the
// station "AC.Station.MCAssetConnector": every notifier call becomes a typed
// message posted there, and every request the module posts there is forwarded to
// the dispatcher. Runs on the host's user-interface thread.
#pragma once

#include "Common/ConnectorComponent.h"
#include "Relay/ImmutableString.h"

namespace AC {

// A forward declaration is enough because ACMessage appears only by const reference in this
// header.
class ACMessage;

// Marked final, so none of the overrides below can be overridden again.
class MediaCollectionConnector final : public ConnectorComponent {
 public:
  // Registers the station and listens on it for the connector's whole life.
  MediaCollectionConnector();
  // Stops listening and disposes of the station.
  ~MediaCollectionConnector() override;

  // Static, so the name can be read without a connector. The const reference lets every caller
  // share one instance.
  static const Relay::ImmutableString& StationName();

  // Recognises a request by its message id and forwards it; any other message is
  // ignored. Exceptions from the project or the dispatcher propagate.
  void HandleMessage(const Relay::Message& message) override;

  // DK::IAssetLibraryNotifier, in slot order. None throws: a message that cannot be
  // built or posted is written to the host's log instead.
  void NotifyIngestStarted(const Guid& taskID) override;
  void NotifyIngestFinished(const Guid& taskID) override;
  void NotifyIngestCancelled(const Guid& taskID) override;
  // Paused and resumed take a list of task ids, so one call covers several tasks, unlike the
  // single-id ingest calls above.
  void NotifyIngestPaused(const DK::GuidList& taskIDs) override;
  void NotifyIngestResumed(const DK::GuidList& taskIDs) override;
  // Carries both the task and the task item it belongs to, with the ingested items and their
  // custom metadata.
  void NotifyImportItemsReady(const Guid& taskID, const Guid& taskItemID, const DK::IngestItemList& items,
                              const AC::CustomMetadataInfo& customMetadata) override;
  // Takes the XMP packet by value, while the other heavy arguments are const references.
  void NotifyReadXMPFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result, const String& mediaPath,
                                     const Guid& mediaInfoGUID, const DK::MediaTimingInfo& timing, DK::XMPPacket xmp,
                                     const String& createTime, const String& lastModifyTime,
                                     const Guid& taskItemID) override;
  void NotifyRequestThumbnailFinished(const Guid& taskID, const Guid& msgID, Status result, const String& clipPath,
                                      const Guid& assetGUID, const Time& startTime, const String& thumbnailPath,
                                      const Guid& taskItemID) override;
  // The action result arrives as a shared pointer taken by value, so the callee holds a share of
  // its ownership for the whole call.
  void NotifyOpenLoggingClipFinished(const Guid& taskID, const Guid& msgID,
                                     boost::shared_ptr<DK::ActionResult> actionResult, Status result) override;
  void NotifyOpenRoughCutFinished(const Guid& taskID, const Guid& msgID,
                                  boost::shared_ptr<DK::ActionResult> actionResult, Status result) override;
  void NotifyAssetItemsClosed(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override;
  void NotifyAssetItemsOpened(const Guid& taskID, const Guid& msgID, const DK::AssetItemList& items) override;
  // Reports failure through errorText as well as through the status, and passes the rough cut
  // content as a string.
  void NotifyCreateRoughCutFinished(const Guid& taskID, const Guid& msgID, Status result, const String& errorText,
                                    const String& fileContent, const DK::AssetMediaInfoList& mediaInfos) override;
  // The plural form carries a media info list, while the singular NotifySaveAsset below takes one
  // item and its media info.
  void NotifySaveAssets(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) override;
  void NotifySaveAsset(const Guid& taskID, const Guid& msgID, const ItemPtr& item,
                       const MediaInfoPtr& mediaInfo) override;
  // Same split as the save pair above: a list here, one item and media info in the next method.
  void NotifyTriggerSaveAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                       const DK::AssetMediaInfoList& mediaInfos) override;
  void NotifyTriggerSaveAssetFinished(const Guid& taskID, const Guid& msgID, Status result, const ItemPtr& item,
                                      const MediaInfoPtr& mediaInfo) override;
  // This call and the next five share one shape: ids, a status and a list of action results.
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
  // Closing reports an error text instead of a list of action results.
  void NotifyCloseAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                 const String& errorText) override;
  void NotifyAssetDirtyStateChanged(const Guid& taskID, const Guid& msgID, const ItemPtr& item, bool dirty) override;
  // Exit and unload carry only the two ids, with no status or payload.
  void NotifyAppExit(const Guid& taskID, const Guid& msgID) override;
  void NotifyLibraryUnload(const Guid& taskID, const Guid& msgID) override;
  void NotifyExportFinished(const Guid& taskID, const Guid& msgID, Status result,
                            const DK::ActionResultList& results) override;
  void NotifyReadRoughCutFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                          const String& roughCutPath, const Guid& roughCutGUID,
                                          const DK::RoughCutClipList& clips, const Guid& taskItemID) override;
  void NotifyAssetMediaInfoState(const Guid& taskID, const Guid& msgID, const MediaInfoPtr& mediaInfo,
                                 Status result) override;
  // Like the next call, this one carries only the two ids, with no status or payload.
  void NotifyCreateRoughCut(const Guid& taskID, const Guid& msgID) override;
  void NotifyAppendToRoughCut(const Guid& taskID, const Guid& msgID) override;
  // From here to NotifyRefreshXMPFinished the same ids, status and action result list shape
  // recurs.
  void NotifySelectAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                  const DK::ActionResultList& results) override;
  void NotifyRegisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                        const DK::ActionResultList& results) override;
  void NotifyUnregisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                          const DK::ActionResultList& results) override;
  void NotifyRefreshXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                const DK::ActionResultList& results) override;
  // Has no status argument, only the changed media infos.
  void NotifyXMPChanged(const Guid& taskID, const Guid& msgID, const DK::AssetMediaInfoList& mediaInfos) override;
  void NotifyReSyncAssetFinished(const Guid& taskID, const Guid& msgID, Status result,
                                 const DK::ActionResultList& results) override;
  // Returns media infos rather than action results, though it has a status like the other finished
  // calls.
  void NotifyUpdateXMPWithCustomDataFinished(const Guid& taskID, const Guid& msgID, Status result,
                                             const DK::AssetMediaInfoList& mediaInfos) override;

  // Makes the request's media infos known to the project as the request asks (the
  // force-load and need-save flags); the request itself is left unchanged.
  static void RegisterMessageMediaInfos(const ACMessage& request);
};

}  // namespace AC
