// The typed station messages exchanged with the media collection module on
// "AC.Station.MCAssetConnector". Each is a Relay message carrying one ACMessage;
// its id is the hash of its class name as spelled here ("AC::IngestStartedMessage"),
// so both ends derive the same ids from this declaration. Objects, clones included,
// live in memory from Relay::Allocator.
#pragma once

#include <utility>

#include "AC/ACMessage.h"
#include "Relay/Message.h"

namespace AC {

template <class T>
class ACStationMessage : public Relay::MessageImpl<T> {
 public:
  explicit ACStationMessage(const ACMessage& message) : mMessage(message) {}
  explicit ACStationMessage(ACMessage&& message) : mMessage(std::move(message)) {}
  const ACMessage& GetMessage() const { return mMessage; }

 private:
  ACMessage mMessage;
};

// The notifications the plug-in posts, then the requests it recognises, in its
// order of matching. X(name) for each class name.
// clang-format off
#define AC_MC_NOTIFICATION_CLASSES(X)                                                                            \
  X(IngestStartedMessage) X(IngestFinishedMessage) X(IngestCancelledMessage) X(ImportItemsReadyMessage)        \
  X(ImportXMPFinishedMessage) X(RequestThumbnaiFinishedMessage) X(OpenLoggingClipFinishedMessage)              \
  X(OpenRoughCutStatusMessage) X(AssetItemClosedMessage) X(AssetItemOpenedMessage)                             \
  X(CreateRoughCutStatusMessage) X(SaveAssetMessage) X(TriggerSaveAssetsFinishedMessage)                       \
  X(WriteXMPToDiskFinishedMessage) X(XMPFileTimeChangedMessage) X(WriteRoughCutToDiskFinishedMessage)          \
  X(AppendClipsFinishedMessage) X(SendToSplicerFinishedMessage) X(DeleteAssetsFinishedMessage)                 \
  X(CloseAssetsFinishedMessage) X(AssetDirtyStateChangedNotificationMessage) X(AppExitNotificationMessage)     \
  X(LibraryUnloadNotificationMessage) X(ExportFinishedMessage) X(AssetMediaInfoStateMessage)                   \
  X(CreateRoughCutNotificationMessage) X(AppendToRoughCutNotificationMessage)                                  \
  X(RegisterMonitorXMPStatusMessage) X(UnregisterMonitorXMPStatusMessage) X(RefreshXMPFinishedMessage)         \
  X(XMPChangedNotification) X(UpdateXMPWithCustomDataFinishedMessage)

#define AC_MC_REQUEST_CLASSES(X)                                                                                 \
  X(ImportXMPMessage) X(FinishImportFileMessage) X(RequestThumbnailMessage) X(CreateRoughCutMessage)           \
  X(SelectAssetsMessage) X(OpenClipMessage) X(AppendClipsMessage) X(SendToSplicerMessage)                      \
  X(WriteXMPToDiskMessage) X(WriteRoughCutToDiskMessage) X(DeleteAssetsMessage) X(OpenRoughCutMessage)         \
  X(AppExitResponseMessage) X(LibraryUnloadResponseMessage) X(TriggerSaveAssetsMessage) X(CloseAssetsMessage)  \
  X(ExportAssetsMessage) X(UpdateXMPWithCustomDataMessage) X(SaveAssetStatusMessage)                           \
  X(RegisterMonitorXMPMessage) X(UnregisterMonitorXMPMessage) X(RefreshXMPMessage) X(AssetNodeRenamedMessage)  \
  X(SendUnassociatedMetadataMessage) X(ApplyUnassociatedMetadataMessage)
// clang-format on

#define AC_DECLARE_STATION_MESSAGE(Name)                                         \
  class Name final : public ACStationMessage<Name> {                             \
   public:                                                                       \
    explicit Name(const ACMessage& message) : ACStationMessage(message) {}       \
    explicit Name(ACMessage&& message) : ACStationMessage(std::move(message)) {} \
  };
AC_MC_NOTIFICATION_CLASSES(AC_DECLARE_STATION_MESSAGE)
AC_MC_REQUEST_CLASSES(AC_DECLARE_STATION_MESSAGE)
#undef AC_DECLARE_STATION_MESSAGE

}  // namespace AC
