// The connector that serves the browser panel through the extension manager: the
// notifier calls become named events with XML payloads (a few send nothing; the exit
// question is answered in the panel's stead when none is shown), and every panel event
// that arrives on the extension manager's station is routed to its handler, which
// forwards the request to the dispatcher or answers at once. Runs on the host's
// user-interface thread.
#pragma once

#include <span>

#include "Common/ConnectorComponent.h"
#include "kiln/KilnString.h"

namespace AC {

class ACMessage;

class GlintLibraryConnector final : public ConnectorComponent {
 public:
  // Listens on the extension manager's station for the connector's whole life.
  GlintLibraryConnector();
  ~GlintLibraryConnector() override;

  // ConduitEvent, AddConduitListenerEvent or RemoveConduitListenerEvent; any other
  // message is ignored. Exceptions from the handlers propagate to the station that
  // delivered the message (the dispatcher's, Relay::NullInterfaceException when none
  // is set); an answer sent at once never throws, as a notification does not.
  void HandleMessage(const Relay::Message& message) override;
  void HandleConduitEvent(const kiln::UTF16String& eventType, const kiln::UTF16String& eventData);
  void RegisterPanelEventListeners();
  void UnregisterPanelEventListeners();

  // Start-up handshake: answers requestInitInfo with the start-up document.
  void SendInitInfo(const kiln::UTF16String& eventData);
  // The Java runtime's bin directory ending in a backslash, or empty; shows the
  // no-runtime warning once per process when none is found on disk.
  kiln::UTF16String FindJavaBinDirectory();
  kiln::UTF16String GetPanelPreferencesDirectory();
  bool ReadRegistryString(const kiln::UTF16String& keyPath, const kiln::UTF16String& valueName,
                          kiln::UTF16String& value);
  bool ReadJavaHomeOfCurrentVersion(const kiln::UTF16String& keyPath, kiln::UTF16String& value);

  // Which event answers the next XMP read: true after ReadXMPFromDisk or
  // ReadRoughCutFromDisk, false after ImportXMP.
  bool GetReadFromDiskRequest() const { return mReadFromDiskRequest; }

  // DK::IAssetLibraryNotifier, in slot order. None throws: what fails while a
  // notification is built, written or sent goes to the host's log, and the panel
  // gets an ERROR notification in its place (docs/panel-protocol.md).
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
  // One row per panel event: its name, how its payload is read, and the handler
  // (a shared forwarder or one of the panel's own below). Defined in the .cpp.
  struct Route;
  // The 25 rows in the order of registration; the listen list and the router.
  static std::span<const Route> Routes();

  // The panel's own handlers, for requests that are not forwarded as the media
  // collection forwards them. Each gets the event data as it came and the record
  // the row read from it (empty when the row reads the text only).
  void OnRegisterBrowser(const kiln::UTF16String& data, const ACMessage& m);
  void OnRequestInitInfo(const kiln::UTF16String& data, const ACMessage& m);
  void OnOpenIngestDialog(const kiln::UTF16String& data, const ACMessage& m);
  void OnImportXMP(const kiln::UTF16String& data, const ACMessage& m);
  void OnOpenAsset(const kiln::UTF16String& data, const ACMessage& m);
  void OnAppendClips(const kiln::UTF16String& data, const ACMessage& m);
  void OnReadFromDisk(const kiln::UTF16String& data, const ACMessage& m);
  void OnDeleteAsset(const kiln::UTF16String& data, const ACMessage& m);
  void OnSelectAssets(const kiln::UTF16String& data, const ACMessage& m);
  void OnReSyncAsset(const kiln::UTF16String& data, const ACMessage& m);
  void OnReportEvent(const kiln::UTF16String& data, const ACMessage& m);

  bool mReadFromDiskRequest = false;
};

}  // namespace AC
