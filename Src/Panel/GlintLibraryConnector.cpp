#include "Panel/GlintLibraryConnector.h"

#include <iterator>

#include "AC/ACMessageDecoder.h"
#include "Common/FailureReport.h"
#include "Common/MessageFill.h"
#include "Common/RequestForwarders.h"
#include "Deck/Project.h"
#include "Panel/PanelPayload.h"
#include "Panel/PanelText.h"
#include "PanexManager/PanexManager.h"
#include "Protocol/Events.h"
#include "Relay/PathUtils.h"
#include "Relay/Station.h"
#include "kiln/Contract.h"
#include "kiln/Directories.h"
#include "kiln/UTFConversion.h"

namespace AC {
namespace {

using Guid = kiln::utility::Guid;
using String = kiln::UTF16String;
using kiln::utility::AsciiToUTF16;

// Event names, built once when the module is loaded from the protocol's tables
// (Protocol/Events.h): a short name without a row there does not compile.
struct EventName {
  explicit EventName(std::string_view fullName) : name(AsciiToUTF16(fullName)) {}
  String name;
};
// A notification also takes the form it is written in from its row: no sender
// chooses it.
struct NotificationName : EventName {
  explicit NotificationName(const protocol::Notification& row) : EventName(row.event), form(row.form) {}
  PanelForm form;
};
const NotificationName kRegisterBrowserStatus(protocol::NotificationRow("RegisterBrowserStatus"));
const NotificationName kOpenIngestDialogStatus(protocol::NotificationRow("OpenIngestDialogStatus"));
const NotificationName kStartIngest(protocol::NotificationRow("StartIngest"));
const NotificationName kFinishIngest(protocol::NotificationRow("FinishIngest"));
const NotificationName kCancelIngest(protocol::NotificationRow("CancelIngest"));
const NotificationName kPauseIngest(protocol::NotificationRow("PauseIngest"));
const NotificationName kResumeIngest(protocol::NotificationRow("ResumeIngest"));
const NotificationName kIngestItemsReady(protocol::NotificationRow("IngestItemsReady"));
const NotificationName kReadXMPFromDiskStatus(protocol::NotificationRow("ReadXMPFromDiskStatus"));
const NotificationName kReadRoughCutFromDiskStatus(protocol::NotificationRow("ReadRoughCutFromDiskStatus"));
const NotificationName kImportXMPStatus(protocol::NotificationRow("ImportXMPStatus"));
const NotificationName kRequestThumbnailStatus(protocol::NotificationRow("RequestThumbnailStatus"));
const NotificationName kOpenAssetStatus(protocol::NotificationRow("OpenAssetStatus"));
const NotificationName kCloseAsset(protocol::NotificationRow("CloseAsset"));
const NotificationName kCreateRoughCutStatus(protocol::NotificationRow("CreateRoughCutStatus"));
const NotificationName kSaveAsset(protocol::NotificationRow("SaveAsset"));
const NotificationName kWriteXMPToDiskStatus(protocol::NotificationRow("WriteXMPToDiskStatus"));
const NotificationName kXMPFileTimeChanged(protocol::NotificationRow("XMPFileTimeChanged"));
const NotificationName kWriteRoughCutToDiskStatus(protocol::NotificationRow("WriteRoughCutToDiskStatus"));
const NotificationName kAppendClipsStatus(protocol::NotificationRow("AppendClipsStatus"));
const NotificationName kSendToSplicerStatus(protocol::NotificationRow("SendToSplicerStatus"));
const NotificationName kDeleteAssetStatus(protocol::NotificationRow("DeleteAssetStatus"));
const NotificationName kAssetDirty(protocol::NotificationRow("AssetDirty"));
const NotificationName kAppExit(protocol::NotificationRow("AppExit"));
const NotificationName kExportAssetStatus(protocol::NotificationRow("ExportAssetStatus"));
const NotificationName kFileChanged(protocol::NotificationRow("FileChanged"));
const NotificationName kCreateRoughCut(protocol::NotificationRow("CreateRoughCut"));
const NotificationName kAppendClips(protocol::NotificationRow("AppendClips"));
const NotificationName kSelectAssetsStatus(protocol::NotificationRow("SelectAssetsStatus"));
const NotificationName kRegisterMonitorXMPStatus(protocol::NotificationRow("RegisterMonitorXMPStatus"));
const NotificationName kUnregisterMonitorXMPStatus(protocol::NotificationRow("UnregisterMonitorXMPStatus"));
const NotificationName kRefreshXMPStatus(protocol::NotificationRow("RefreshXMPStatus"));
const NotificationName kXMPChanged(protocol::NotificationRow("XMPChanged"));
const NotificationName kReSyncAssetStatus(protocol::NotificationRow("ReSyncAssetStatus"));
const NotificationName kUpdateXMPWithCustomDataStatus(protocol::NotificationRow("UpdateXMPWithCustomDataStatus"));

const EventName kRequestInitInfo(protocol::RequestEvent("requestInitInfo"));
const EventName kPanelRegisterBrowser(protocol::RequestEvent("RegisterBrowser"));
const EventName kPanelOpenIngestDialog(protocol::RequestEvent("OpenIngestDialog"));
const EventName kPanelImportXMP(protocol::RequestEvent("ImportXMP"));
const EventName kPanelUpdateXMPWithCustomData(protocol::RequestEvent("UpdateXMPWithCustomData"));
const EventName kPanelFinishImportFile(protocol::RequestEvent("FinishImportFile"));
const EventName kPanelRequestThumbnail(protocol::RequestEvent("RequestThumbnail"));
const EventName kPanelExportAsset(protocol::RequestEvent("ExportAsset"));
const EventName kPanelSendToSplicer(protocol::RequestEvent("SendToSplicer"));
const EventName kPanelOpenAsset(protocol::RequestEvent("OpenAsset"));
const EventName kPanelCreateRoughCut(protocol::RequestEvent("CreateRoughCut"));
const EventName kPanelAppendClips(protocol::RequestEvent("AppendClips"));
const EventName kPanelWriteXMPToDisk(protocol::RequestEvent("WriteXMPToDisk"));
const EventName kPanelReadXMPFromDisk(protocol::RequestEvent("ReadXMPFromDisk"));
const EventName kPanelWriteRoughCutToDisk(protocol::RequestEvent("WriteRoughCutToDisk"));
const EventName kPanelReadRoughCutFromDisk(protocol::RequestEvent("ReadRoughCutFromDisk"));
const EventName kPanelDeleteAsset(protocol::RequestEvent("DeleteAsset"));
const EventName kPanelExitApp(protocol::RequestEvent("ExitApp"));
const EventName kPanelSelectAssets(protocol::RequestEvent("SelectAssets"));
const EventName kPanelReSyncAsset(protocol::RequestEvent("ReSyncAsset"));
const EventName kPanelRegisterMonitorXMP(protocol::RequestEvent("RegisterMonitorXMP"));
const EventName kPanelUnregisterMonitorXMP(protocol::RequestEvent("UnregisterMonitorXMP"));
const EventName kPanelRefreshXMP(protocol::RequestEvent("RefreshXMP"));
const EventName kPanelSaveAssetStatus(protocol::RequestEvent("SaveAssetStatus"));
const EventName kPanelReportEvent(protocol::RequestEvent("ReportEvent"));

// The exit answer given in the panel's stead when no panel is present.
const String kAllowExitAnswer = u"<browserMessage><allowExit>true</allowExit></browserMessage>";
const String kRegisterBrowserHost = u"TSSL";

constexpr const char* kSource = "GlintLibraryConnector";

String CurrentBrowserID() { return kiln::utility::UTF8to16(PanexManager::GetBrowserID()); }

void Report(const EventName& event, const std::string& what) noexcept {
  try {
    ReportFailure(kSource, kiln::utility::UTF16to8(event.name), what);
  } catch (...) {
    // Only the event's name could not be converted: memory ran out.
  }
}

// The panel's word that a notification was lost: the header, result "ERROR" and the
// cause, under the notification's own event, so that a request it answers is
// answered. browserID null: the panel's current identity. Written plain whatever
// the notification's form: it carries no packet and no file content.
void SendFailure(const EventName& event, const Guid& taskID, const Guid& msgID, const String* browserID,
                 const std::string& why) noexcept {
  try {
    const ACMessage failure = MakeMessage(
        taskID, msgID, browserID ? *browserID : CurrentBrowserID(), fill::OkOrError(false),
        [&](ACMessage& m) { m.errorInfo = u"the notification could not be written: " + kiln::utility::UTF8to16(why); });
    PanexManager::DispatchApplicationEvent(kiln::utility::UTF16to8(event.name),
                                           WritePanelPayload(failure, PanelForm::kPlain));
  } catch (...) {
    Report(event, "its ERROR notification could not be sent either: " + DescribeCurrentException());
  }
}

// Sending one notification: build makes the record (and does whatever host work
// comes with it), which is written in the form and dispatched under the event.
// Nothing thrown on the way leaves: the host called the notifier and must not see
// an exception. A failure is written to the host's log and, when the notification
// could not be built or written, the panel gets an ERROR notification instead
// (SendFailure). One that the extension manager throws while taking the event is
// only logged: the way to the panel is what failed.
template <class Build>
void Deliver(const NotificationName& event, const Guid& taskID, const Guid& msgID, const String* browserID,
             Build&& build) noexcept {
  std::string payload;
  try {
    payload = WritePanelPayload(build(), event.form);
  } catch (...) {
    const std::string why = DescribeCurrentException();
    Report(event, "not written: " + why);
    return SendFailure(event, taskID, msgID, browserID, why);
  }
  try {
    PanexManager::DispatchApplicationEvent(kiln::utility::UTF16to8(event.name), payload);
  } catch (...) {
    Report(event, "not sent: " + DescribeCurrentException());
  }
}

// A notification from the project: the header from the call and the panel's
// current identity, the fields the fillers set.
template <class... Fill>
void Notify(const NotificationName& event, const Guid& taskID, const Guid& msgID, Fill&&... fill) noexcept {
  Deliver(event, taskID, msgID, nullptr,
          [&] { return MakeMessage(taskID, msgID, CurrentBrowserID(), std::forward<Fill>(fill)...); });
}

// An answer to a panel request: the header copied from the request.
template <class... Fill>
void Answer(const NotificationName& event, const ACMessage& request, Fill&&... fill) noexcept {
  Deliver(event, request.taskID, request.msgID, &request.browserID,
          [&] { return MakeMessage(request.taskID, request.msgID, request.browserID, std::forward<Fill>(fill)...); });
}

bool Decode(const String& data, ACMessage& message) { return ACMessageDecoder::DecodeXMLString(data, message); }

// Decodes, then makes the request's media infos known to the project before the
// dispatcher sees the request.
bool DecodeAndRegister(const String& data, ACMessage& message) {
  if (!Decode(data, message)) return false;
  DK::QVProject::GetInstance()->RegisterAssetMediaInfoList(message.assetMediaInfoList);
  return true;
}

// "INFO" 0, "WARN" 1, "ERROR" 2, compared folding only the letters A to Z. Any other
// type is reported as information: its text still reaches the host, and nothing
// suggests it is more severe.
std::int32_t EventLevel(const String& type) {
  kiln::Locale::Default();
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  auto same = [&](const String& a, const String& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
  };
  if (same(type, kACMessage_TypeInfo)) return 0;
  if (same(type, kACMessage_TypeWarn)) return 1;
  if (same(type, kACMessage_TypeError)) return 2;
  return 0;
}

}  // namespace

GlintLibraryConnector::GlintLibraryConnector() {
  Relay::StationUtils::AddListener(PanexManager::GetPanexStationID(), this);
}

GlintLibraryConnector::~GlintLibraryConnector() {
  Relay::StationUtils::RemoveListener(PanexManager::GetPanexStationID(), this);
}

void GlintLibraryConnector::HandleMessage(const Relay::Message& message) {
  const Relay::MessageID id = message.GetMessageID();
  if (id == PanexManager::ConduitEvent::ID()) {
    const auto& event = static_cast<const PanexManager::ConduitEvent&>(message);
    HandleConduitEvent(event.GetEventType(), event.GetEventData());
  } else if (id == PanexManager::AddConduitListenerEvent::ID()) {
    RegisterPanelEventListeners();
  } else if (id == PanexManager::RemoveConduitListenerEvent::ID()) {
    UnregisterPanelEventListeners();
  }
}

// How a panel event's payload is read before its handler runs.
enum class Read {
  kText,               // the raw event data, not decoded
  kDecode,             // decoded as a browser message
  kDecodeAndRegister,  // decoded, then its media infos made known to the project
};

struct GlintLibraryConnector::Route {
  using Forwarder = void (*)(SHD::IShelfDispatcher&, const ACMessage&);
  using Local = void (GlintLibraryConnector::*)(const String&, const ACMessage&);

  constexpr Route(const EventName* e, Read r, Forwarder f) : event(e), read(r), forward(f) {}
  constexpr Route(const EventName* e, Read r, Local l) : event(e), read(r), local(l) {}

  const EventName* event;
  Read read;
  Forwarder forward = nullptr;  // a request forwarded as on the media-collection path
  Local local = nullptr;        // or the panel's own handler
};

// A new panel event is one row here (and its handler, when no shared forwarder
// fits). The row's place is the order in which the listeners are registered.
std::span<const GlintLibraryConnector::Route> GlintLibraryConnector::Routes() {
  using C = GlintLibraryConnector;
  static constexpr Route kRoutes[] = {
      {&kRequestInitInfo, Read::kText, &C::OnRequestInitInfo},
      {&kPanelRegisterBrowser, Read::kDecode, &C::OnRegisterBrowser},
      {&kPanelOpenIngestDialog, Read::kDecode, &C::OnOpenIngestDialog},
      {&kPanelImportXMP, Read::kDecode, &C::OnImportXMP},
      {&kPanelUpdateXMPWithCustomData, Read::kDecode, forward::UpdateXMPWithCustomData},
      {&kPanelFinishImportFile, Read::kDecode, forward::FinishImportFile},
      {&kPanelRequestThumbnail, Read::kDecode, forward::RequestThumbnail},
      {&kPanelExportAsset, Read::kDecode, forward::ExportAssets},
      {&kPanelSendToSplicer, Read::kDecode, forward::SendToSplicer},
      {&kPanelOpenAsset, Read::kDecodeAndRegister, &C::OnOpenAsset},
      {&kPanelCreateRoughCut, Read::kDecode, forward::CreateRoughCut},
      {&kPanelAppendClips, Read::kDecodeAndRegister, &C::OnAppendClips},
      {&kPanelWriteXMPToDisk, Read::kDecode, forward::WriteXMPToDisk},
      {&kPanelReadXMPFromDisk, Read::kDecode, &C::OnReadFromDisk},
      {&kPanelWriteRoughCutToDisk, Read::kDecode, forward::WriteRoughCutToDisk},
      {&kPanelReadRoughCutFromDisk, Read::kDecode, &C::OnReadFromDisk},
      {&kPanelDeleteAsset, Read::kDecodeAndRegister, &C::OnDeleteAsset},
      {&kPanelExitApp, Read::kDecode, forward::ExitApp},
      {&kPanelSelectAssets, Read::kDecodeAndRegister, &C::OnSelectAssets},
      {&kPanelReSyncAsset, Read::kDecode, &C::OnReSyncAsset},
      {&kPanelRegisterMonitorXMP, Read::kDecode, forward::RegisterMonitorXMP},
      {&kPanelUnregisterMonitorXMP, Read::kDecode, forward::UnregisterMonitorXMP},
      {&kPanelRefreshXMP, Read::kDecode, forward::RefreshXMP},
      {&kPanelSaveAssetStatus, Read::kDecode, forward::SaveAssetStatus},
      {&kPanelReportEvent, Read::kDecode, &C::OnReportEvent},
  };
  static_assert(std::size(kRoutes) == 25);
  return kRoutes;
}

// The payload is read once, here: event data that does not decode changes nothing
// and calls nothing. A shared forwarder is then handed the dispatcher; the panel's
// own handlers ask for it when they call it.
void GlintLibraryConnector::HandleConduitEvent(const String& eventType, const String& eventData) {
  for (const Route& route : Routes()) {
    if (route.event->name != eventType) continue;
    ACMessage m;
    switch (route.read) {
      case Read::kText:
        break;
      case Read::kDecode:
        if (!Decode(eventData, m)) return;
        break;
      case Read::kDecodeAndRegister:
        if (!DecodeAndRegister(eventData, m)) return;
        break;
    }
    if (route.forward) {
      route.forward(Dispatcher(), m);
    } else {
      (this->*route.local)(eventData, m);
    }
    return;
  }
}

void GlintLibraryConnector::RegisterPanelEventListeners() {
  for (const Route& route : Routes()) PanexManager::AddConduitEventListener(route.event->name, nullptr);
}

void GlintLibraryConnector::UnregisterPanelEventListeners() {
  for (const Route& route : Routes()) PanexManager::RemoveConduitEventListener(route.event->name, nullptr);
}

// The panel's own handlers. Each comment that names a media-collection request says
// how the panel's handling differs from that row in
// Src/MediaCollection/MediaCollectionConnector.cpp. Requests that need the first
// entry of an empty list call nothing.

// Panel only: takes the panel's identity and answers at once.
void GlintLibraryConnector::OnRegisterBrowser(const String&, const ACMessage& m) {
  PanexManager::SetBrowserID(kiln::utility::UTF16to8(m.browserID));
  Answer(kRegisterBrowserStatus, m, fill::Result(kStatus_Success), [](ACMessage& a) { a.host = kRegisterBrowserHost; });
}

// Panel only: the start-up handshake reads the event data itself.
void GlintLibraryConnector::OnRequestInitInfo(const String& data, const ACMessage&) { SendInitInfo(data); }

// Panel only: forwarded, then answered at once.
void GlintLibraryConnector::OnOpenIngestDialog(const String&, const ACMessage& m) {
  Dispatcher().OpenIngestDialog(m.taskID, m.msgID);
  Answer(kOpenIngestDialogStatus, m, fill::Result(kStatus_Success));
}

// The media collection's ImportXMP call; the panel first clears its read-from-disk
// flag, so that the result comes back as ImportXMPStatus.
void GlintLibraryConnector::OnImportXMP(const String&, const ACMessage& m) {
  if (m.fileList.empty()) return;
  mReadFromDiskRequest = false;
  Dispatcher().ImportXMP(m.taskID, m.msgID, m.fileList.front(), Guid::CreateUnique(), m.taskItemID);
}

// The media collection has OpenClip and OpenRoughCut and registers its own way;
// the panel sends one event and opens the one item as a logging clip or as a rough
// cut by the type of the first item. The request is decoded and registered again
// for the opening itself, on purpose: the project sees the media infos twice.
void GlintLibraryConnector::OnOpenAsset(const String& data, const ACMessage& m) {
  const auto first = First(m.assetItemList);
  if (!first) return;
  switch (first->GetAssetMediaType()) {
    case DK::kAssetMediaType_MasterClip:
    case DK::kAssetMediaType_SubClip: {
      ACMessage again;
      if (!DecodeAndRegister(data, again)) return;
      const DK::AssetItemList items = again.assetItemList;
      if (items.size() == 1) Dispatcher().OpenLoggingClip(again.taskID, again.msgID, items.front());
      break;
    }
    case DK::kAssetMediaType_RoughCut:
    case DK::kAssetMediaType_RCSubClip: {
      ACMessage again;
      if (!DecodeAndRegister(data, again)) return;
      if (again.assetItemList.size() == 1) {
        Dispatcher().OpenRoughCut(again.taskID, again.msgID, again.assetItemList.front());
      }
      break;
    }
    default:
      break;
  }
}

// The media collection's AppendClips call, but the media infos were registered as
// decoded (the row's read), not the media collection's way.
void GlintLibraryConnector::OnAppendClips(const String&, const ACMessage& m) {
  const DK::AssetItemList items = m.assetItemList;
  if (!items.empty()) Dispatcher().AppendClips(m.taskID, m.msgID, items);
}

// Panel only: ReadXMPFromDisk and ReadRoughCutFromDisk reach the dispatcher as
// ImportXMP of the first media info's path and id; the flag chooses the event under
// which the result is reported.
void GlintLibraryConnector::OnReadFromDisk(const String&, const ACMessage& m) {
  const auto info = First(m.assetMediaInfoList);
  if (!info) return;
  mReadFromDiskRequest = true;
  Dispatcher().ImportXMP(m.taskID, m.msgID, info->GetMediaPath(), info->GetAssetMediaInfoGUID(), m.taskItemID);
}

// Registered as decoded, and the local-file flag is the request's mediaUseLocalFile;
// the media collection registers nothing and passes false.
void GlintLibraryConnector::OnDeleteAsset(const String&, const ACMessage& m) {
  Dispatcher().DeleteAssets(m.taskID, m.msgID, m.assetItemList, IsTrue(m.deleteOnDisk), IsTrue(m.mediaUseLocalFile));
}

// The media collection's SelectAssets call, but the media infos were registered as
// decoded (the row's read), not the media collection's way.
void GlintLibraryConnector::OnSelectAssets(const String&, const ACMessage& m) {
  Dispatcher().SelectAssets(m.taskID, m.msgID, m.assetItemList);
}

// Panel only.
void GlintLibraryConnector::OnReSyncAsset(const String&, const ACMessage& m) {
  if (!m.fileInfoList.empty()) Dispatcher().ReSyncAssets(m.taskID, m.msgID, m.fileInfoList);
}

// Panel only: the event type's text becomes the host's level.
void GlintLibraryConnector::OnReportEvent(const String&, const ACMessage& m) {
  Dispatcher().ReportEvent(m.taskID, m.msgID, EventLevel(m.event.eventType), m.event.eventString, m.event.showMessage);
}

// Notifications: one line each, naming the event (its row gives the form) and the
// fields.

void GlintLibraryConnector::NotifyIngestStarted(const Guid& taskID) {
  Notify(kStartIngest, taskID, Guid::CreateUnique());
}
void GlintLibraryConnector::NotifyIngestFinished(const Guid& taskID) { Notify(kFinishIngest, taskID, taskID); }
void GlintLibraryConnector::NotifyIngestCancelled(const Guid& taskID) { Notify(kCancelIngest, taskID, taskID); }
void GlintLibraryConnector::NotifyIngestPaused(const DK::GuidList& taskIDs) {
  const Guid id = Guid::CreateUnique();
  Notify(kPauseIngest, id, id, [&](ACMessage& m) { m.taskIDList = taskIDs; });
}
void GlintLibraryConnector::NotifyIngestResumed(const DK::GuidList& taskIDs) {
  const Guid id = Guid::CreateUnique();
  Notify(kResumeIngest, id, id, [&](ACMessage& m) { m.taskIDList = taskIDs; });
}

void GlintLibraryConnector::NotifyImportItemsReady(const Guid& taskID, const Guid& taskItemID,
                                                   const DK::IngestItemList& items,
                                                   const AC::CustomMetadataInfo& customMetadata) {
  if (items.empty()) return;
  Notify(kIngestItemsReady, taskID, Guid::CreateUnique(), fill::TaskItem(taskItemID), [&](ACMessage& m) {
    m.ingestItemList = items;
    m.customMetadata = customMetadata;
  });
}

// The media info is built and sent whatever the result; the flag set by the last
// panel read request chooses the event.
void GlintLibraryConnector::NotifyReadXMPFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                          const String& mediaPath, const Guid& mediaInfoGUID,
                                                          const DK::MediaTimingInfo&, DK::XMPPacket xmp,
                                                          const String& createTime, const String& lastModifyTime,
                                                          const Guid& taskItemID) {
  Deliver(mReadFromDiskRequest ? kReadXMPFromDiskStatus : kImportXMPStatus, taskID, msgID, nullptr, [&] {
    const auto info = DK::AssetMediaInfo::CreateMasterClipMediaInfo(
        mediaInfoGUID, mediaPath, Relay::PathUtils::GetFilePart(mediaPath), xmp, {}, createTime, lastModifyTime);
    if (result >= 0 && mReadFromDiskRequest) {
      DK::QVProject::GetInstance()->RefreshAssetMediaInfo(mediaPath, xmp);
    }
    return MakeMessage(taskID, msgID, CurrentBrowserID(), fill::TaskItem(taskItemID),
                       fill::If(static_cast<bool>(info), fill::OneMediaInfo(info)), fill::OkOrError(result >= 0));
  });
}

void GlintLibraryConnector::NotifyRequestThumbnailFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                           const String& clipPath, const Guid& assetGUID,
                                                           const Time& startTime, const String& thumbnailPath,
                                                           const Guid& taskItemID) {
  Notify(kRequestThumbnailStatus, taskID, msgID, fill::TaskItem(taskItemID), fill::OkOrError(result >= 0),
         [&](ACMessage& m) {
           m.thumbnailRequest.clipPath = clipPath;
           m.thumbnailRequest.assetID = assetGUID;
           m.thumbnailRequest.startTime = startTime;
           if (result >= 0) m.thumbnailRequest.thumbPath = thumbnailPath;
         });
}

void GlintLibraryConnector::NotifyOpenLoggingClipFinished(const Guid& taskID, const Guid& msgID,
                                                          boost::shared_ptr<DK::ActionResult> actionResult,
                                                          Status result) {
  Notify(kOpenAssetStatus, taskID, msgID, fill::OneActionResult(result, actionResult));
}
void GlintLibraryConnector::NotifyOpenRoughCutFinished(const Guid& taskID, const Guid& msgID,
                                                       boost::shared_ptr<DK::ActionResult> actionResult,
                                                       Status result) {
  Notify(kOpenAssetStatus, taskID, msgID, fill::OneActionResult(result, actionResult));
}
void GlintLibraryConnector::NotifyAssetItemsClosed(const Guid& taskID, const Guid& msgID,
                                                   const DK::AssetItemList& items) {
  Notify(kCloseAsset, taskID, msgID, fill::Items(items));
}
void GlintLibraryConnector::NotifyAssetItemsOpened(const Guid&, const Guid&, const DK::AssetItemList&) {}

void GlintLibraryConnector::NotifyCreateRoughCutFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                         const String& errorText, const String&,
                                                         const DK::AssetMediaInfoList& mediaInfos) {
  const bool ok = result >= 0;
  Notify(kCreateRoughCutStatus, taskID, msgID, fill::OkOrError(ok), fill::If(!ok, fill::ErrorInfo(errorText)),
         fill::If(ok, fill::MediaInfos(mediaInfos)));
}
void GlintLibraryConnector::NotifySaveAssets(const Guid& taskID, const Guid& msgID,
                                             const DK::AssetMediaInfoList& mediaInfos) {
  Notify(kSaveAsset, taskID, msgID, fill::MediaInfos(mediaInfos));
}
void GlintLibraryConnector::NotifySaveAsset(const Guid& taskID, const Guid& msgID, const ItemPtr& item,
                                            const MediaInfoPtr& mediaInfo) {
  Notify(kSaveAsset, taskID, msgID, fill::OneMediaInfo(mediaInfo), fill::OneItem(item));
}
void GlintLibraryConnector::NotifyTriggerSaveAssetsFinished(const Guid&, const Guid&, Status,
                                                            const DK::AssetMediaInfoList&) {}
void GlintLibraryConnector::NotifyTriggerSaveAssetFinished(const Guid&, const Guid&, Status, const ItemPtr&,
                                                           const MediaInfoPtr&) {}

void GlintLibraryConnector::NotifyWriteXMPToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                         const DK::ActionResultList& results) {
  Notify(kWriteXMPToDiskStatus, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifyXMPFileTimeChanged(const Guid& taskID, const Guid& msgID, Status result,
                                                     const DK::ActionResultList& results) {
  Notify(kXMPFileTimeChanged, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifyWriteRoughCutToDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                              const DK::ActionResultList& results) {
  Notify(kWriteRoughCutToDiskStatus, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifyAppendClipsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                      const DK::ActionResultList& results) {
  Notify(kAppendClipsStatus, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifySendToSplicerFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                        const DK::ActionResultList& results) {
  Notify(kSendToSplicerStatus, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifyDeleteAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                       const DK::ActionResultList& results) {
  Notify(kDeleteAssetStatus, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifyCloseAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                      const String& errorText) {
  Notify(kCloseAsset, taskID, msgID, fill::Result(result), fill::ErrorInfo(errorText));
}
void GlintLibraryConnector::NotifyAssetDirtyStateChanged(const Guid& taskID, const Guid& msgID, const ItemPtr& item,
                                                         bool dirty) {
  Notify(kAssetDirty, taskID, msgID, fill::OneItem(item), fill::Dirty(dirty));
}

// Exit handshake: ask the panel, or answer in its stead when there is none. The
// answer is posted, so the dispatcher hears it later, as it would from a panel.
void GlintLibraryConnector::NotifyAppExit(const Guid& taskID, const Guid& msgID) {
  if (PanexManager::HasBrowser()) {
    Notify(kAppExit, taskID, msgID);
    return;
  }
  try {
    Relay::StationUtils::PostMessageToUIThread(PanexManager::GetPanexStationID(),
                                               PanexManager::ConduitEvent(kPanelExitApp.name, kAllowExitAnswer), true);
  } catch (...) {
    Report(kPanelExitApp, "the answer in the panel's stead not posted: " + DescribeCurrentException());
  }
}

void GlintLibraryConnector::NotifyLibraryUnload(const Guid&, const Guid&) {}

void GlintLibraryConnector::NotifyExportFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                 const DK::ActionResultList& results) {
  Notify(kExportAssetStatus, taskID, msgID, fill::ActionResults(result, results));
}

// The media info and the item tree are built from the path and the records and
// sent whatever the result.
void GlintLibraryConnector::NotifyReadRoughCutFromDiskFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                               const String& roughCutPath, const Guid& roughCutGUID,
                                                               const DK::RoughCutClipList& clips,
                                                               const Guid& taskItemID) {
  Deliver(mReadFromDiskRequest ? kReadRoughCutFromDiskStatus : kImportXMPStatus, taskID, msgID, nullptr, [&] {
    const String name = Relay::PathUtils::GetFilePart(roughCutPath);
    const String content = DK::LoadRoughCut(roughCutPath);
    const String modified = DK::QVLibrarySupport::GetFileModifyTime(roughCutPath);
    const String created = DK::QVLibrarySupport::GetFileCreateTime(roughCutPath);
    const auto info = DK::AssetMediaInfo::CreateRoughCutMediaInfo(roughCutGUID, roughCutPath, content, created,
                                                                  modified, clips.rateTimeBase, clips.rateNtsc);
    boost::shared_ptr<DK::AssetItem> roughCut(
        new DK::AssetItem(DK::kAssetMediaType_RoughCut, roughCutPath, roughCutGUID, roughCutGUID, roughCutGUID, name,
                          {}, kilnmedia::kTime_Invalid, kilnmedia::kTime_Invalid, Guid(), Guid(), {}));
    DK::AssetItemList subItems;
    for (const DK::RoughCutClipRecord& clip : clips.clips) {
      const Guid assetGUID = Guid::CreateUnique();
      const Guid mediaInfoGUID = Guid::CreateUnique();
      subItems.emplace_back(new DK::AssetItem(DK::kAssetMediaType_RCSubClip, clip.clipMediaPath, assetGUID,
                                              roughCutGUID, mediaInfoGUID, clip.clipName, {}, clip.inPoint,
                                              clip.duration, Guid(clip.clipGuidText), Guid(), {}));
    }
    roughCut->SetSubAssetItemList(subItems);
    return MakeMessage(taskID, msgID, CurrentBrowserID(), fill::TaskItem(taskItemID), fill::OneMediaInfo(info),
                       fill::OneItem(roughCut), fill::OkOrError(result == 0));
  });
}

void GlintLibraryConnector::NotifyAssetMediaInfoState(const Guid& taskID, const Guid& msgID,
                                                      const MediaInfoPtr& mediaInfo, Status result) {
  Notify(kFileChanged, taskID, msgID, fill::Result(result), fill::OneMediaInfo(mediaInfo));
}
void GlintLibraryConnector::NotifyCreateRoughCut(const Guid& taskID, const Guid& msgID) {
  Notify(kCreateRoughCut, taskID, msgID);
}
void GlintLibraryConnector::NotifyAppendToRoughCut(const Guid& taskID, const Guid& msgID) {
  Notify(kAppendClips, taskID, msgID);
}
void GlintLibraryConnector::NotifySelectAssetsFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                       const DK::ActionResultList& results) {
  Notify(kSelectAssetsStatus, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifyRegisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                             const DK::ActionResultList& results) {
  Notify(kRegisterMonitorXMPStatus, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifyUnregisterMonitorXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                               const DK::ActionResultList& results) {
  Notify(kUnregisterMonitorXMPStatus, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifyRefreshXMPFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                     const DK::ActionResultList& results) {
  Notify(kRefreshXMPStatus, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifyXMPChanged(const Guid& taskID, const Guid& msgID,
                                             const DK::AssetMediaInfoList& mediaInfos) {
  Notify(kXMPChanged, taskID, msgID, fill::MediaInfos(mediaInfos));
}
void GlintLibraryConnector::NotifyReSyncAssetFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                      const DK::ActionResultList& results) {
  Notify(kReSyncAssetStatus, taskID, msgID, fill::ActionResults(result, results));
}
void GlintLibraryConnector::NotifyUpdateXMPWithCustomDataFinished(const Guid& taskID, const Guid& msgID, Status result,
                                                                  const DK::AssetMediaInfoList& mediaInfos) {
  Notify(kUpdateXMPWithCustomDataStatus, taskID, msgID, fill::MediaInfos(mediaInfos), fill::Result(result));
}

}  // namespace AC
