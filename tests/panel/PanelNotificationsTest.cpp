// The notification path: each of the 39 notifier operations sends its event (or
// none) with the header of its rule, the fields it carries, in the plain or the
// unescaped form, as UTF-8; the browser identity is read at the moment of sending.
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AC/ACMessageEncoder.h"
#include "PanelTestSupport.h"
#include "Protocol/Events.h"
#include "Relay/PathUtils.h"
#include "fakes/FreshGuids.h"
#include "fakes/PlatformScope.h"
#include "fakes/RecordingNotifier.h"
#include "kiln/XMLEscaping.h"

namespace {

using namespace paneltest;
using Status = std::int32_t;

// Each of these three statuses is turned into a fixed result text, as the table rows below show:
// kFailure gives "ERROR", kIgnore gives "Ignore" and kCancelled gives "UserCanceled". A status of
// 0 gives "OK", while -1 and 1 also give "ERROR" and 5 gives an empty text.
constexpr Status kFailure = static_cast<Status>(0x80000000u);
constexpr Status kIgnore = static_cast<Status>(0xA00F000Bu);
constexpr Status kCancelled = static_cast<Status>(0xA00F0007u);

// This path goes into media infos, asset items, action results, ingest items and rough-cut clips,
// so every encoder branch that writes a path gets characters outside ASCII. The UTF-8 test looks
// for its exact UTF-8 bytes in the payload.
const String kNonAscii = u"clips/b \u00e9t\u00e9 \u6771\u4eac.mxf";
// This is the identity the fixture installs before each test. It holds bytes outside ASCII, so the
// header check also covers UTF-8 in the browserID element.
const std::string kBrowserNow = "panel-\xC3\xA9-1";

// Host records with every field a notification can carry set to something
// recognisable; the XMP packet and the metadata hold characters that the two forms
// write differently.
struct Samples {
  // The packet already holds an escaped ampersand. When the two forms are compared, this shows how
  // many escaping layers each form leaves on text that was escaped before encoding.
  DK::XMPPacket xmp{
      new std::string("<x:xmpmeta xmlns:x=\"urn:example:xmp-meta/\"><rdf:RDF a=\"1 &amp; 2\"/></x:xmpmeta>")};
  // The list holds two infos: a master clip whose metadata is "Take & <notes>", and a rough cut
  // whose file content is "<roughCut/>". Rows that expect whole lists compare against both.
  DK::AssetMediaInfoList infos;
  DK::AssetItemList items;
  DK::ActionResultList results;
  DK::IngestItemList ingest;
  DK::GuidList tasks{Guid("0A0A0A0A-0000-4000-8000-000000000001"), Guid("0B0B0B0B-0000-4000-8000-000000000002")};
  AC::CustomMetadataInfo custom;
  DK::RoughCutClipList clips;
  String roughCutPath;
  Guid roughCut{"5A5A5A5A-0000-4000-8000-00000000000A"};

  Samples() {
    // This metadata text is the one the two-forms test expects to find escaped exactly once in the
    // unescaped form.
    infos.push_back(DK::AssetMediaInfo::Create(DK::kAssetMediaType_MasterClip, kInfo, kNonAscii, xmp, u"",
                                               u"Take & <notes>", u"2001-02-03T04:05:06Z", u"2002-03-04T05:06:07Z",
                                               u"25", u"FALSE", u"alias", false));
    infos.push_back(DK::AssetMediaInfo::Create(DK::kAssetMediaType_RoughCut, kInfo2, u"cuts/b.rcut", xmp,
                                               u"<roughCut/>", u"", u"", u"", u"", u"", u"", false));
    // The first item has a non-ASCII path and metadata that must be escaped. The second has an
    // ASCII path, a name outside Latin-1 and empty metadata. Rows pick front() or back() to test
    // one item on its own.
    items.push_back(Item(kItem, kNonAscii, u"Anchor", u"note & <b>"));
    items.push_back(Item(kItem2, u"clips/a.mxf", u"Weather \u2600", u""));
    // The first result carries a GUID, a failing status and an error text. The second has a null
    // GUID, a zero status and no error text. OpenLoggingClip sends the front one and OpenRoughCut
    // sends the back one.
    results.push_back(Result(kAsset, kNonAscii, kFailure, u"disk full"));
    results.push_back(Result(Guid(), u"clips/a.mxf", 0, u""));
    ingest.push_back(boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{kNonAscii, u"Take 1"}));
    ingest.push_back(boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{u"card/002.mxf", u"Take 2"}));
    custom.minimumMetadata.keywords = {u"news", u"night"};
    custom.minimumMetadata.storeEmptyInfo = true;
    clips.rateTimeBase = u"25";
    clips.rateNtsc = u"FALSE";
    // Both clips get rates and times. The first has a GUID text and the second an empty one. The
    // rough-cut row builds one sub-item per clip from these records.
    clips.clips.push_back({u"0C0C0C0C-0000-4000-8000-000000000003", u"clips/a.mxf", u"First", 0,
                           kilnmedia::TickTime::TicksToTime(10), kilnmedia::TickTime::TicksToTime(20)});
    clips.clips.push_back(
        {u"", kNonAscii, u"Second", 1, kilnmedia::TickTime::TicksToTime(30), kilnmedia::TickTime::TicksToTime(40)});
  }

  // This builds a master-clip item with fixed times and a fixed relation text. Only the GUID,
  // path, name and metadata vary, and those four are what set the two items apart.
  static boost::shared_ptr<DK::AssetItem> Item(const Guid& guid, const String& path, const String& name,
                                               const String& metadata) {
    return boost::shared_ptr<DK::AssetItem>(
        new DK::AssetItem(DK::kAssetMediaType_MasterClip, path, guid, Guid(), kInfo, name, metadata,
                          kilnmedia::TickTime::TicksToTime(254016000000),
                          kilnmedia::TickTime::TicksToTime(2540160000000), Guid(), Guid(), u"rel"));
  }
  // This fills only the four fields the notifications copy. Everything else keeps the value
  // ActionResult's default constructor gives it.
  static boost::shared_ptr<DK::ActionResult> Result(const Guid& guid, const String& path, Status code,
                                                    const String& error) {
    boost::shared_ptr<DK::ActionResult> result(new DK::ActionResult);
    result->assetID = guid;
    result->path = path;
    result->resultCode = code;
    result->errorMessage = error;
    return result;
  }
};

// This names how the taskID and msgID of the sent message come from the call and from the GUIDs
// the call draws. The test body turns it into the expected pair, and trims the drawn list so that
// fields() sees only the GUIDs left after the header.
enum class Header {
  kFromCall,      // taskID and msgID of the call
  kTaskTwice,     // the task GUID as both
  kTaskAndFresh,  // the task GUID, then a fresh msgID
  kFreshTwice,    // one fresh GUID as both
};
enum class Form { kPlain, kUnescaped };

using Notifier = DK::IAssetLibraryNotifier;

// Each row gives the operation to call, the event it must raise (or none), how its header is
// formed, which form the payload takes, and how to rebuild the expected message apart from its
// header.
struct NotifyCase {
  std::string label;
  std::function<void(Notifier&, const Samples&)> call;
  std::string event;  // short name after "com.norvik.host.notification."; empty: nothing is sent
  Header header = Header::kFromCall;
  Form form = Form::kPlain;
  // Sets the fields the notification carries; fresh holds the GUIDs drawn by the
  // call, in order (those of the header first).
  std::function<void(AC::ACMessage&, const Samples&, const std::vector<Guid>& fresh)> fields;
};

// GoogleTest uses this overload to print a parameter value. A failing row then shows its label
// instead of a byte dump of the lambdas.
void PrintTo(const NotifyCase& c, std::ostream* out) { *out << c.label; }

// This is used for rows whose message carries only the header, and for rows that send nothing,
// where fields() is never called.
const auto kNoFields = [](AC::ACMessage&, const Samples&, const std::vector<Guid>&) {};

// result := the status text, actionResultList := the samples' results.
auto ActionResults(const String& text) {
  // The text is captured by value, so the lambda can outlive the argument it was built from.
  return [text](AC::ACMessage& m, const Samples& s, const std::vector<Guid>&) {
    m.actionResultList = s.results;
    m.result = text;
  };
}

// One row per operation whose only difference is the event, the status and the
// list of action results.
NotifyCase ResultsRow(const std::string& label,
                      void (Notifier::*op)(const Guid&, const Guid&, Status, const DK::ActionResultList&),
                      const std::string& event, Status status, const String& text) {
  // The member pointer and status are captured together, so one helper covers every operation
  // taking (task, msg, status, results). The expected message then needs only the results list and
  // the text that status maps to.
  return {label,        [op, status](Notifier& n, const Samples& s) { (n.*op)(kTask, kMsg, status, s.results); },
          event,        Header::kFromCall,
          Form::kPlain, ActionResults(text)};
}

// The disk-read rows pass this timing in, but their expected messages never set it. Because the
// whole payload is compared, the notification must not write these values.
DK::MediaTimingInfo Timing() {
  DK::MediaTimingInfo timing;
  timing.frameRate = kilnmedia::FrameRate(25.0);
  timing.duration = kilnmedia::TickTime::TicksToTime(1000);
  return timing;
}

// The rows are grouped by protocol slot, as the group comments say. Rows with an empty event check
// that the operation sends nothing at all. Some operations appear twice so that both sides of a
// branch are tested, such as success and failure, an empty list, or dirty and undirty.
std::vector<NotifyCase> Cases() {
  using N = Notifier;
  return {
      // Ingest operations (slots 4 to 9).
      {"IngestStarted", [](N& n, const Samples&) { n.NotifyIngestStarted(kTask); }, "StartIngest",
       Header::kTaskAndFresh, Form::kPlain, kNoFields},
      {"IngestFinished", [](N& n, const Samples&) { n.NotifyIngestFinished(kTask); }, "FinishIngest",
       Header::kTaskTwice, Form::kPlain, kNoFields},
      {"IngestCancelled", [](N& n, const Samples&) { n.NotifyIngestCancelled(kTask); }, "CancelIngest",
       Header::kTaskTwice, Form::kPlain, kNoFields},
      {"IngestPaused", [](N& n, const Samples& s) { n.NotifyIngestPaused(s.tasks); }, "PauseIngest",
       Header::kFreshTwice, Form::kPlain, [](AC::ACMessage& m, const Samples& s, auto&) { m.taskIDList = s.tasks; }},
      {"IngestResumed", [](N& n, const Samples& s) { n.NotifyIngestResumed(s.tasks); }, "ResumeIngest",
       Header::kFreshTwice, Form::kPlain, [](AC::ACMessage& m, const Samples& s, auto&) { m.taskIDList = s.tasks; }},
      {"IngestResumedNoTasks", [](N& n, const Samples&) { n.NotifyIngestResumed({}); }, "ResumeIngest",
       Header::kFreshTwice, Form::kPlain, kNoFields},
      {"ImportItemsReady",
       [](N& n, const Samples& s) { n.NotifyImportItemsReady(kTask, kTaskItem, s.ingest, s.custom); },
       "IngestItemsReady", Header::kTaskAndFresh, Form::kPlain,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         // The task item ID and the custom metadata travel with the ingest list, but the header's
         // msgID is drawn fresh, so nothing here takes a GUID from the call.
         m.taskItemID = kTaskItem;
         m.ingestItemList = s.ingest;
         m.customMetadata = s.custom;
       }},
      {"ImportItemsReadyNoItems",
       [](N& n, const Samples& s) { n.NotifyImportItemsReady(kTask, kTaskItem, {}, s.custom); }, "", Header::kFromCall,
       Form::kPlain, kNoFields},

      // Slot 10 before any panel read request: ImportXMPStatus.
      {"ReadXMPFromDiskFinished",
       [](N& n, const Samples& s) {
         // On success the expected info is a master-clip info named after the file part of the
         // path. It carries the packet and the two times given. The info GUID passed in does not
         // appear in the expected info.
         n.NotifyReadXMPFromDiskFinished(kTask, kMsg, 0, kNonAscii, kInfo, Timing(), s.xmp, u"2001-01-01T00:00:00Z",
                                         u"2002-02-02T00:00:00Z", kTaskItem);
       },
       "ImportXMPStatus", Header::kFromCall, Form::kUnescaped,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         m.taskItemID = kTaskItem;
         m.assetMediaInfoList.push_back(DK::AssetMediaInfo::CreateMasterClipMediaInfo(
             kInfo, kNonAscii, Relay::PathUtils::GetFilePart(kNonAscii), s.xmp, u"", u"2001-01-01T00:00:00Z",
             u"2002-02-02T00:00:00Z"));
         m.result = u"OK";
       }},
      {"ReadXMPFromDiskFailed",
       [](N& n, const Samples& s) {
         // A failing read still sends the packet and the path. Only the result text changes to
         // "ERROR", and the empty time texts pass through as empty.
         n.NotifyReadXMPFromDiskFinished(kTask, kMsg, kFailure, u"clips/a.mxf", kInfo, Timing(), s.xmp, u"", u"",
                                         kTaskItem);
       },
       "ImportXMPStatus", Header::kFromCall, Form::kUnescaped,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         m.taskItemID = kTaskItem;
         m.assetMediaInfoList.push_back(
             DK::AssetMediaInfo::CreateMasterClipMediaInfo(kInfo, u"clips/a.mxf", u"a.mxf", s.xmp, u"", u"", u""));
         m.result = u"ERROR";
       }},

      // Slot 11: the thumbnail path only on success.
      {"RequestThumbnailFinished",
       [](N& n, const Samples&) {
         // On success the thumbnail request echoes the asset, path, time and thumbnail path
         // unchanged.
         n.NotifyRequestThumbnailFinished(kTask, kMsg, 0, kNonAscii, kAsset, kilnmedia::TickTime::TicksToTime(99),
                                          u"thumbs/a.jpg", kTaskItem);
       },
       "RequestThumbnailStatus", Header::kFromCall, Form::kPlain,
       [](AC::ACMessage& m, const Samples&, auto&) {
         m.taskItemID = kTaskItem;
         m.result = u"OK";
         m.thumbnailRequest = {kAsset, kNonAscii, u"thumbs/a.jpg", kilnmedia::TickTime::TicksToTime(99)};
       }},
      {"RequestThumbnailFailed",
       [](N& n, const Samples&) {
         // A negative status counts as failure. The expected request keeps the asset, path and
         // time, but its thumbnail path is empty even though the call passed one.
         n.NotifyRequestThumbnailFinished(kTask, kMsg, -1, kNonAscii, kAsset, kilnmedia::TickTime::TicksToTime(99),
                                          u"thumbs/a.jpg", kTaskItem);
       },
       "RequestThumbnailStatus", Header::kFromCall, Form::kPlain,
       [](AC::ACMessage& m, const Samples&, auto&) {
         m.taskItemID = kTaskItem;
         m.result = u"ERROR";
         m.thumbnailRequest = {kAsset, kNonAscii, u"", kilnmedia::TickTime::TicksToTime(99)};
       }},

      // Slots 12 to 15.
      {"OpenLoggingClipFinished",
       [](N& n, const Samples& s) { n.NotifyOpenLoggingClipFinished(kTask, kMsg, s.results.front(), 0); },
       "OpenAssetStatus", Header::kFromCall, Form::kPlain,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         // Only the one result passed in is sent, wrapped in a one-element list.
         m.actionResultList = {s.results.front()};
         m.result = u"OK";
       }},
      {"OpenRoughCutFinished",
       [](N& n, const Samples& s) { n.NotifyOpenRoughCutFinished(kTask, kMsg, s.results.back(), kCancelled); },
       "OpenAssetStatus", Header::kFromCall, Form::kPlain,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         // The back result has a null GUID. This checks that a result without an asset ID is still
         // encoded and compared, here under the cancelled status text.
         m.actionResultList = {s.results.back()};
         m.result = u"UserCanceled";
       }},
      {"AssetItemsClosed", [](N& n, const Samples& s) { n.NotifyAssetItemsClosed(kTask, kMsg, s.items); }, "CloseAsset",
       Header::kFromCall, Form::kPlain, [](AC::ACMessage& m, const Samples& s, auto&) { m.assetItemList = s.items; }},
      {"AssetItemsOpened", [](N& n, const Samples& s) { n.NotifyAssetItemsOpened(kTask, kMsg, s.items); }, "",
       Header::kFromCall, Form::kPlain, kNoFields},

      // Slot 16: the error text only on failure, the media infos only on success;
      // the file content is never sent.
      {"CreateRoughCutFinished",
       [](N& n, const Samples& s) {
         // The error text "unused" and the file content are passed on success. The expected
         // message holds neither, only "OK" and the media infos.
         n.NotifyCreateRoughCutFinished(kTask, kMsg, 0, u"unused", u"<roughCut/>", s.infos);
       },
       "CreateRoughCutStatus", Header::kFromCall, Form::kUnescaped,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         m.result = u"OK";
         m.assetMediaInfoList = s.infos;
       }},
      {"CreateRoughCutFailed",
       [](N& n, const Samples& s) {
         // On failure the expected message has the error text and "ERROR" but no media infos, even
         // though the call passes the same list as on success.
         n.NotifyCreateRoughCutFinished(kTask, kMsg, kFailure, u"no room", u"<roughCut/>", s.infos);
       },
       "CreateRoughCutStatus", Header::kFromCall, Form::kUnescaped,
       [](AC::ACMessage& m, const Samples&, auto&) {
         m.result = u"ERROR";
         m.errorInfo = u"no room";
       }},

      // Slots 17 to 20.
      {"SaveAssets", [](N& n, const Samples& s) { n.NotifySaveAssets(kTask, kMsg, s.infos); }, "SaveAsset",
       Header::kFromCall, Form::kUnescaped,
       [](AC::ACMessage& m, const Samples& s, auto&) { m.assetMediaInfoList = s.infos; }},
      {"SaveAsset", [](N& n, const Samples& s) { n.NotifySaveAsset(kTask, kMsg, s.items.front(), s.infos.front()); },
       "SaveAsset", Header::kFromCall, Form::kUnescaped,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         // Both the info and the item end up as one-element lists in the same message.
         m.assetMediaInfoList = {s.infos.front()};
         m.assetItemList = {s.items.front()};
       }},
      {"TriggerSaveAssetsFinished",
       [](N& n, const Samples& s) { n.NotifyTriggerSaveAssetsFinished(kTask, kMsg, 0, s.infos); }, "",
       Header::kFromCall, Form::kPlain, kNoFields},
      {"TriggerSaveAssetFinished",
       [](N& n, const Samples& s) {
         // Both trigger rows expect nothing to be sent, even with a zero status and full
         // arguments.
         n.NotifyTriggerSaveAssetFinished(kTask, kMsg, 0, s.items.front(), s.infos.front());
       },
       "", Header::kFromCall, Form::kPlain, kNoFields},

      // Slots 21 to 26: action results with the status text.
      ResultsRow("WriteXMPToDiskFinished", &N::NotifyWriteXMPToDiskFinished, "WriteXMPToDiskStatus", 0, u"OK"),
      ResultsRow("XMPFileTimeChanged", &N::NotifyXMPFileTimeChanged, "XMPFileTimeChanged", kFailure, u"ERROR"),
      ResultsRow("WriteRoughCutToDiskFinished", &N::NotifyWriteRoughCutToDiskFinished, "WriteRoughCutToDiskStatus",
                 kIgnore, u"Ignore"),
      ResultsRow("AppendClipsFinished", &N::NotifyAppendClipsFinished, "AppendClipsStatus", kCancelled,
                 u"UserCanceled"),
      ResultsRow("SendToSplicerFinished", &N::NotifySendToSplicerFinished, "SendToSplicerStatus", 0, u"OK"),
      ResultsRow("DeleteAssetsFinished", &N::NotifyDeleteAssetsFinished, "DeleteAssetStatus", 5, u""),

      // Slots 27 to 31.
      {"CloseAssetsFinished",
       [](N& n, const Samples&) { n.NotifyCloseAssetsFinished(kTask, kMsg, kFailure, u"locked & busy"); }, "CloseAsset",
       Header::kFromCall, Form::kPlain,
       [](AC::ACMessage& m, const Samples&, auto&) {
         // The ampersand in the error text is escaped by the encoder. Comparing the whole payload
         // checks that it is escaped exactly once in the plain form.
         m.result = u"ERROR";
         m.errorInfo = u"locked & busy";
       }},
      {"AssetDirty", [](N& n, const Samples& s) { n.NotifyAssetDirtyStateChanged(kTask, kMsg, s.items.back(), true); },
       "AssetDirty", Header::kFromCall, Form::kPlain,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         // The same operation is tested with both flag values. Only the result text tells them
         // apart: "Dirty" or "Undirty".
         m.assetItemList = {s.items.back()};
         m.result = u"Dirty";
       }},
      {"AssetUndirty",
       [](N& n, const Samples& s) { n.NotifyAssetDirtyStateChanged(kTask, kMsg, s.items.back(), false); }, "AssetDirty",
       Header::kFromCall, Form::kPlain,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         m.assetItemList = {s.items.back()};
         m.result = u"Undirty";
       }},
      {"AppExitWithPanel", [](N& n, const Samples&) { n.NotifyAppExit(kTask, kMsg); }, "AppExit", Header::kFromCall,
       Form::kPlain, kNoFields},
      {"LibraryUnload", [](N& n, const Samples&) { n.NotifyLibraryUnload(kTask, kMsg); }, "", Header::kFromCall,
       Form::kPlain, kNoFields},
      ResultsRow("ExportFinished", &N::NotifyExportFinished, "ExportAssetStatus", 0, u"OK"),

      // Slot 32 before any panel read request: ImportXMPStatus, the media info and
      // the item tree built from the path and the records.
      {"ReadRoughCutFromDiskFinished",
       [](N& n, const Samples& s) {
         // The path is the file that SetUp writes. The call and the expected message read the same
         // file content and the same fixed file times, so the two agree.
         n.NotifyReadRoughCutFromDiskFinished(kTask, kMsg, 0, s.roughCutPath, s.roughCut, s.clips, kTaskItem);
       },
       "ImportXMPStatus", Header::kFromCall, Form::kUnescaped,
       [](AC::ACMessage& m, const Samples& s, const std::vector<Guid>& fresh) {
         // The expected message is rebuilt the way the notifier is expected to build it: a
         // rough-cut info from the loaded file, plus one rough-cut item whose sub-items come from
         // the clip records.
         m.taskItemID = kTaskItem;
         m.assetMediaInfoList.push_back(DK::AssetMediaInfo::CreateRoughCutMediaInfo(
             s.roughCut, s.roughCutPath, DK::LoadRoughCut(s.roughCutPath),
             DK::QVLibrarySupport::GetFileCreateTime(s.roughCutPath),
             DK::QVLibrarySupport::GetFileModifyTime(s.roughCutPath), u"25", u"FALSE"));
         // The rough-cut GUID fills all three GUID slots of the top item. Its name is the file
         // part of the path, and its times are invalid.
         boost::shared_ptr<DK::AssetItem> item(
             new DK::AssetItem(DK::kAssetMediaType_RoughCut, s.roughCutPath, s.roughCut, s.roughCut, s.roughCut,
                               Relay::PathUtils::GetFilePart(s.roughCutPath), u"", kilnmedia::kTime_Invalid,
                               kilnmedia::kTime_Invalid, Guid(), Guid(), u""));
         DK::AssetItemList subItems;
         for (std::size_t i = 0; i < s.clips.clips.size(); ++i) {
           const DK::RoughCutClipRecord& clip = s.clips.clips[i];
           // Each clip takes two drawn GUIDs, in the order the call draws them. The first goes in
           // the slot Item() fills with its guid, and the second in the slot Item() fills with
           // kInfo. With two clips that is fresh[0] and fresh[1] for clip 0, then fresh[2] and
           // fresh[3] for clip 1. This only fits because this row's header draws nothing.
           subItems.emplace_back(new DK::AssetItem(DK::kAssetMediaType_RCSubClip, clip.clipMediaPath, fresh[2 * i],
                                                   s.roughCut, fresh[2 * i + 1], clip.clipName, u"", clip.inPoint,
                                                   clip.duration, Guid(clip.clipGuidText), Guid(), u""));
         }
         item->SetSubAssetItemList(subItems);
         m.assetItemList = {item};
         m.result = u"OK";
       }},
      {"ReadRoughCutFromDiskWarned",
       [](N& n, const Samples&) {
         // A positive nonzero status counts as failure here. The null GUIDs and empty clip list
         // lead to an info with empty texts and an item with no sub-items. Because the task item
         // argument is a null GUID, taskItemID stays unset.
         n.NotifyReadRoughCutFromDiskFinished(kTask, kMsg, 1, u"cuts/missing.rcut", Guid(), {}, Guid());
       },
       "ImportXMPStatus", Header::kFromCall, Form::kUnescaped,
       [](AC::ACMessage& m, const Samples&, auto&) {
         m.assetMediaInfoList.push_back(
             DK::AssetMediaInfo::CreateRoughCutMediaInfo(Guid(), u"cuts/missing.rcut", u"", u"", u"", u"", u""));
         m.assetItemList.emplace_back(new DK::AssetItem(DK::kAssetMediaType_RoughCut, u"cuts/missing.rcut", Guid(),
                                                        Guid(), Guid(), u"missing.rcut", u"", kilnmedia::kTime_Invalid,
                                                        kilnmedia::kTime_Invalid, Guid(), Guid(), u""));
         m.result = u"ERROR";
       }},

      // Slots 33 to 42.
      {"AssetMediaInfoState",
       [](N& n, const Samples& s) { n.NotifyAssetMediaInfoState(kTask, kMsg, s.infos.front(), kIgnore); },
       "FileChanged", Header::kFromCall, Form::kPlain,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         // The Ignore status travels as a plain result text, next to the single info.
         m.result = u"Ignore";
         m.assetMediaInfoList = {s.infos.front()};
       }},
      {"CreateRoughCut", [](N& n, const Samples&) { n.NotifyCreateRoughCut(kTask, kMsg); }, "CreateRoughCut",
       Header::kFromCall, Form::kPlain, kNoFields},
      {"AppendToRoughCut", [](N& n, const Samples&) { n.NotifyAppendToRoughCut(kTask, kMsg); }, "AppendClips",
       Header::kFromCall, Form::kPlain, kNoFields},
      ResultsRow("SelectAssetsFinished", &N::NotifySelectAssetsFinished, "SelectAssetsStatus", 0, u"OK"),
      ResultsRow("RegisterMonitorXMPFinished", &N::NotifyRegisterMonitorXMPFinished, "RegisterMonitorXMPStatus", 0,
                 u"OK"),
      ResultsRow("UnregisterMonitorXMPFinished", &N::NotifyUnregisterMonitorXMPFinished, "UnregisterMonitorXMPStatus",
                 kFailure, u"ERROR"),
      ResultsRow("RefreshXMPFinished", &N::NotifyRefreshXMPFinished, "RefreshXMPStatus", 0, u"OK"),
      {"XMPChanged", [](N& n, const Samples& s) { n.NotifyXMPChanged(kTask, kMsg, s.infos); }, "XMPChanged",
       Header::kFromCall, Form::kPlain,
       [](AC::ACMessage& m, const Samples& s, auto&) { m.assetMediaInfoList = s.infos; }},
      {"XMPChangedNoInfos", [](N& n, const Samples&) { n.NotifyXMPChanged(kTask, kMsg, {}); }, "XMPChanged",
       Header::kFromCall, Form::kPlain, kNoFields},
      ResultsRow("ReSyncAssetFinished", &N::NotifyReSyncAssetFinished, "ReSyncAssetStatus", 0, u"OK"),
      {"UpdateXMPWithCustomDataFinished",
       [](N& n, const Samples& s) { n.NotifyUpdateXMPWithCustomDataFinished(kTask, kMsg, kCancelled, s.infos); },
       "UpdateXMPWithCustomDataStatus", Header::kFromCall, Form::kUnescaped,
       [](AC::ACMessage& m, const Samples& s, auto&) {
         // The cancelled status gives "UserCanceled", and the infos are still sent, in the
         // unescaped form.
         m.assetMediaInfoList = s.infos;
         m.result = u"UserCanceled";
       }},
  };
}

class NotificationTest : public PanelTest {
 protected:
  // The base SetUp runs first, so the recorded events start empty before this fixture adds its
  // state. The file has a non-ASCII name, an escaped attribute and a CDATA section. The fixed file
  // time makes the rough-cut row's expected times match the ones the notifier reads.
  void SetUp() override {
    PanelTest::SetUp();
    mDirectory = MakeTempDirectory("roughcut");
    const std::filesystem::path file = mDirectory / "cut \xC3\xA9.rcut";
    std::ofstream(file) << "<roughCut><clip name=\"a &amp; b\"/><![CDATA[x < y]]></roughCut>";
    mSamples.roughCutPath = U16(file.string());
    DK::QVLibrarySupport::SetFixedFileTime(u"2024-05-06T07:08:09Z");
    PanexManager::SetBrowserID(kBrowserNow);
    PanexManager::SetHasBrowser(true);
  }
  void TearDown() override {
    // The fixed time is cleared before the base teardown, and the directory is removed last, after
    // nothing can still be using the file.
    DK::QVLibrarySupport::SetFixedFileTime(std::nullopt);
    PanelTest::TearDown();
    std::filesystem::remove_all(mDirectory);
  }

  // The payload the panel is to receive for the expected message.
  static std::string ExpectedPayload(const AC::ACMessage& expected, Form form) {
    // The unescaped form is the plain encoding with one layer of reserved-character references
    // decoded across the whole text. For example, a plain payload containing "&lt;![CDATA["
    // becomes a real "<![CDATA[" section, and metadata written as "&amp;amp;" ends as "&amp;".
    String text = AC::ACMessageEncoder::EncoderACMessage(expected, AC::kNotificationRoot);
    if (form == Form::kUnescaped) {
      String unescaped;
      kiln::xml::utils::DecodeReservedCharacters(text, unescaped);
      text = unescaped;
    }
    return U8(text);
  }

  std::filesystem::path mDirectory;
  Samples mSamples;
};

class NotifyTableTest : public NotificationTest, public testing::WithParamInterface<NotifyCase> {};

TEST_P(NotifyTableTest, SendsItsEventWithHeaderFieldsAndForm) {
  const NotifyCase& c = GetParam();
  // The six GUIDs are taken as the ones the call will draw, in order. Six covers one header GUID
  // plus two per clip for the two rough-cut clips.
  const std::vector<Guid> fresh = fakes::FreshGuids(6);
  c.call(Notifier(), mSamples);

  if (c.event.empty()) {
    // GoogleTest evaluates the streamed message only when the check fails. front() is therefore
    // read only when there is at least one event.
    EXPECT_TRUE(mEvents.empty()) << mEvents.front().name;
    EXPECT_TRUE(mCalls.empty());
    return;
  }
  // The notification must arrive as exactly one event, and no other calls may be recorded.
  ASSERT_EQ(mEvents.size(), 1u);
  EXPECT_EQ(mEvents[0].name, kHost + c.event);
  EXPECT_TRUE(mCalls.empty());

  // This derives the expected header. kTaskTwice uses kTask for both IDs. kTaskAndFresh keeps
  // kTask and takes fresh[0] as msgID. kFreshTwice uses fresh[0] for both. In the last two cases
  // fresh[0] is dropped, so fields() sees fresh[1] to fresh[5].
  Guid task = kTask;
  Guid msg = kMsg;
  std::vector<Guid> drawn = fresh;
  switch (c.header) {
    case Header::kFromCall:
      break;
    case Header::kTaskTwice:
      msg = kTask;
      break;
    case Header::kTaskAndFresh:
      msg = fresh[0];
      drawn.erase(drawn.begin());
      break;
    case Header::kFreshTwice:
      task = msg = fresh[0];
      drawn.erase(drawn.begin());
      break;
  }
  AC::ACMessage expected;
  // The expected browser ID is the one installed in SetUp. The identity test checks separately
  // that this value is read at send time.
  expected.Set(task, msg, U16(kBrowserNow));
  c.fields(expected, mSamples, drawn);
  // The whole payload is compared byte for byte. This covers field order, escaping and the form,
  // and also checks that no field is sent beyond those fields() sets.
  EXPECT_EQ(mEvents[0].payload, ExpectedPayload(expected, c.form));

  // The header read back from the payload itself.
  const std::optional<AC::ACMessage> decoded = Decode(U16(mEvents[0].payload));
  ASSERT_TRUE(decoded) << mEvents[0].payload;
  EXPECT_EQ(decoded->taskID, task);
  EXPECT_EQ(decoded->msgID, msg);
  EXPECT_EQ(U8(decoded->browserID), kBrowserNow);
  EXPECT_EQ(decoded->result, expected.result);
  EXPECT_TRUE(ParsedDocument(mEvents[0].payload).Ok()) << ParsedDocument(mEvents[0].payload).Why();
}

// Each test name is the row label. The labels are all distinct and alphanumeric, as GoogleTest
// requires of parameter names.
INSTANTIATE_TEST_SUITE_P(AllOperations, NotifyTableTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<NotifyCase>& info) { return info.param.label; });

// Every operation row of the protocol (Protocol/Events.h) is called by a case of the
// table: each case's call is made on a recording notifier, which names the
// operations it receives, so an operation added to the rows without a case fails
// here. Slot 29 without a panel is tested in the exit handshake tests.
TEST(NotifyTableCoverage, EveryOperationRowHasACase) {
  fakes::PlatformScope platform;
  // The recorder only records operation names. The rows' calls therefore run here against default
  // Samples, with an empty rough-cut path and no fixture, and only the names matter.
  const auto recorder = Relay::CreateComponent<fakes::RecordingNotifier>();
  const Samples samples;
  for (const NotifyCase& c : Cases()) c.call(*recorder, samples);
  const std::vector<std::string> called = recorder->Operations();
  // Each protocol row needs at least one case. A row with several cases, such as ReadXMPFromDisk,
  // is satisfied by any one of them.
  for (const AC::protocol::Operation& row : AC::protocol::kOperations) {
    EXPECT_NE(std::find(called.begin(), called.end(), row.name), called.end()) << row.name << " has no case";
  }
}

// The identity is the extension manager's at the moment of each call; before any
// is set the browserID element is left out.
TEST_F(NotificationTest, TheBrowserIdentityIsReadAtEachCall) {
  // With an empty identity, the first payload must contain only msgID and taskID, with no
  // browserID element.
  PanexManager::SetBrowserID("");
  Notifier().NotifyCreateRoughCut(kTask, kMsg);
  PanexManager::SetBrowserID("first");
  Notifier().NotifyCreateRoughCut(kTask, kMsg);
  PanexManager::SetBrowserID("second");
  // A different operation is used for the last call, which checks that the identity is read on the
  // sending path of more than one operation.
  Notifier().NotifySaveAssets(kTask, kMsg, mSamples.infos);

  ASSERT_EQ(mEvents.size(), 3u);
  ParsedDocument none(mEvents[0].payload);
  ASSERT_TRUE(none.Ok());
  EXPECT_EQ(ChildNames(none.Root()), (std::vector<std::string>{"msgID", "taskID"}));
  EXPECT_EQ(Attribute(Child(ParsedDocument(mEvents[1].payload).Root(), "browserID"), "ID"), "first");
  EXPECT_EQ(Attribute(Child(ParsedDocument(mEvents[2].payload).Root(), "browserID"), "ID"), "second");
}

// Every payload is UTF-8: a path outside ASCII arrives as its UTF-8 bytes, not as
// character references, and reads back unchanged.
TEST_F(NotificationTest, PathsOutsideAsciiArriveAsUtf8) {
  Notifier().NotifyAssetItemsClosed(kTask, kMsg, mSamples.items);
  Notifier().NotifySaveAssets(kTask, kMsg, mSamples.infos);
  ASSERT_EQ(mEvents.size(), 2u);
  // Both payloads must contain the path's raw UTF-8 bytes and no numeric character reference.
  // Converting to UTF-16 and back must give the same bytes, which holds only for valid UTF-8.
  const std::string bytes = U8(kNonAscii);
  for (const SentEvent& event : mEvents) {
    EXPECT_NE(event.payload.find(bytes), std::string::npos) << event.payload;
    EXPECT_EQ(event.payload.find("&#"), std::string::npos) << event.payload;
    EXPECT_EQ(U8(U16(event.payload)), event.payload) << "not valid UTF-8";
  }
  // The decoded path must equal the original UTF-16 string, in both an asset item and a media
  // info.
  const std::optional<AC::ACMessage> closed = Decode(U16(mEvents[0].payload));
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->assetItemList.front()->GetMediaPath(), kNonAscii);
  const std::optional<AC::ACMessage> saved = Decode(U16(mEvents[1].payload));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->assetMediaInfoList.front()->GetMediaPath(), kNonAscii);
}

// The ingest operations that draw GUIDs draw a new one for every call.
TEST_F(NotificationTest, FreshIdentitiesDifferFromCallToCall) {
  // Two IngestStarted calls, one IngestPaused call and one IngestResumed call each draw a msgID.
  // IngestStarted keeps kTask as taskID. IngestPaused uses its drawn GUID as taskID too, so event
  // 2's taskID equals ids[2].
  Notifier().NotifyIngestStarted(kTask);
  Notifier().NotifyIngestStarted(kTask);
  Notifier().NotifyIngestPaused(mSamples.tasks);
  Notifier().NotifyIngestResumed(mSamples.tasks);
  ASSERT_EQ(mEvents.size(), 4u);
  std::vector<Guid> ids;
  for (const SentEvent& event : mEvents) {
    const std::optional<AC::ACMessage> m = Decode(U16(event.payload));
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->msgID.IsNull());
    ids.push_back(m->msgID);
  }
  EXPECT_EQ(Decode(U16(mEvents[0].payload))->taskID, kTask);
  EXPECT_EQ(Decode(U16(mEvents[2].payload))->taskID, ids[2]);
  EXPECT_EQ(Decode(U16(mEvents[3].payload))->taskIDList, mSamples.tasks);
  // Guid is sorted by its string form so that equal IDs become neighbours. adjacent_find then
  // reports any repeat among the four msgIDs.
  std::sort(ids.begin(), ids.end(), [](const Guid& a, const Guid& b) { return a.AsString() < b.AsString(); });
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// A rough-cut file as editors save it starts with an XML declaration; the disk-read
// answer that carries it must still reach the panel as a document, with the file's
// text whole.
TEST_F(NotificationTest, ARoughCutFileWithADeclarationArrivesWellFormed) {
  const std::filesystem::path file = mDirectory / "saved.rcut";
  // The declaration and the trailing newline are part of the expected text. The fileContent
  // element must carry them byte for byte while the payload still parses as one document.
  const std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<roughCut><clip name=\"a\"/></roughCut>\n";
  std::ofstream(file) << content;
  Notifier().NotifyReadRoughCutFromDiskFinished(kTask, kMsg, 0, U16(file.string()), mSamples.roughCut, mSamples.clips,
                                                kTaskItem);
  ASSERT_EQ(mEvents.size(), 1u);
  ParsedDocument parsed(mEvents[0].payload);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why() << "\n" << mEvents[0].payload;
  const auto* info = Child(Child(parsed.Root(), "assetMediaInfoList"), "assetMediaInfo");
  EXPECT_EQ(TextContent(Child(info, "fileContent")), content);
  EXPECT_EQ(TextContent(Child(parsed.Root(), "result")), "OK");
}

// A read that produced no packet at all still reports, with an empty packet.
TEST_F(NotificationTest, AReadWithoutAPacketReportsAnEmptyOne) {
  // The packet here is default-constructed. The notification is still expected to send the info
  // with its path, an empty xmp element and "ERROR".
  Notifier().NotifyReadXMPFromDiskFinished(kTask, kMsg, kFailure, u"clips/a.mxf", kInfo, Timing(), DK::XMPPacket(), u"",
                                           u"", kTaskItem);
  ASSERT_EQ(mEvents.size(), 1u);
  ParsedDocument parsed(mEvents[0].payload);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why();
  const auto* info = Child(Child(parsed.Root(), "assetMediaInfoList"), "assetMediaInfo");
  EXPECT_EQ(Attribute(Child(info, "filePath"), "path"), "clips/a.mxf");
  EXPECT_EQ(TextContent(Child(Child(info, "fileMetadata"), "xmp")), "");
  EXPECT_EQ(TextContent(Child(parsed.Root(), "result")), "ERROR");
}

// In the unescaped form the packet is a real CDATA section and the media info's
// metadata carries one level of escaping; in the plain form the packet's markers
// are escaped text.
TEST_F(NotificationTest, TheTwoFormsCarryThePacketDifferently) {
  // XMPChanged sends the plain form and SaveAssets sends the unescaped form, both with the same
  // infos. The packet text can therefore be compared directly between the two.
  Notifier().NotifyXMPChanged(kTask, kMsg, mSamples.infos);  // plain
  Notifier().NotifySaveAssets(kTask, kMsg, mSamples.infos);  // unescaped
  ASSERT_EQ(mEvents.size(), 2u);
  const std::string& plain = mEvents[0].payload;
  const std::string& unescaped = mEvents[1].payload;
  // In the plain form the packet's CDATA marker and its leading angle bracket appear as escaped
  // text.
  EXPECT_NE(plain.find("<xmp>&lt;![CDATA[&lt;x:xmpmeta"), std::string::npos) << plain;
  // In the unescaped form the CDATA section is real. The packet's own escaped ampersand survives
  // inside it unchanged, because one decoding layer removes only the encoder's escaping.
  EXPECT_NE(unescaped.find("<xmp><![CDATA[<x:xmpmeta xmlns:x=\"urn:example:xmp-meta/\"><rdf:RDF a=\"1 &amp; 2\"/>"),
            std::string::npos)
      << unescaped;
  EXPECT_NE(unescaped.find("<customMetadata>Take &amp; &lt;notes&gt;</customMetadata>"), std::string::npos)
      << unescaped;

  ParsedDocument parsed(unescaped);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why();
  const auto* info = Child(Child(parsed.Root(), "assetMediaInfoList"), "assetMediaInfo");
  // The xmp element's text, read through the parser, must equal the original packet exactly.
  EXPECT_EQ(TextContent(Child(Child(info, "fileMetadata"), "xmp")), *mSamples.xmp);
}

}  // namespace
