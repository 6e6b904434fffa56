// The exchanges of the protocol, each declared once: the panel's request events, the
// host's notifications to the panel with the form they are written in, the media
// collection's station messages, and the notifier operations with the arguments the
// reference host's scenarios name, the request each answers, the thread it runs on
// and what each connector sends for it.
//
// The panel connector takes its event names from here (RequestEvent,
// NotificationEvent fail to compile on a short name without a row); the tools and
// the tests walk the tables; `ac-host describe` prints them.
//
// Header only, constant data: safe on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

#include "AC/MediaCollectionMessages.h"

namespace AC::protocol {

// Each row of kRequests but the first has as its event this prefix followed by its short name. The
// first row, requestInitInfo, uses kInitInfoEvent, which begins differently.
inline constexpr std::string_view kRequestPrefix = "com.norvik.browser.event.";
// Each row of kNotifications has as its event this prefix followed by its short name, so a row's
// name and event must be changed together.
inline constexpr std::string_view kNotificationPrefix = "com.norvik.host.notification.";
// The start-up exchange sits outside both prefixes. Its answer, requestInitInfoStatus, has no
// kNotifications row, so NotificationEvent does not compile for it.
inline constexpr std::string_view kInitInfoEvent = "com.norvik.eabrowser.event.requestInitInfo";
// SendInitInfo dispatches the start-up information document under this name directly, not through
// a notification row, so no Form applies to it.
inline constexpr std::string_view kInitInfoStatusEvent = "com.norvik.eabrowser.event.requestInitInfoStatus";

// How a notification's document is written: the encoder's text as it stands, or with
// the character references of the reserved characters turned back into characters.
enum class Form { kPlain, kUnescaped };
// Any value but kPlain is named "unescaped"; with the enumeration's two values that names each one
// exactly.
constexpr std::string_view Name(Form form) { return form == Form::kPlain ? "plain" : "unescaped"; }

// One panel request, looked up by short name alone through RequestEvent at compile time.
struct Request {
  // The key RequestEvent compares against; kOperations' answers column also refers to requests by
  // it.
  std::string_view name;    // short name
  std::string_view event;   // full event name
  // Four rows leave it empty: FinishImportFile, ExitApp, SaveAssetStatus and ReportEvent. Every
  // other answer names a kNotifications row, except requestInitInfoStatus, which is sent as
  // kInitInfoStatusEvent.
  std::string_view answer;  // short name of the notification that answers it; empty: none
};

// In the order the panel connector registers its listeners.
inline constexpr std::array<Request, 25> kRequests = {{
    {"requestInitInfo", kInitInfoEvent, "requestInitInfoStatus"},
    {"RegisterBrowser", "com.norvik.browser.event.RegisterBrowser", "RegisterBrowserStatus"},
    {"OpenIngestDialog", "com.norvik.browser.event.OpenIngestDialog", "OpenIngestDialogStatus"},
    {"ImportXMP", "com.norvik.browser.event.ImportXMP", "ImportXMPStatus"},
    {"UpdateXMPWithCustomData", "com.norvik.browser.event.UpdateXMPWithCustomData", "UpdateXMPWithCustomDataStatus"},
    {"FinishImportFile", "com.norvik.browser.event.FinishImportFile", ""},
    {"RequestThumbnail", "com.norvik.browser.event.RequestThumbnail", "RequestThumbnailStatus"},
    {"ExportAsset", "com.norvik.browser.event.ExportAsset", "ExportAssetStatus"},
    {"SendToSplicer", "com.norvik.browser.event.SendToSplicer", "SendToSplicerStatus"},
    {"OpenAsset", "com.norvik.browser.event.OpenAsset", "OpenAssetStatus"},
    {"CreateRoughCut", "com.norvik.browser.event.CreateRoughCut", "CreateRoughCutStatus"},
    {"AppendClips", "com.norvik.browser.event.AppendClips", "AppendClipsStatus"},
    {"WriteXMPToDisk", "com.norvik.browser.event.WriteXMPToDisk", "WriteXMPToDiskStatus"},
    {"ReadXMPFromDisk", "com.norvik.browser.event.ReadXMPFromDisk", "ReadXMPFromDiskStatus"},
    {"WriteRoughCutToDisk", "com.norvik.browser.event.WriteRoughCutToDisk", "WriteRoughCutToDiskStatus"},
    {"ReadRoughCutFromDisk", "com.norvik.browser.event.ReadRoughCutFromDisk", "ReadRoughCutFromDiskStatus"},
    {"DeleteAsset", "com.norvik.browser.event.DeleteAsset", "DeleteAssetStatus"},
    {"ExitApp", "com.norvik.browser.event.ExitApp", ""},
    {"SelectAssets", "com.norvik.browser.event.SelectAssets", "SelectAssetsStatus"},
    {"ReSyncAsset", "com.norvik.browser.event.ReSyncAsset", "ReSyncAssetStatus"},
    {"RegisterMonitorXMP", "com.norvik.browser.event.RegisterMonitorXMP", "RegisterMonitorXMPStatus"},
    {"UnregisterMonitorXMP", "com.norvik.browser.event.UnregisterMonitorXMP", "UnregisterMonitorXMPStatus"},
    {"RefreshXMP", "com.norvik.browser.event.RefreshXMP", "RefreshXMPStatus"},
    {"SaveAssetStatus", "com.norvik.browser.event.SaveAssetStatus", ""},
    {"ReportEvent", "com.norvik.browser.event.ReportEvent", ""},
}};

// At most this many fields of the record in one notification, besides the header.
inline constexpr std::size_t kMaxNotificationFields = 4;

// One host notification, found through NotificationRow at compile time or FindNotification at run
// time. Unused slots of fields are empty views, and CountSet and Set read only the leading set
// ones. ReadRoughCutFromDiskStatus and ImportXMPStatus fill all four slots, so a fifth field on
// any row needs kMaxNotificationFields raised first; otherwise the row's initialiser has too many
// elements and does not compile.
struct Notification {
  // The key NotificationRow, NotificationEvent and FindNotification compare with; kRequests'
  // answer column and kOperations' panelEvents column name rows by it.
  std::string_view name;   // short name
  std::string_view event;  // full event name
  // The form the payload is written in: the value handed to WritePanelPayload as PanelForm. Six
  // rows are kUnescaped: the statuses of ReadXMPFromDisk, ReadRoughCutFromDisk, ImportXMP,
  // CreateRoughCut and UpdateXMPWithCustomData, and SaveAsset. The other 29 rows are kPlain.
  Form form;
  // The record's fields (JSON names) the notification may set besides the header.
  std::array<std::string_view, kMaxNotificationFields> fields;
};

// clang-format off
// One notification a row: the columns line up.
inline constexpr std::array<Notification, 35> kNotifications = {{
    {"RegisterBrowserStatus",         "com.norvik.host.notification.RegisterBrowserStatus",         Form::kPlain,     {"result", "host"}},
    {"OpenIngestDialogStatus",        "com.norvik.host.notification.OpenIngestDialogStatus",        Form::kPlain,     {"result"}},
    {"StartIngest",                   "com.norvik.host.notification.StartIngest",                   Form::kPlain,     {}},
    {"FinishIngest",                  "com.norvik.host.notification.FinishIngest",                  Form::kPlain,     {}},
    {"CancelIngest",                  "com.norvik.host.notification.CancelIngest",                  Form::kPlain,     {}},
    {"PauseIngest",                   "com.norvik.host.notification.PauseIngest",                   Form::kPlain,     {"taskIDList"}},
    {"ResumeIngest",                  "com.norvik.host.notification.ResumeIngest",                  Form::kPlain,     {"taskIDList"}},
    {"IngestItemsReady",              "com.norvik.host.notification.IngestItemsReady",              Form::kPlain,     {"taskItemID", "ingestItemList", "customMetadata"}},
    {"ReadXMPFromDiskStatus",         "com.norvik.host.notification.ReadXMPFromDiskStatus",         Form::kUnescaped, {"taskItemID", "assetMediaInfoList", "result"}},
    {"ReadRoughCutFromDiskStatus",    "com.norvik.host.notification.ReadRoughCutFromDiskStatus",    Form::kUnescaped, {"taskItemID", "assetMediaInfoList", "assetItemList", "result"}},
    {"ImportXMPStatus",               "com.norvik.host.notification.ImportXMPStatus",               Form::kUnescaped, {"taskItemID", "assetMediaInfoList", "assetItemList", "result"}},
    {"RequestThumbnailStatus",        "com.norvik.host.notification.RequestThumbnailStatus",        Form::kPlain,     {"taskItemID", "result", "thumbnailRequest"}},
    {"OpenAssetStatus",               "com.norvik.host.notification.OpenAssetStatus",               Form::kPlain,     {"result", "actionResultList"}},
    {"CloseAsset",                    "com.norvik.host.notification.CloseAsset",                    Form::kPlain,     {"assetItemList", "result", "errorInfo"}},
    {"CreateRoughCutStatus",          "com.norvik.host.notification.CreateRoughCutStatus",          Form::kUnescaped, {"result", "errorInfo", "assetMediaInfoList"}},
    {"SaveAsset",                     "com.norvik.host.notification.SaveAsset",                     Form::kUnescaped, {"assetMediaInfoList", "assetItemList"}},
    {"WriteXMPToDiskStatus",          "com.norvik.host.notification.WriteXMPToDiskStatus",          Form::kPlain,     {"result", "actionResultList"}},
    {"XMPFileTimeChanged",            "com.norvik.host.notification.XMPFileTimeChanged",            Form::kPlain,     {"result", "actionResultList"}},
    {"WriteRoughCutToDiskStatus",     "com.norvik.host.notification.WriteRoughCutToDiskStatus",     Form::kPlain,     {"result", "actionResultList"}},
    {"AppendClipsStatus",             "com.norvik.host.notification.AppendClipsStatus",             Form::kPlain,     {"result", "actionResultList"}},
    {"SendToSplicerStatus",           "com.norvik.host.notification.SendToSplicerStatus",           Form::kPlain,     {"result", "actionResultList"}},
    {"DeleteAssetStatus",             "com.norvik.host.notification.DeleteAssetStatus",             Form::kPlain,     {"result", "actionResultList"}},
    {"AssetDirty",                    "com.norvik.host.notification.AssetDirty",                    Form::kPlain,     {"assetItemList", "result"}},
    {"AppExit",                       "com.norvik.host.notification.AppExit",                       Form::kPlain,     {}},
    {"ExportAssetStatus",             "com.norvik.host.notification.ExportAssetStatus",             Form::kPlain,     {"result", "actionResultList"}},
    {"FileChanged",                   "com.norvik.host.notification.FileChanged",                   Form::kPlain,     {"result", "assetMediaInfoList"}},
    {"CreateRoughCut",                "com.norvik.host.notification.CreateRoughCut",                Form::kPlain,     {}},
    {"AppendClips",                   "com.norvik.host.notification.AppendClips",                   Form::kPlain,     {}},
    {"SelectAssetsStatus",            "com.norvik.host.notification.SelectAssetsStatus",            Form::kPlain,     {"result", "actionResultList"}},
    {"RegisterMonitorXMPStatus",      "com.norvik.host.notification.RegisterMonitorXMPStatus",      Form::kPlain,     {"result", "actionResultList"}},
    {"UnregisterMonitorXMPStatus",    "com.norvik.host.notification.UnregisterMonitorXMPStatus",    Form::kPlain,     {"result", "actionResultList"}},
    {"RefreshXMPStatus",              "com.norvik.host.notification.RefreshXMPStatus",              Form::kPlain,     {"result", "actionResultList"}},
    {"XMPChanged",                    "com.norvik.host.notification.XMPChanged",                    Form::kPlain,     {"assetMediaInfoList"}},
    {"ReSyncAssetStatus",             "com.norvik.host.notification.ReSyncAssetStatus",             Form::kPlain,     {"result", "actionResultList"}},
    {"UpdateXMPWithCustomDataStatus", "com.norvik.host.notification.UpdateXMPWithCustomDataStatus", Form::kUnescaped, {"assetMediaInfoList", "result"}},
}};
// clang-format on

// The thread a notifier operation is called on.
enum class Thread { kUserInterface };
// Returns "ui" whatever it is passed. Every row of kOperations names kUserInterface, the
// enumeration's only value.
constexpr std::string_view Name(Thread) { return "ui"; }

// NotifyReadXMPFromDiskFinished fills all ten argument slots, so one more argument on any row
// needs this raised first. Shorter lists end at the first empty slot.
inline constexpr std::size_t kMaxArguments = 10;
// The two operations that read from disk, NotifyReadXMPFromDiskFinished and
// NotifyReadRoughCutFromDiskFinished, each answer two requests and fill this column.
inline constexpr std::size_t kMaxAnswered = 2;
// No row sends more than two notifications, so the third slot is empty in every row.
inline constexpr std::size_t kMaxPanelEvents = 3;

// One slot of the notifier. Rows map to slots by position: row 0, NotifyIngestStarted, is slot 4,
// and row 38, NotifyUpdateXMPWithCustomDataFinished, is slot 42. So inserting, dropping or
// reordering a row moves every later slot. Panel events and station messages need not be unique
// across rows: NotifySaveAssets and NotifySaveAsset both send SaveAsset and SaveAssetMessage.
struct Operation {
  // The key FindOperation matches; the first matching row is the one returned.
  std::string_view name;
  // The parameters in order, named as the reference host's scenarios name them.
  std::array<std::string_view, kMaxArguments> arguments;
  // The panel requests whose answer it carries (short names); none: the host's own news.
  std::array<std::string_view, kMaxAnswered> answers;
  // Printed through Name(Thread) as "ui" for every row.
  Thread thread;
  // The notifications the panel connector may send for it; none: it sends nothing
  // (NotifyAppExit answers in the panel's stead when none is shown).
  std::array<std::string_view, kMaxPanelEvents> panelEvents;
  // The station message the media-collection connector posts; empty: none.
  std::string_view stationMessage;
};

// clang-format off
// In slot order (slots 4 to 42 of DK::IAssetLibraryNotifier); one operation a row.
inline constexpr std::array<Operation, 39> kOperations = {{
    {"NotifyIngestStarted",                   {"taskID"}, {}, Thread::kUserInterface, {"StartIngest"}, "IngestStartedMessage"},
    {"NotifyIngestFinished",                  {"taskID"}, {"FinishImportFile"}, Thread::kUserInterface, {"FinishIngest"}, "IngestFinishedMessage"},
    {"NotifyIngestCancelled",                 {"taskID"}, {}, Thread::kUserInterface, {"CancelIngest"}, "IngestCancelledMessage"},
    {"NotifyIngestPaused",                    {"taskIDs"}, {}, Thread::kUserInterface, {"PauseIngest"}, ""},
    {"NotifyIngestResumed",                   {"taskIDs"}, {}, Thread::kUserInterface, {"ResumeIngest"}, ""},
    {"NotifyImportItemsReady",                {"taskID", "taskItemID", "ingestItems", "customMetadata"}, {}, Thread::kUserInterface, {"IngestItemsReady"}, "ImportItemsReadyMessage"},
    {"NotifyReadXMPFromDiskFinished",         {"taskID", "msgID", "result", "mediaPath", "mediaInfoGUID", "timing", "xmp", "createTime", "lastModifyTime", "taskItemID"}, {"ImportXMP", "ReadXMPFromDisk"}, Thread::kUserInterface, {"ReadXMPFromDiskStatus", "ImportXMPStatus"}, "ImportXMPFinishedMessage"},
    {"NotifyRequestThumbnailFinished",        {"taskID", "msgID", "result", "clipPath", "assetGUID", "startTime", "thumbnailPath", "taskItemID"}, {"RequestThumbnail"}, Thread::kUserInterface, {"RequestThumbnailStatus"}, "RequestThumbnaiFinishedMessage"},
    {"NotifyOpenLoggingClipFinished",         {"taskID", "msgID", "actionResult", "result"}, {"OpenAsset"}, Thread::kUserInterface, {"OpenAssetStatus"}, "OpenLoggingClipFinishedMessage"},
    {"NotifyOpenRoughCutFinished",            {"taskID", "msgID", "actionResult", "result"}, {"OpenAsset"}, Thread::kUserInterface, {"OpenAssetStatus"}, "OpenRoughCutStatusMessage"},
    {"NotifyAssetItemsClosed",                {"taskID", "msgID", "items"}, {}, Thread::kUserInterface, {"CloseAsset"}, "AssetItemClosedMessage"},
    {"NotifyAssetItemsOpened",                {"taskID", "msgID", "items"}, {}, Thread::kUserInterface, {}, "AssetItemOpenedMessage"},
    {"NotifyCreateRoughCutFinished",          {"taskID", "msgID", "result", "errorText", "fileContent", "mediaInfos"}, {"CreateRoughCut"}, Thread::kUserInterface, {"CreateRoughCutStatus"}, "CreateRoughCutStatusMessage"},
    {"NotifySaveAssets",                      {"taskID", "msgID", "mediaInfos"}, {}, Thread::kUserInterface, {"SaveAsset"}, "SaveAssetMessage"},
    {"NotifySaveAsset",                       {"taskID", "msgID", "item", "mediaInfo"}, {}, Thread::kUserInterface, {"SaveAsset"}, "SaveAssetMessage"},
    {"NotifyTriggerSaveAssetsFinished",       {"taskID", "msgID", "result", "mediaInfos"}, {}, Thread::kUserInterface, {}, "TriggerSaveAssetsFinishedMessage"},
    {"NotifyTriggerSaveAssetFinished",        {"taskID", "msgID", "result", "item", "mediaInfo"}, {}, Thread::kUserInterface, {}, "TriggerSaveAssetsFinishedMessage"},
    {"NotifyWriteXMPToDiskFinished",          {"taskID", "msgID", "result", "actionResults"}, {"WriteXMPToDisk"}, Thread::kUserInterface, {"WriteXMPToDiskStatus"}, "WriteXMPToDiskFinishedMessage"},
    {"NotifyXMPFileTimeChanged",              {"taskID", "msgID", "result", "actionResults"}, {}, Thread::kUserInterface, {"XMPFileTimeChanged"}, "XMPFileTimeChangedMessage"},
    {"NotifyWriteRoughCutToDiskFinished",     {"taskID", "msgID", "result", "actionResults"}, {"WriteRoughCutToDisk"}, Thread::kUserInterface, {"WriteRoughCutToDiskStatus"}, "WriteRoughCutToDiskFinishedMessage"},
    {"NotifyAppendClipsFinished",             {"taskID", "msgID", "result", "actionResults"}, {"AppendClips"}, Thread::kUserInterface, {"AppendClipsStatus"}, "AppendClipsFinishedMessage"},
    {"NotifySendToSplicerFinished",           {"taskID", "msgID", "result", "actionResults"}, {"SendToSplicer"}, Thread::kUserInterface, {"SendToSplicerStatus"}, "SendToSplicerFinishedMessage"},
    {"NotifyDeleteAssetsFinished",            {"taskID", "msgID", "result", "actionResults"}, {"DeleteAsset"}, Thread::kUserInterface, {"DeleteAssetStatus"}, "DeleteAssetsFinishedMessage"},
    {"NotifyCloseAssetsFinished",             {"taskID", "msgID", "result", "errorText"}, {}, Thread::kUserInterface, {"CloseAsset"}, "CloseAssetsFinishedMessage"},
    {"NotifyAssetDirtyStateChanged",          {"taskID", "msgID", "item", "dirty"}, {}, Thread::kUserInterface, {"AssetDirty"}, "AssetDirtyStateChangedNotificationMessage"},
    {"NotifyAppExit",                         {"taskID", "msgID"}, {}, Thread::kUserInterface, {"AppExit"}, "AppExitNotificationMessage"},
    {"NotifyLibraryUnload",                   {"taskID", "msgID"}, {}, Thread::kUserInterface, {}, "LibraryUnloadNotificationMessage"},
    {"NotifyExportFinished",                  {"taskID", "msgID", "result", "actionResults"}, {"ExportAsset"}, Thread::kUserInterface, {"ExportAssetStatus"}, "ExportFinishedMessage"},
    {"NotifyReadRoughCutFromDiskFinished",    {"taskID", "msgID", "result", "roughCutPath", "roughCutGUID", "clips", "taskItemID"}, {"ReadRoughCutFromDisk", "ImportXMP"}, Thread::kUserInterface, {"ReadRoughCutFromDiskStatus", "ImportXMPStatus"}, "ImportXMPFinishedMessage"},
    {"NotifyAssetMediaInfoState",             {"taskID", "msgID", "mediaInfo", "result"}, {}, Thread::kUserInterface, {"FileChanged"}, "AssetMediaInfoStateMessage"},
    {"NotifyCreateRoughCut",                  {"taskID", "msgID"}, {}, Thread::kUserInterface, {"CreateRoughCut"}, "CreateRoughCutNotificationMessage"},
    {"NotifyAppendToRoughCut",                {"taskID", "msgID"}, {}, Thread::kUserInterface, {"AppendClips"}, "AppendToRoughCutNotificationMessage"},
    {"NotifySelectAssetsFinished",            {"taskID", "msgID", "result", "actionResults"}, {"SelectAssets"}, Thread::kUserInterface, {"SelectAssetsStatus"}, ""},
    {"NotifyRegisterMonitorXMPFinished",      {"taskID", "msgID", "result", "actionResults"}, {"RegisterMonitorXMP"}, Thread::kUserInterface, {"RegisterMonitorXMPStatus"}, "RegisterMonitorXMPStatusMessage"},
    {"NotifyUnregisterMonitorXMPFinished",    {"taskID", "msgID", "result", "actionResults"}, {"UnregisterMonitorXMP"}, Thread::kUserInterface, {"UnregisterMonitorXMPStatus"}, "UnregisterMonitorXMPStatusMessage"},
    {"NotifyRefreshXMPFinished",              {"taskID", "msgID", "result", "actionResults"}, {"RefreshXMP"}, Thread::kUserInterface, {"RefreshXMPStatus"}, "RefreshXMPFinishedMessage"},
    {"NotifyXMPChanged",                      {"taskID", "msgID", "mediaInfos"}, {}, Thread::kUserInterface, {"XMPChanged"}, "XMPChangedNotification"},
    {"NotifyReSyncAssetFinished",             {"taskID", "msgID", "result", "actionResults"}, {"ReSyncAsset"}, Thread::kUserInterface, {"ReSyncAssetStatus"}, ""},
    {"NotifyUpdateXMPWithCustomDataFinished", {"taskID", "msgID", "result", "mediaInfos"}, {"UpdateXMPWithCustomData"}, Thread::kUserInterface, {"UpdateXMPWithCustomDataStatus"}, "UpdateXMPWithCustomDataFinishedMessage"},
}};
// clang-format on

// The station messages of the media collection, as the public header declares their
// classes: the notifications the plug-in posts, then the requests it recognises in
// its order of matching.
#define AC_PROTOCOL_CLASS_NAME(Name) std::string_view(#Name),
// Each class name the list macro hands to AC_PROTOCOL_CLASS_NAME becomes a string view of its own
// spelling followed by a comma. A list entry Foo yields "Foo", and the array's length is the
// number of classes listed, with no row to keep in step by hand.
inline constexpr std::string_view kStationNotifications[] = {AC_MC_NOTIFICATION_CLASSES(AC_PROTOCOL_CLASS_NAME)};
// The same expansion over the request list, keeping its order. The helper macro is undefined right
// after these two arrays, so its name does not reach any file that includes this header.
inline constexpr std::string_view kStationRequests[] = {AC_MC_REQUEST_CLASSES(AC_PROTOCOL_CLASS_NAME)};
#undef AC_PROTOCOL_CLASS_NAME

// The number of names set in a fixed-size column.
template <std::size_t N>
constexpr std::size_t CountSet(const std::array<std::string_view, N>& column) {
  // Counts from the front and stops at the first empty view, so a name placed after a gap is not
  // counted. For example, {"taskID"} in a ten-slot column gives 1, an all-empty column gives 0 and
  // a full one gives N.
  std::size_t n = 0;
  while (n < N && !column[n].empty()) ++n;
  return n;
}
// A view of the set names only, pointing into the column itself. It stays valid as long as the
// column does, which for the tables' rows is the whole run of the program.
template <std::size_t N>
constexpr std::span<const std::string_view> Set(const std::array<std::string_view, N>& column) {
  // Example: for NotifyIngestPaused, the arguments column gives a span of one name, taskIDs, and
  // the answers column gives an empty span.
  return {column.data(), CountSet(column)};
}

// The full event names, by short name; a name without a row does not compile.
consteval std::string_view RequestEvent(std::string_view name) {
  // A linear search over the 25 rows, done while compiling. RequestEvent("OpenAsset") gives the
  // OpenAsset row's event, and a misspelt name reaches the throw.
  for (const Request& request : kRequests) {
    if (request.name == name) return request.event;
  }
  // Reaching a throw during a consteval call is not a constant expression, so the mistake stops
  // the build; this exception is never thrown while the program runs.
  throw std::logic_error("a panel request without a row in kRequests");
}
// The whole row, for a sender that takes the form from it too.
consteval const Notification& NotificationRow(std::string_view name) {
  // Returns a reference into kNotifications, whose static storage outlives every caller, so a
  // sender reads the event, form and fields from one row.
  for (const Notification& notification : kNotifications) {
    if (notification.name == name) return notification;
  }
  // As in RequestEvent, an unknown name ends the build rather than throwing at run time.
  throw std::logic_error("a notification without a row in kNotifications");
}
// NotificationEvent("SaveAsset") yields kNotificationPrefix followed by SaveAsset.
// NotificationEvent("requestInitInfoStatus") does not compile, since that answer has no row.
consteval std::string_view NotificationEvent(std::string_view name) { return NotificationRow(name).event; }

// The rows by name, or null.
constexpr const Notification* FindNotification(std::string_view name) {
  // The lookup for names known only at run time. It searches linearly over the 35 rows and returns
  // a pointer to the first row whose name matches.
  for (const Notification& notification : kNotifications) {
    if (notification.name == name) return &notification;
  }
  // Returned for any name without a row, including requestInitInfoStatus and the empty name, since
  // every row has a name that is not empty.
  return nullptr;
}
// Linear over the 39 rows. The pointer points into kOperations and stays valid for the whole run
// of the program.
constexpr const Operation* FindOperation(std::string_view name) {
  for (const Operation& operation : kOperations) {
    if (operation.name == name) return &operation;
  }
  // Null for an unknown name, including the empty one; a caller has to check it before reading the
  // row.
  return nullptr;
}

}  // namespace AC::protocol
