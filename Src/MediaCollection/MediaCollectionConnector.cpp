/*
 * Bridges the project and the media collection through one named station. The constructor
 * registers the station and listens on it. HandleMessage matches each incoming message against a
 * table of routes and forwards it to the dispatcher, and each notifier call from the project
 * becomes one message posted back to the station on the UI thread. Post builds outgoing messages
 * from MakeMessage and fillers and logs any failure instead of throwing it. Several requests first
 * register their media infos through RegisterMessageMediaInfos, which treats master clips and
 * rough cuts differently, and HandleMessage throws when no dispatcher has been set.
 */
#include "MediaCollection/MediaCollectionConnector.h"

#include <iterator>

#include "AC/MediaCollectionMessages.h"
#include "Common/FailureReport.h"
#include "Common/MessageFill.h"
#include "Common/RequestForwarders.h"
#include "Common/StationName.h"
#include "Deck/Project.h"
#include "MediaCollection/TimingDocument.h"
#include "Relay/PathUtils.h"
#include "Relay/Station.h"

namespace AC {
namespace {

using Guid = kiln::utility::Guid;

// Posts a message of class T carrying a record with the header and the fields the
// fillers set. The station keeps a clone; the local message dies on return.
// Nothing thrown while the record is built or posted leaves: the host called the
// notifier and must not see an exception, so the failure goes to the host's log.
// The media collection is told nothing: the station it would be told on is the way
// that failed, or the record that could not be made is all there would be to say.
template <class T, class... Fill>
void Post(const Guid& taskID, const Guid& msgID, Fill&&... fill) noexcept {
  // Both building the message and posting it sit inside the try, so a throwing filler is caught
  // the same way as a station failure.
  try {
    // Every outgoing message carries kNativeBrowserID; fillers run left to right, so a later
    // filler overwrites a field that an earlier one set.
    const T message(MakeMessage(taskID, msgID, kNativeBrowserID, std::forward<Fill>(fill)...));
    Relay::StationUtils::PostMessageToUIThread(MediaCollectionConnector::StationName(), message, true);
  } catch (...) {
    // Described first, while this is still the exception being handled; ReportFailure itself never
    // throws.
    const std::string why = DescribeCurrentException();
    try {
      // Building the type name and joining the strings can allocate and throw, hence the inner
      // try.
      ReportFailure("MediaCollectionConnector", Relay::TypeNameOf(typeid(T)) + " not posted", why);
    } catch (...) {
      // Only the class's name could not be made: memory ran out.
    }
  }
}

// Returns a pointer, not a copy, with null standing for an empty list, so a caller can test and
// use the result in one step.
const kiln::UTF16String* FirstPath(const DK::StringList& list) { return list.empty() ? nullptr : &list.front(); }

// One row per request class, in the order of matching: how to read its record,
// and what to ask of the dispatcher. A request forwarded as the panel forwards it
// names the shared forwarder (Common/RequestForwarders.h); a row that differs from
// the panel's keeps its lambda here and says how it differs. Requests that need
// the first entry of an empty list call nothing.
using Handler = void (*)(SHD::IShelfDispatcher&, const ACMessage&);
// A route holds a message class's ID getter, a cast from the message to its ACMessage record, and
// the handler; On<T> fills all three from T.
struct Route {
  Relay::MessageID (*id)();
  const ACMessage& (*payload)(const Relay::Message&);
  Handler handle;
};

template <class T>
Route On(Handler handle) {
  // The captureless lambda converts to a plain function pointer; its static_cast relies on
  // HandleMessage having matched T::ID before calling it.
  return {&T::ID, [](const Relay::Message& m) -> const ACMessage& { return static_cast<const T&>(m).GetMessage(); },
          handle};
}

// The media collection's way of making a request's media infos known to the
// project (per media type, with the local-file flags); the panel registers the
// decoded list as it is.
void Register(const ACMessage& m) { MediaCollectionConnector::RegisterMessageMediaInfos(m); }

// HandleMessage tries these rows top to bottom and the first row whose ID equals the message's
// wins; a message with no row is dropped without effect.
const Route kRoutes[] = {
    // The first file of fileList, under a new media-info id; the panel also resets
    // its read-from-disk flag, which the media collection does not have.
    On<ImportXMPMessage>([](SHD::IShelfDispatcher& d, const ACMessage& m) {
      // An empty fileList sends nothing; each call makes a fresh unique media-info id, so
      // repeating the request gives a different id.
      if (const auto* path = FirstPath(m.fileList))
        d.ImportXMP(m.taskID, m.msgID, *path, Guid::CreateUnique(), m.taskItemID);
    }),
    On<FinishImportFileMessage>(forward::FinishImportFile),
    On<RequestThumbnailMessage>(forward::RequestThumbnail),
    On<CreateRoughCutMessage>(forward::CreateRoughCut),
    // Registers the media infos the media collection's way first.
    On<SelectAssetsMessage>([](SHD::IShelfDispatcher& d, const ACMessage& m) {
      // Registration runs before SelectAssets, so it is done by the time the dispatcher is called.
      Register(m);
      d.SelectAssets(m.taskID, m.msgID, m.assetItemList);
    }),
    // Registers the media collection's way, then opens the one item as a logging
    // clip whatever its type; the panel's OpenAsset chooses clip or rough cut by type.
    On<OpenClipMessage>([](SHD::IShelfDispatcher& d, const ACMessage& m) {
      Register(m);
      // Only a list of exactly one item opens anything; zero or several items are dropped, but
      // only after their media infos have been registered.
      const DK::AssetItemList items = m.assetItemList;
      if (items.size() == 1) d.OpenLoggingClip(m.taskID, m.msgID, items.front());
    }),
    // Registers the media infos the media collection's way first.
    On<AppendClipsMessage>([](SHD::IShelfDispatcher& d, const ACMessage& m) {
      Register(m);
      const DK::AssetItemList items = m.assetItemList;
      // An empty list is not forwarded, though any media infos in the request are still registered
      // above.
      if (!items.empty()) d.AppendClips(m.taskID, m.msgID, items);
    }),
    On<SendToSplicerMessage>(forward::SendToSplicer),
    On<WriteXMPToDiskMessage>(forward::WriteXMPToDisk),
    On<WriteRoughCutToDiskMessage>(forward::WriteRoughCutToDisk),
    // Registers nothing and passes false for the local-file flag; the panel
    // registers and passes its mediaUseLocalFile.
    On<DeleteAssetsMessage>([](SHD::IShelfDispatcher& d, const ACMessage& m) {
      // deleteOnDisk is tri-state, and only kACMessage_True asks for deletion on disk.
      d.DeleteAssets(m.taskID, m.msgID, m.assetItemList, IsTrue(m.deleteOnDisk), false);
    }),
    // Registers the media collection's way, then opens the one item as a rough cut
    // (see OpenClip).
    On<OpenRoughCutMessage>([](SHD::IShelfDispatcher& d, const ACMessage& m) {
      Register(m);
      // As with OpenClip, zero or several items open nothing, and registration has already
      // happened.
      if (m.assetItemList.size() == 1) d.OpenRoughCut(m.taskID, m.msgID, m.assetItemList.front());
    }),
    On<AppExitResponseMessage>(forward::ExitApp),
    // Media collection only, as are TriggerSaveAssets, CloseAssets, AssetNodeRenamed
    // and the two unassociated-metadata requests: the panel sends none of them.
    On<LibraryUnloadResponseMessage>([](SHD::IShelfDispatcher& d, const ACMessage& m) {
      // Only a result text equal to OK counts as success; an empty or any other result is reported
      // as failure.
      d.LibraryUnloadResponse(m.result == kACMessage_ResultOK ? kStatus_Success : kStatus_Failure);
    }),
    On<TriggerSaveAssetsMessage>(
        [](SHD::IShelfDispatcher& d, const ACMessage& m) { d.TriggerSaveAssets(m.taskID, m.msgID, m.assetItemList); }),
    On<CloseAssetsMessage>(
        [](SHD::IShelfDispatcher& d, const ACMessage& m) { d.CloseAssets(m.taskID, m.msgID, m.assetItemList); }),
    On<ExportAssetsMessage>(forward::ExportAssets),
    On<UpdateXMPWithCustomDataMessage>(forward::UpdateXMPWithCustomData),
    On<SaveAssetStatusMessage>(forward::SaveAssetStatus),
    On<RegisterMonitorXMPMessage>(forward::RegisterMonitorXMP),
    On<UnregisterMonitorXMPMessage>(forward::UnregisterMonitorXMP),
    On<RefreshXMPMessage>(forward::RefreshXMP),
    On<AssetNodeRenamedMessage>([](SHD::IShelfDispatcher& d, const ACMessage& m) {
      d.AssetNodeRenamed(m.taskID, m.msgID, m.assetItemList, m.assetMediaInfoList);
    }),
    On<SendUnassociatedMetadataMessage>([](SHD::IShelfDispatcher& d, const ACMessage& m) {
      d.SendUnassociatedMetadata(m.taskID, m.msgID, m.unassociatedMetadataList);
    }),
    On<ApplyUnassociatedMetadataMessage>([](SHD::IShelfDispatcher& d, const ACMessage& m) {
      d.ApplyUnassociatedMetadata(m.taskID, m.msgID, m.unassociatedMetadataList, m.unassociatedMetadataValue);
    }),
};
// Pins the row count, so adding or removing a row without updating this number stops the build.
static_assert(std::size(kRoutes) == 25);

}  // namespace

const Relay::ImmutableString& MediaCollectionConnector::StationName() {
  // A function-local static is built on first use, so callers during static initialization still
  // find it ready.
  static const Relay::ImmutableString sName = Relay::ImmutableString::CreateStatic(kMCStationName);
  return sName;
}

MediaCollectionConnector::MediaCollectionConnector() {
  // The station is registered before the listener is added; if adding the listener throws, the
  // station is disposed so that a failed construction leaves no station behind.
  Relay::StationRegistry::RegisterStation(StationName(), nullptr);
  try {
    Relay::StationUtils::AddListener(StationName(), this);
  } catch (...) {
    Relay::StationRegistry::DisposeStation(StationName());
    throw;
  }
}

MediaCollectionConnector::~MediaCollectionConnector() {
  // The reverse of construction: listening stops before the station is disposed.
  Relay::StationUtils::RemoveListener(StationName(), this);
  Relay::StationRegistry::DisposeStation(StationName());
}

void MediaCollectionConnector::HandleMessage(const Relay::Message& message) {
  // A linear search over the routes; the first match handles the message and returns.
  const Relay::MessageID id = message.GetMessageID();
  for (const Route& route : kRoutes) {
    if (route.id() == id) {
      // Dispatcher() throws when none is set, and an exception from a handler is not caught here.
      route.handle(Dispatcher(), route.payload(message));
      return;
    }
  }
}

void MediaCollectionConnector::RegisterMessageMediaInfos(const ACMessage& request) {
  const boost::shared_ptr<DK::QVProject> project = DK::QVProject::GetInstance();
  // Read once; this one flag governs every master clip in the list.
  const bool mediaUseLocalFile = IsTrue(request.mediaUseLocalFile);
  for (const auto& info : request.assetMediaInfoList) {
    // Null entries are skipped.
    if (!info) continue;
    switch (info->GetAssetMediaType()) {
      case DK::kAssetMediaType_MasterClip:
        // The flag is set on the caller's own info object, even in the branch that registers a
        // rebuilt copy instead.
        info->SetNeedSavePreCheck(mediaUseLocalFile);
        // Only when local files are used and the info asks to load from local disk is the XMP
        // reread from the cache; otherwise the info is registered as received.
        if (mediaUseLocalFile && info->GetForceLoadFromLocalDisk() != 0) {
          // A fresh packet for ReadXMPFromCache to fill.
          DK::XMPPacket packet(new std::string);
          std::string scratch;
          DK::QVLibrarySupport::ReadXMPFromCache(info->GetMediaPath(), packet, scratch);
          // Registers a new info with the same fields but the cached packet, passing false as the
          // last argument; in this branch the original info is not registered.
          project->RegisterAssetMediaInfo(DK::AssetMediaInfo::Create(
              info->GetAssetMediaType(), info->GetAssetMediaInfoGUID(), info->GetMediaPath(), packet,
              info->GetFileContent(), info->GetCustomMetadata(), info->GetCreateTime(), info->GetLastModifyTime(),
              info->GetRateTimeBase(), info->GetRateNtsc(), info->GetAliasName(), false));
        } else {
          project->RegisterAssetMediaInfo(info);
        }
        break;
      case DK::kAssetMediaType_RoughCut:
        // Rough cuts take their flag from roughCutUseLocalFile and are always registered as
        // received.
        info->SetNeedSavePreCheck(IsTrue(request.roughCutUseLocalFile));
        project->RegisterAssetMediaInfo(info);
        break;
      // Other media types are neither flagged nor registered.
      default:
        break;
    }
  }
}

// Notifications: one line each, naming the message and the fields it carries.

void MediaCollectionConnector::NotifyIngestStarted(const Guid& taskID) { Post<IngestStartedMessage>(taskID, taskID); }
// The ingest messages use taskID as the message id as well.
void MediaCollectionConnector::NotifyIngestFinished(const Guid& taskID) { Post<IngestFinishedMessage>(taskID, taskID); }
void MediaCollectionConnector::NotifyIngestCancelled(const Guid& taskID) {
  Post<IngestCancelledMessage>(taskID, taskID);
}
// Pause and resume post nothing to the media collection.
void MediaCollectionConnector::NotifyIngestPaused(const DK::GuidList&) {}
void MediaCollectionConnector::NotifyIngestResumed(const DK::GuidList&) {}

void MediaCollectionConnector::NotifyImportItemsReady(const Guid& taskID, const Guid& taskItemID,
                                                      const DK::IngestItemList& items,
                                                      const AC::CustomMetadataInfo& customMetadata) {
  // An empty item list posts nothing.
  if (items.empty()) return;
  // Each call gets a new unique message id instead of one passed in by the caller.
  Post<ImportItemsReadyMessage>(taskID, Guid::CreateUnique(), fill::TaskItem(taskItemID), [&](ACMessage& m) {
    m.ingestItemList = items;
    m.customMetadata = customMetadata;
  });
}

void MediaCollectionConnector::NotifyReadXMPFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                             const String& mediaPath, const Guid& mediaInfoGUID,
                                                             const DK::MediaTimingInfo& timing, DK::XMPPacket xmp,
                                                             const String& createTime, const String& lastModifyTime,
                                                             const Guid& taskItemID) {
  Post<ImportXMPFinishedMessage>(taskID, msgID, fill::TaskItem(taskItemID), [&](ACMessage& m) {
    // A negative status means failure: the message then carries only ERROR and the task item, with
    // no media info.
    if (result < 0) {
      m.result = kACMessage_ResultFailure;
      return;
    }
    // Built before result is set; if BuildTimingDocument throws, nothing is posted and Post logs
    // the failure.
    const kiln::UTF16String timingDocument = BuildTimingDocument(timing);
    m.result = kACMessage_ResultOK;
    m.assetMediaInfoList.push_back(DK::AssetMediaInfo::CreateMasterClipMediaInfo(
        mediaInfoGUID, mediaPath, Relay::PathUtils::GetFilePart(mediaPath), xmp, timingDocument, createTime,
        lastModifyTime));
  });
}

void MediaCollectionConnector::NotifyRequestThumbnailFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                              const String& clipPath, const Guid& assetGUID,
                                                              const Time& startTime, const String& thumbnailPath,
                                                              const Guid& taskItemID) {
  // On failure the clip path, asset id and start time are still sent; only the thumbnail path is
  // left out.
  Post<RequestThumbnaiFinishedMessage>(taskID, msgID, fill::TaskItem(taskItemID), fill::OkOrError(result >= 0),
                                       [&](ACMessage& m) {
                                         m.thumbnailRequest.clipPath = clipPath;
                                         m.thumbnailRequest.assetID = assetGUID;
                                         m.thumbnailRequest.startTime = startTime;
                                         if (result >= 0) m.thumbnailRequest.thumbPath = thumbnailPath;
                                       });
}

void MediaCollectionConnector::NotifyOpenLoggingClipFinished(const Guid& taskID, const Guid& msgID,
                                                             boost::shared_ptr<DK::ActionResult> actionResult,
                                                             Status result) {
  // The single action result is appended to an empty list, and the status becomes the result text.
  Post<OpenLoggingClipFinishedMessage>(taskID, msgID, fill::OneActionResult(result, actionResult));
}
void MediaCollectionConnector::NotifyOpenRoughCutFinished(const Guid& taskID, const Guid& msgID,
                                                          boost::shared_ptr<DK::ActionResult> actionResult,
                                                          Status result) {
  Post<OpenRoughCutStatusMessage>(taskID, msgID, fill::OneActionResult(result, actionResult));
}
void MediaCollectionConnector::NotifyAssetItemsClosed(const Guid& taskID, const Guid& msgID,
                                                      const DK::AssetItemList& items) {
  Post<AssetItemClosedMessage>(taskID, msgID, fill::Items(items));
}
void MediaCollectionConnector::NotifyAssetItemsOpened(const Guid& taskID, const Guid& msgID,
                                                      const DK::AssetItemList& items) {
  Post<AssetItemOpenedMessage>(taskID, msgID, fill::Items(items));
}

void MediaCollectionConnector::NotifyCreateRoughCutFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                            const String& errorText, const String& fileContent,
                                                            const DK::AssetMediaInfoList& mediaInfos) {
  const bool ok = result >= 0;
  // The fillers split on ok: success carries the media infos and the file content, failure carries
  // the error text and an empty file content.
  Post<CreateRoughCutStatusMessage>(taskID, msgID, fill::OkOrError(ok), fill::If(!ok, fill::ErrorInfo(errorText)),
                                    fill::If(ok, fill::MediaInfos(mediaInfos)),
                                    [&](ACMessage& m) { m.fileContent = ok ? fileContent : kiln::UTF16String(); });
}

void MediaCollectionConnector::NotifySaveAssets(const Guid& taskID, const Guid& msgID,
                                                const DK::AssetMediaInfoList& mediaInfos) {
  Post<SaveAssetMessage>(taskID, msgID, fill::MediaInfos(mediaInfos));
}
void MediaCollectionConnector::NotifySaveAsset(const Guid& taskID, const Guid& msgID, const ItemPtr& item,
                                               const MediaInfoPtr& mediaInfo) {
  // Uses the same message class as NotifySaveAssets, carrying one info and one item in place of a
  // list.
  Post<SaveAssetMessage>(taskID, msgID, fill::OneMediaInfo(mediaInfo), fill::OneItem(item));
}
void MediaCollectionConnector::NotifyTriggerSaveAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                               const DK::AssetMediaInfoList& mediaInfos) {
  // On failure only the ERROR result is posted; media infos go out only for a non-negative status.
  Post<TriggerSaveAssetsFinishedMessage>(taskID, msgID, fill::OkOrError(result >= 0),
                                         fill::If(result >= 0, fill::MediaInfos(mediaInfos)));
}
void MediaCollectionConnector::NotifyTriggerSaveAssetFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                              const ItemPtr& item, const MediaInfoPtr& mediaInfo) {
  // The single-asset form of the same message: the item and the info are added only on success.
  Post<TriggerSaveAssetsFinishedMessage>(taskID, msgID, fill::OkOrError(result >= 0),
                                         fill::If(result >= 0, fill::OneMediaInfo(mediaInfo)),
                                         fill::If(result >= 0, fill::OneItem(item)));
}

void MediaCollectionConnector::NotifyWriteXMPToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                            const DK::ActionResultList& results) {
  // This and the other ActionResults notifications copy the whole result list and turn the status
  // into its result text.
  Post<WriteXMPToDiskFinishedMessage>(taskID, msgID, fill::ActionResults(result, results));
}
void MediaCollectionConnector::NotifyXMPFileTimeChanged(const Guid& taskID, const Guid& msgID, Status result,
                                                        const DK::ActionResultList& results) {
  Post<XMPFileTimeChangedMessage>(taskID, msgID, fill::ActionResults(result, results));
}
void MediaCollectionConnector::NotifyWriteRoughCutToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                                 const DK::ActionResultList& results) {
  Post<WriteRoughCutToDiskFinishedMessage>(taskID, msgID, fill::ActionResults(result, results));
}
void MediaCollectionConnector::NotifyAppendClipsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                         const DK::ActionResultList& results) {
  Post<AppendClipsFinishedMessage>(taskID, msgID, fill::ActionResults(result, results));
}
void MediaCollectionConnector::NotifySendToSplicerFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                           const DK::ActionResultList& results) {
  Post<SendToSplicerFinishedMessage>(taskID, msgID, fill::ActionResults(result, results));
}
void MediaCollectionConnector::NotifyDeleteAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                          const DK::ActionResultList& results) {
  Post<DeleteAssetsFinishedMessage>(taskID, msgID, fill::ActionResults(result, results));
}
void MediaCollectionConnector::NotifyCloseAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                         const String& errorText) {
  // The error text is sent whatever the status.
  Post<CloseAssetsFinishedMessage>(taskID, msgID, fill::Result(result), fill::ErrorInfo(errorText));
}
void MediaCollectionConnector::NotifyAssetDirtyStateChanged(const Guid& taskID, const Guid& msgID, const ItemPtr& item,
                                                            bool dirty) {
  // Dirty sets result to the dirty or undirty text, not to a status code.
  Post<AssetDirtyStateChangedNotificationMessage>(taskID, msgID, fill::OneItem(item), fill::Dirty(dirty));
}
void MediaCollectionConnector::NotifyAppExit(const Guid& taskID, const Guid& msgID) {
  // Carries only the header; the route table handles AppExitResponseMessage on its own.
  Post<AppExitNotificationMessage>(taskID, msgID);
}
void MediaCollectionConnector::NotifyLibraryUnload(const Guid& taskID, const Guid& msgID) {
  Post<LibraryUnloadNotificationMessage>(taskID, msgID);
}
void MediaCollectionConnector::NotifyExportFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                    const DK::ActionResultList& results) {
  Post<ExportFinishedMessage>(taskID, msgID, fill::ActionResults(result, results));
}

void MediaCollectionConnector::NotifyReadRoughCutFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                                  const String& roughCutPath, const Guid& roughCutGUID,
                                                                  const DK::RoughCutClipList& clips,
                                                                  const Guid& taskItemID) {
  // Reuses ImportXMPFinishedMessage for rough cuts; here any nonzero status counts as failure, so
  // a positive status also posts ERROR.
  Post<ImportXMPFinishedMessage>(taskID, msgID, fill::TaskItem(taskItemID), [&](ACMessage& m) {
    if (result != 0) {
      m.result = kACMessage_ResultFailure;
      return;
    }
    const kiln::UTF16String name = Relay::PathUtils::GetFilePart(roughCutPath);
    // Loads the rough cut's content from disk while the message is being built; if that throws,
    // Post logs the failure and nothing is sent.
    const kiln::UTF16String content = DK::LoadRoughCut(roughCutPath);
    m.assetMediaInfoList.push_back(
        DK::AssetMediaInfo::CreateRoughCutMediaInfo(roughCutGUID, roughCutPath, content, {}, {}, {}, {}));
    m.result = kACMessage_ResultOK;
    // roughCutGUID fills all three GUID arguments of the parent item, and both of its times are
    // invalid.
    boost::shared_ptr<DK::AssetItem> roughCut(
        new DK::AssetItem(DK::kAssetMediaType_RoughCut, roughCutPath, roughCutGUID, roughCutGUID, roughCutGUID, name,
                          {}, kilnmedia::kTime_Invalid, kilnmedia::kTime_Invalid, Guid(), Guid(), {}));
    DK::AssetItemList subItems;
    for (const DK::RoughCutClipRecord& clip : clips.clips) {
      // Each clip's GUID is parsed from its text and passed twice, while each sub-item also gets a
      // fresh unique GUID.
      const Guid clipGUID(clip.clipGuidText);
      // Each sub-item carries roughCutGUID as its second id, plus the clip's in point and
      // duration.
      subItems.emplace_back(new DK::AssetItem(DK::kAssetMediaType_RCSubClip, clip.clipMediaPath, clipGUID, roughCutGUID,
                                              Guid::CreateUnique(), clip.clipName, {}, clip.inPoint, clip.duration,
                                              clipGUID, Guid(), {}));
    }
    // Only the rough-cut item goes into assetItemList; its clips are reached through its sub-item
    // list.
    roughCut->SetSubAssetItemList(subItems);
    m.assetItemList.push_back(roughCut);
  });
}

void MediaCollectionConnector::NotifyAssetMediaInfoState(const Guid& taskID, const Guid& msgID,
                                                         const MediaInfoPtr& mediaInfo, Status result) {
  Post<AssetMediaInfoStateMessage>(taskID, msgID, fill::Result(result), fill::OneMediaInfo(mediaInfo));
}
void MediaCollectionConnector::NotifyCreateRoughCut(const Guid& taskID, const Guid& msgID) {
  Post<CreateRoughCutNotificationMessage>(taskID, msgID);
}
void MediaCollectionConnector::NotifyAppendToRoughCut(const Guid& taskID, const Guid& msgID) {
  Post<AppendToRoughCutNotificationMessage>(taskID, msgID);
}
// Select completion, like resync completion below, posts nothing.
void MediaCollectionConnector::NotifySelectAssetsFinished(const Guid&, const Guid&, Status,
                                                          const DK::ActionResultList&) {}
void MediaCollectionConnector::NotifyRegisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                                const DK::ActionResultList& results) {
  Post<RegisterMonitorXMPStatusMessage>(taskID, msgID, fill::ActionResults(result, results));
}
void MediaCollectionConnector::NotifyUnregisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                                  const DK::ActionResultList& results) {
  Post<UnregisterMonitorXMPStatusMessage>(taskID, msgID, fill::ActionResults(result, results));
}
void MediaCollectionConnector::NotifyRefreshXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                        const DK::ActionResultList& results) {
  Post<RefreshXMPFinishedMessage>(taskID, msgID, fill::ActionResults(result, results));
}
void MediaCollectionConnector::NotifyXMPChanged(const Guid& taskID, const Guid& msgID,
                                                const DK::AssetMediaInfoList& mediaInfos) {
  // XMP changes go out as the changed media infos only, with no result text.
  Post<XMPChangedNotification>(taskID, msgID, fill::MediaInfos(mediaInfos));
}
void MediaCollectionConnector::NotifyReSyncAssetFinished(const Guid&, const Guid&, Status,
                                                         const DK::ActionResultList&) {}
void MediaCollectionConnector::NotifyUpdateXMPWithCustomDataFinished(const Guid& taskID, const Guid& msgID,
                                                                     Status result,
                                                                     const DK::AssetMediaInfoList& mediaInfos) {
  // The infos are sent whatever the status, while the TriggerSaveAssets replies withhold them on
  // failure.
  Post<UpdateXMPWithCustomDataFinishedMessage>(taskID, msgID, fill::MediaInfos(mediaInfos), fill::Result(result));
}

}  // namespace AC
