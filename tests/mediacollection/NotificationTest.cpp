// The notification path: each of the 39 notifier operations posts the message
// class it should (or nothing) to the plug-in's station, with the header and
// exactly the fields that operation fills, and nothing reaches the dispatcher.
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "MediaCollectionTestSupport.h"
#include "Protocol/Events.h"
#include "Relay/Log.h"
#include "Relay/StringUtils.h"
#include "fakes/EveryNotifierOperation.h"
#include "fakes/FreshGuids.h"
#include "fakes/ParsedDocument.h"
#include "kiln/UTFConversion.h"

namespace {

using mctest::Guid;
using mctest::Header;
using mctest::Sample;
using N = DK::IAssetLibraryNotifier;
using Status = N::Status;

// Status codes built from unsigned literals with the top bit set. Operations that map every code
// turn kFailure into "ERROR", kCancelled into "UserCanceled" and kIgnored into "Ignore".
// Operations that only tell success from failure turn each of them into "ERROR", as the
// TriggerSaveAssetFinishedFailed case shows.
constexpr Status kFailure = static_cast<Status>(0x80000000u);
constexpr Status kCancelled = static_cast<Status>(0xA00F0007u);
constexpr Status kIgnored = static_cast<Status>(0xA00F000Bu);

// One row of the parameterized table. label names the test instance, and call drives exactly one
// notifier operation with fields taken from the fixture's sample. expectedClass and expected
// together describe the single message that operation must post.
struct NotifyCase {
  std::string label;
  std::function<void(N&, const Sample&)> call;
  std::string expectedClass;  // empty: nothing may be posted
  // The record expected in the posted message, given the fresh GUIDs that
  // CreateUnique hands out during the call.
  std::function<AC::ACMessage(const Sample&, const std::vector<Guid>& fresh)> expected;
};

// Lets gtest print a failing parameter by its label rather than dumping the raw bytes of the
// struct.
void PrintTo(const NotifyCase& c, std::ostream* out) { *out << c.label; }

using ResultsOperation = void (N::*)(const Guid&, const Guid&, Status, const DK::ActionResultList&);

// The operations that carry a status code and a list of action results ("as slot
// 21"): the results and the status code's text.
NotifyCase ResultsCase(const std::string& label, ResultsOperation operation, const std::string& className, Status code,
                       const kiln::UTF16String& text) {
  // The lambdas capture operation, code and text by value, so the returned case stays valid after
  // this function returns. The call goes through the member pointer. The expected record is the
  // header (task, msg), the sample's action results unchanged, and the text given for the code,
  // e.g. kCancelled with u"UserCanceled".
  return {label, [=](N& n, const Sample& s) { (n.*operation)(s.task, s.msg, code, s.results); }, className,
          [=](const Sample& s, const std::vector<Guid>&) {
            AC::ACMessage m = Header(s.task, s.msg);
            m.actionResultList = s.results;
            m.result = text;
            return m;
          }};
}

// A case with an empty class and a null expected builder. The parameterized test returns before it
// would call expected, so the null function is never invoked.
NotifyCase Silent(const std::string& label, std::function<void(N&, const Sample&)> call) {
  return {label, std::move(call), "", nullptr};
}

// Takes the message by value so it can wrap Header(...) directly and return the record with only
// its result text changed.
AC::ACMessage WithResult(AC::ACMessage m, const kiln::UTF16String& result) {
  m.result = result;
  return m;
}

// Rebuilt on every call, both for the instantiation and for the station-message coverage test.
// start is a fixed tick time captured by value into the thumbnail cases, so the call and its
// expected record use the same value.
std::vector<NotifyCase> NotifyCases() {
  const kilnmedia::TickTime start = kilnmedia::TickTime::TicksToTime(508032000000);
  return {
      {"IngestStarted", [](N& n, const Sample& s) { n.NotifyIngestStarted(s.task); }, "IngestStartedMessage",
       [](const Sample& s, auto&) { return Header(s.task, s.task); }},
      {"IngestFinished", [](N& n, const Sample& s) { n.NotifyIngestFinished(s.task); }, "IngestFinishedMessage",
       [](const Sample& s, auto&) { return Header(s.task, s.task); }},
      {"IngestCancelled", [](N& n, const Sample& s) { n.NotifyIngestCancelled(s.task); }, "IngestCancelledMessage",
       [](const Sample& s, auto&) { return Header(s.task, s.task); }},
      Silent("IngestPaused",
             [](N& n, const Sample& s) {
               // Paused and resumed ingest post nothing at all, not even a bare header.
               n.NotifyIngestPaused({s.task, s.msg});
             }),
      Silent("IngestResumed",
             [](N& n, const Sample& s) {
               n.NotifyIngestResumed({s.task, s.msg});
             }),
      {"ImportItemsReady",
       [](N& n, const Sample& s) { n.NotifyImportItemsReady(s.task, s.taskItem, s.ingest, s.custom); },
       "ImportItemsReadyMessage",
       [](const Sample& s, const std::vector<Guid>& fresh) {
         // Unlike most operations, the header's msgID is not the sample's msg but the first fresh
         // GUID generated during the call, while taskID stays the sample's task. A later test
         // checks that each call gets a different one.
         AC::ACMessage m = Header(s.task, fresh[0]);
         m.taskItemID = s.taskItem;
         m.ingestItemList = s.ingest;
         m.customMetadata = s.custom;
         return m;
       }},
      Silent("ImportItemsReadyWithoutItems",
             [](N& n, const Sample& s) { n.NotifyImportItemsReady(s.task, s.taskItem, {}, s.custom); }),
      {"ReadXMPFromDiskFinishedFailed",
       [](N& n, const Sample& s) {
         // A result of -1 is a failure. The posted record is only the header, "ERROR" and the task
         // item, with no media info, even though a path, an XMP packet and both times are passed
         // in.
         n.NotifyReadXMPFromDiskFinished(s.task, s.msg, -1, u"clips/a.mxf", s.asset, DK::MediaTimingInfo(),
                                         DK::XMPPacket(new std::string("<x/>")), u"c", u"m", s.taskItem);
       },
       "ImportXMPFinishedMessage",
       [](const Sample& s, auto&) {
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"ERROR");
         m.taskItemID = s.taskItem;
         return m;
       }},
      {"RequestThumbnailFinished",
       [start](N& n, const Sample& s) {
         // Code 0 succeeds. The thumbnail request carries the asset, clip path, thumbnail path and
         // start time in that order, and the result reads "OK".
         n.NotifyRequestThumbnailFinished(s.task, s.msg, 0, u"clips/a.mxf", s.asset, start, u"thumbs/a.jpg",
                                          s.taskItem);
       },
       "RequestThumbnaiFinishedMessage",
       [start](const Sample& s, auto&) {
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"OK");
         m.thumbnailRequest = {s.asset, u"clips/a.mxf", u"thumbs/a.jpg", start};
         m.taskItemID = s.taskItem;
         return m;
       }},
      {"RequestThumbnailFinishedPositiveCode",
       [start](N& n, const Sample& s) {
         // A positive code such as 3 gives exactly the same record as 0: "OK" and the full
         // thumbnail request.
         n.NotifyRequestThumbnailFinished(s.task, s.msg, 3, u"clips/a.mxf", s.asset, start, u"thumbs/a.jpg",
                                          s.taskItem);
       },
       "RequestThumbnaiFinishedMessage",
       [start](const Sample& s, auto&) {
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"OK");
         m.thumbnailRequest = {s.asset, u"clips/a.mxf", u"thumbs/a.jpg", start};
         m.taskItemID = s.taskItem;
         return m;
       }},
      // Success or failure only: -5 is a failure, and a failure carries no thumbnail.
      {"RequestThumbnailFinishedFailed",
       [start](N& n, const Sample& s) {
         n.NotifyRequestThumbnailFinished(s.task, s.msg, -5, u"clips/a.mxf", s.asset, start, u"thumbs/a.jpg",
                                          s.taskItem);
       },
       "RequestThumbnaiFinishedMessage",
       [start](const Sample& s, auto&) {
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"ERROR");
         // The asset, clip path and start time are still sent; only the thumbnail path is emptied.
         m.thumbnailRequest = {s.asset, u"clips/a.mxf", u"", start};
         m.taskItemID = s.taskItem;
         return m;
       }},
      {"OpenLoggingClipFinished",
       [](N& n, const Sample& s) { n.NotifyOpenLoggingClipFinished(s.task, s.msg, s.results.front(), kIgnored); },
       "OpenLoggingClipFinishedMessage",
       [](const Sample& s, auto&) {
         // Only the single action result passed in is sent, wrapped as a one-element list; the
         // sample's other results do not appear. kIgnored reads as "Ignore".
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"Ignore");
         m.actionResultList = {s.results.front()};
         return m;
       }},
      {"OpenRoughCutFinished",
       [](N& n, const Sample& s) { n.NotifyOpenRoughCutFinished(s.task, s.msg, s.results.back(), kFailure); },
       "OpenRoughCutStatusMessage",
       [](const Sample& s, auto&) {
         // kFailure reads as "ERROR". The record holds just the one result taken from the back of
         // the sample's list.
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"ERROR");
         m.actionResultList = {s.results.back()};
         return m;
       }},
      {"AssetItemsClosed", [](N& n, const Sample& s) { n.NotifyAssetItemsClosed(s.task, s.msg, s.items); },
       "AssetItemClosedMessage",
       [](const Sample& s, auto&) {
         // Item lists pass through unchanged and no result text is set, since these operations
         // take no status code.
         AC::ACMessage m = Header(s.task, s.msg);
         m.assetItemList = s.items;
         return m;
       }},
      {"AssetItemsOpened", [](N& n, const Sample& s) { n.NotifyAssetItemsOpened(s.task, s.msg, s.items); },
       "AssetItemOpenedMessage",
       [](const Sample& s, auto&) {
         AC::ACMessage m = Header(s.task, s.msg);
         m.assetItemList = s.items;
         return m;
       }},
      {"CreateRoughCutFinished",
       [](N& n, const Sample& s) { n.NotifyCreateRoughCutFinished(s.task, s.msg, 0, u"no error", u"<rc/>", s.infos); },
       "CreateRoughCutStatusMessage",
       [](const Sample& s, auto&) {
         // On success the "no error" text is not sent. The record has "OK", the rough cut text as
         // file content and the media infos, and errorInfo is left unset.
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"OK");
         m.fileContent = u"<rc/>";
         m.assetMediaInfoList = s.infos;
         return m;
       }},
      {"CreateRoughCutFinishedFailed",
       [](N& n, const Sample& s) {
         n.NotifyCreateRoughCutFinished(s.task, s.msg, -5, u"disk full", u"<rc/>", s.infos);
       },
       "CreateRoughCutStatusMessage",
       [](const Sample& s, auto&) {
         // On failure the opposite holds: errorInfo carries the error text, while the file content
         // and media infos given to the call are dropped.
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"ERROR");
         m.errorInfo = u"disk full";
         return m;
       }},
      {"SaveAssets", [](N& n, const Sample& s) { n.NotifySaveAssets(s.task, s.msg, s.infos); }, "SaveAssetMessage",
       [](const Sample& s, auto&) {
         AC::ACMessage m = Header(s.task, s.msg);
         m.assetMediaInfoList = s.infos;
         return m;
       }},
      {"SaveAsset", [](N& n, const Sample& s) { n.NotifySaveAsset(s.task, s.msg, s.items.back(), s.infos.back()); },
       "SaveAssetMessage",
       [](const Sample& s, auto&) {
         // The single-asset form posts the same class as the list form, with its item and its
         // media info each wrapped in a one-element list.
         AC::ACMessage m = Header(s.task, s.msg);
         m.assetMediaInfoList = {s.infos.back()};
         m.assetItemList = {s.items.back()};
         return m;
       }},
      {"TriggerSaveAssetsFinished",
       [](N& n, const Sample& s) { n.NotifyTriggerSaveAssetsFinished(s.task, s.msg, 0, s.infos); },
       "TriggerSaveAssetsFinishedMessage",
       [](const Sample& s, auto&) {
         // Success keeps the media infos. The failed case that follows posts only the header and
         // "ERROR".
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"OK");
         m.assetMediaInfoList = s.infos;
         return m;
       }},
      {"TriggerSaveAssetsFinishedFailed",
       [](N& n, const Sample& s) { n.NotifyTriggerSaveAssetsFinished(s.task, s.msg, -5, s.infos); },
       "TriggerSaveAssetsFinishedMessage",
       [](const Sample& s, auto&) { return WithResult(Header(s.task, s.msg), u"ERROR"); }},
      {"TriggerSaveAssetFinished",
       [](N& n, const Sample& s) {
         // The single-asset form also posts the plural TriggerSaveAssetsFinishedMessage class, and
         // on success wraps its item and media info as one-element lists.
         n.NotifyTriggerSaveAssetFinished(s.task, s.msg, 0, s.items.front(), s.infos.front());
       },
       "TriggerSaveAssetsFinishedMessage",
       [](const Sample& s, auto&) {
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"OK");
         m.assetMediaInfoList = {s.infos.front()};
         m.assetItemList = {s.items.front()};
         return m;
       }},
      {"TriggerSaveAssetFinishedFailed",
       [](N& n, const Sample& s) {
         // kCancelled gives "ERROR" here rather than "UserCanceled", and the item and media info
         // are dropped, because this operation only tells success from failure.
         n.NotifyTriggerSaveAssetFinished(s.task, s.msg, kCancelled, s.items.front(), s.infos.front());
       },
       "TriggerSaveAssetsFinishedMessage",
       [](const Sample& s, auto&) { return WithResult(Header(s.task, s.msg), u"ERROR"); }},
      ResultsCase("WriteXMPToDiskFinished", &N::NotifyWriteXMPToDiskFinished, "WriteXMPToDiskFinishedMessage", 0,
                  u"OK"),
      ResultsCase("XMPFileTimeChanged", &N::NotifyXMPFileTimeChanged, "XMPFileTimeChangedMessage", kFailure, u"ERROR"),
      ResultsCase("WriteRoughCutToDiskFinished", &N::NotifyWriteRoughCutToDiskFinished,
                  "WriteRoughCutToDiskFinishedMessage", kIgnored, u"Ignore"),
      ResultsCase("AppendClipsFinished", &N::NotifyAppendClipsFinished, "AppendClipsFinishedMessage", kCancelled,
                  u"UserCanceled"),
      ResultsCase("SendToSplicerFinished", &N::NotifySendToSplicerFinished, "SendToSplicerFinishedMessage", 0, u"OK"),
      ResultsCase("DeleteAssetsFinished", &N::NotifyDeleteAssetsFinished, "DeleteAssetsFinishedMessage", -5, u""),
      {"CloseAssetsFinished",
       [](N& n, const Sample& s) { n.NotifyCloseAssetsFinished(s.task, s.msg, kCancelled, u"user said no"); },
       "CloseAssetsFinishedMessage",
       [](const Sample& s, auto&) {
         // This operation maps the cancelled code to "UserCanceled" and passes its message text
         // through as errorInfo.
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"UserCanceled");
         m.errorInfo = u"user said no";
         return m;
       }},
      {"AssetDirtyStateChangedDirty",
       [](N& n, const Sample& s) { n.NotifyAssetDirtyStateChanged(s.task, s.msg, s.items.back(), true); },
       "AssetDirtyStateChangedNotificationMessage",
       [](const Sample& s, auto&) {
         // The boolean becomes the result text: true gives "Dirty" and false gives "Undirty". The
         // item goes in a one-element list.
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"Dirty");
         m.assetItemList = {s.items.back()};
         return m;
       }},
      {"AssetDirtyStateChangedUndirty",
       [](N& n, const Sample& s) { n.NotifyAssetDirtyStateChanged(s.task, s.msg, s.items.back(), false); },
       "AssetDirtyStateChangedNotificationMessage",
       [](const Sample& s, auto&) {
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"Undirty");
         m.assetItemList = {s.items.back()};
         return m;
       }},
      {"AppExit", [](N& n, const Sample& s) { n.NotifyAppExit(s.task, s.msg); }, "AppExitNotificationMessage",
       [](const Sample& s, auto&) { return Header(s.task, s.msg); }},
      {"LibraryUnload", [](N& n, const Sample& s) { n.NotifyLibraryUnload(s.task, s.msg); },
       "LibraryUnloadNotificationMessage", [](const Sample& s, auto&) { return Header(s.task, s.msg); }},
      ResultsCase("ExportFinished", &N::NotifyExportFinished, "ExportFinishedMessage", 0, u"OK"),
      {"ReadRoughCutFromDiskFinishedFailed",
       [](N& n, const Sample& s) {
         // A one-entry clip list is passed in but never reaches the record, because this call
         // fails.
         DK::RoughCutClipList clips;
         clips.clips.push_back({u"AAAAAAAA-1111-4111-8111-111111111111", u"clips/a.mxf", u"A", 0,
                                kilnmedia::TickTime::TicksToTime(0), kilnmedia::TickTime::TicksToTime(1)});
         // A non-zero result, here 1, fails. Only the header, "ERROR" and the task item are
         // posted, under the same ImportXMPFinishedMessage class that the XMP read uses.
         n.NotifyReadRoughCutFromDiskFinished(s.task, s.msg, 1, u"cuts/missing.rcut", s.asset, clips, s.taskItem);
       },
       "ImportXMPFinishedMessage",
       [](const Sample& s, auto&) {
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"ERROR");
         m.taskItemID = s.taskItem;
         return m;
       }},
      {"ReadRoughCutFromDiskFinishedNegative",
       [](N& n, const Sample& s) {
         // A negative result with an empty clip list gives the same failure record as result 1.
         n.NotifyReadRoughCutFromDiskFinished(s.task, s.msg, kFailure, u"cuts/missing.rcut", s.asset, {}, s.taskItem);
       },
       "ImportXMPFinishedMessage",
       [](const Sample& s, auto&) {
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"ERROR");
         m.taskItemID = s.taskItem;
         return m;
       }},
      {"AssetMediaInfoState",
       [](N& n, const Sample& s) { n.NotifyAssetMediaInfoState(s.task, s.msg, s.infos.back(), kIgnored); },
       "AssetMediaInfoStateMessage",
       [](const Sample& s, auto&) {
         // kIgnored reads as "Ignore", and only the one media info passed in is sent.
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"Ignore");
         m.assetMediaInfoList = {s.infos.back()};
         return m;
       }},
      {"CreateRoughCut", [](N& n, const Sample& s) { n.NotifyCreateRoughCut(s.task, s.msg); },
       "CreateRoughCutNotificationMessage", [](const Sample& s, auto&) { return Header(s.task, s.msg); }},
      {"AppendToRoughCut", [](N& n, const Sample& s) { n.NotifyAppendToRoughCut(s.task, s.msg); },
       "AppendToRoughCutNotificationMessage", [](const Sample& s, auto&) { return Header(s.task, s.msg); }},
      Silent("SelectAssetsFinished",
             [](N& n, const Sample& s) { n.NotifySelectAssetsFinished(s.task, s.msg, 0, s.results); }),
      ResultsCase("RegisterMonitorXMPFinished", &N::NotifyRegisterMonitorXMPFinished, "RegisterMonitorXMPStatusMessage",
                  0, u"OK"),
      ResultsCase("UnregisterMonitorXMPFinished", &N::NotifyUnregisterMonitorXMPFinished,
                  "UnregisterMonitorXMPStatusMessage", kFailure, u"ERROR"),
      ResultsCase("RefreshXMPFinished", &N::NotifyRefreshXMPFinished, "RefreshXMPFinishedMessage", 0, u"OK"),
      {"XMPChanged", [](N& n, const Sample& s) { n.NotifyXMPChanged(s.task, s.msg, s.infos); },
       "XMPChangedNotification",
       [](const Sample& s, auto&) {
         // This class name lacks the "Message" suffix the others carry. The media infos pass
         // through unchanged and no result text is set.
         AC::ACMessage m = Header(s.task, s.msg);
         m.assetMediaInfoList = s.infos;
         return m;
       }},
      Silent("ReSyncAssetFinished",
             [](N& n, const Sample& s) { n.NotifyReSyncAssetFinished(s.task, s.msg, 0, s.results); }),
      {"UpdateXMPWithCustomDataFinished",
       [](N& n, const Sample& s) { n.NotifyUpdateXMPWithCustomDataFinished(s.task, s.msg, kCancelled, s.infos); },
       "UpdateXMPWithCustomDataFinishedMessage",
       [](const Sample& s, auto&) {
         // The cancelled code becomes "UserCanceled", while the media infos are still sent.
         AC::ACMessage m = WithResult(Header(s.task, s.msg), u"UserCanceled");
         m.assetMediaInfoList = s.infos;
         return m;
       }},
  };
}

// Plain fixture for the single tests below; the parameterized suite uses NotifyTest.
class NotifierTest : public mctest::ConnectorTest {};

class NotifyTest : public mctest::ConnectorTest, public testing::WithParamInterface<NotifyCase> {};

// Each case calls its operation once, then checks either that nothing happened or that exactly one
// message reached the plug-in's station.
TEST_P(NotifyTest, PostsTheMessageWithTheFieldsItFills) {
  const NotifyCase& c = GetParam();
  // Taken before the call, so fresh lists the GUIDs the call will generate; the expected builder
  // uses them for newly made message ids.
  const std::vector<Guid> fresh = fakes::FreshGuids(2);
  c.call(Notifier(), mSample);

  if (c.expectedClass.empty()) {
    // gtest evaluates the streamed text only when the expectation fails, so front() is read only
    // when something was actually posted.
    EXPECT_TRUE(mPosted.empty()) << "posted " << mPosted.front().className;
    EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 0u);
    return;
  }
  // ASSERT stops the test before mPosted[0] is read from an empty list or checked against a list
  // of two.
  ASSERT_EQ(mPosted.size(), 1u);
  EXPECT_EQ(mPosted[0].station, mctest::kStation);
  EXPECT_EQ(mPosted[0].className, c.expectedClass);
  // Records are compared as JSON dumped with indent 1, so a mismatch prints one field per line and
  // shows exactly which field differs.
  EXPECT_EQ(mctest::RecordJson(mPosted[0].record).dump(1), mctest::RecordJson(c.expected(mSample, fresh)).dump(1));

  // The module gets it later, on delivery; the connector does not take its own
  // notification for a request.
  EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 1u);
  // DeliverPostedMessages returns how many messages it delivered; exactly the one post goes out,
  // and no dispatcher call follows it.
  EXPECT_EQ(Relay::StationUtils::DeliverPostedMessages(), 1u);
  EXPECT_TRUE(mCalls.empty());
}

// gtest names each instance after its label, so every label must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, NotifyTest, testing::ValuesIn(NotifyCases()),
                         [](const testing::TestParamInfo<NotifyCase>& info) { return info.param.label; });

// A station message added to the plug-in's description fails here until this family's
// class list names it, in its place, and a case above expects it to be posted.
TEST(StationMessages, EachHasItsClassRowAndEachNotificationItsCase) {
  // Station classes are split by their request flag while keeping their order. Each resulting list
  // must therefore match the protocol's array element for element and in the same order.
  std::vector<std::string_view> notifications, requests;
  for (const mctest::StationClass& c : mctest::AllClasses()) (c.request ? requests : notifications).push_back(c.name);
  EXPECT_EQ(notifications, std::vector<std::string_view>(std::begin(AC::protocol::kStationNotifications),
                                                         std::end(AC::protocol::kStationNotifications)));
  EXPECT_EQ(requests, std::vector<std::string_view>(std::begin(AC::protocol::kStationRequests),
                                                    std::end(AC::protocol::kStationRequests)));

  // Silent cases add the empty string to this set. It matches no class name, so it cannot hide a
  // missing case.
  std::set<std::string> expected;
  for (const NotifyCase& c : NotifyCases()) expected.insert(c.expectedClass);
  for (std::string_view name : AC::protocol::kStationNotifications) {
    // A set holds each name at most once, so a count of 1 means at least one case expects the
    // class, however many do.
    EXPECT_EQ(expected.count(std::string(name)), 1u) << name << " has no case that expects it posted";
  }
}

// Two identical calls must post two messages with different ids, so the id is generated per call
// rather than reused.
TEST_F(NotifierTest, ImportItemsReadyTakesAFreshMessageIdEachTime) {
  Notifier().NotifyImportItemsReady(mSample.task, mSample.taskItem, mSample.ingest, mSample.custom);
  Notifier().NotifyImportItemsReady(mSample.task, mSample.taskItem, mSample.ingest, mSample.custom);
  ASSERT_EQ(mPosted.size(), 2u);
  for (const mctest::Posted& posted : mPosted) {
    EXPECT_EQ(posted.record.taskID, mSample.task);
    // The msgID must be neither null nor the task id, which is what a header copied straight from
    // the arguments would give.
    EXPECT_FALSE(posted.record.msgID.IsNull());
    EXPECT_NE(posted.record.msgID, mSample.task);
  }
  EXPECT_NE(mPosted[0].record.msgID, mPosted[1].record.msgID);
}

// The status code's text, for an operation that maps every code (not just success
// and failure).
TEST_F(NotifierTest, WriteXMPToDiskFinishedMapsEveryStatusCode) {
  // Codes beyond the four named ones, negative or positive, read as empty text for this operation.
  // The thumbnail operation differs: there 3 still gives "OK".
  const std::vector<std::pair<Status, kiln::UTF16String>> codes = {
      {0, u"OK"}, {kFailure, u"ERROR"}, {kIgnored, u"Ignore"}, {kCancelled, u"UserCanceled"}, {-5, u""}, {7, u""},
  };
  for (const auto& [code, text] : codes) {
    // Cleared each round so that mPosted[0] is the message posted for this code.
    mPosted.clear();
    Notifier().NotifyWriteXMPToDiskFinished(mSample.task, mSample.msg, code, mSample.results);
    ASSERT_EQ(mPosted.size(), 1u);
    EXPECT_EQ(mPosted[0].record.result, text) << "status code " << code;
  }
}

// --- ReadXMPFromDiskFinished with a result that is not negative -----------------

std::string Narrow(const XMLCh* text) { return kiln::utility::UTF16to8(reinterpret_cast<const char16_t*>(text)); }

// Non-negative codes, 0 and 4 here, succeed and post a master clip media info. Its custom metadata
// is a timing document built from the timing argument.
TEST_F(NotifierTest, ReadXMPFromDiskFinishedPostsAMasterClipWithItsTimingDocument) {
  DK::MediaTimingInfo timing;
  timing.frameRate = kilnmedia::FrameRate::Create(10160640000);
  timing.dropFrame = true;
  timing.duration = kilnmedia::TickTime::TicksToTime(1234567890123);
  // A negative media start checks that the sign survives into the attribute text.
  timing.mediaStart = kilnmedia::TickTime::TicksToTime(-254016000000);
  const DK::XMPPacket xmp(new std::string("<x:xmpmeta>\xC3\xA9t\xC3\xA9</x:xmpmeta>"));

  // SCOPED_TRACE adds the code to any failure message raised inside this iteration.
  for (const Status code : {0, 4}) {
    SCOPED_TRACE(code);
    mPosted.clear();
    // The path contains non-ASCII characters; the expected media info uses its last path component
    // as the name.
    Notifier().NotifyReadXMPFromDiskFinished(mSample.task, mSample.msg, code, u"clips/\u00e9t\u00e9.mxf", mSample.asset,
                                             timing, xmp, u"2001-01-01T00:00:00Z", u"2002-02-02T00:00:00Z",
                                             mSample.taskItem);
    ASSERT_EQ(mPosted.size(), 1u);
    EXPECT_EQ(mPosted[0].className, "ImportXMPFinishedMessage");
    const AC::ACMessage& record = mPosted[0].record;
    ASSERT_EQ(record.assetMediaInfoList.size(), 1u);
    const auto& info = record.assetMediaInfoList.front();

    // Everything but the timing document, against a master clip built from the call.
    AC::ACMessage expected = Header(mSample.task, mSample.msg);
    expected.result = u"OK";
    expected.taskItemID = mSample.taskItem;
    // The custom metadata is taken from the posted info itself. This comparison therefore covers
    // everything but the timing document, which is checked separately below.
    expected.assetMediaInfoList = {DK::AssetMediaInfo::CreateMasterClipMediaInfo(
        mSample.asset, u"clips/\u00e9t\u00e9.mxf", u"\u00e9t\u00e9.mxf", xmp, info->GetCustomMetadata(),
        u"2001-01-01T00:00:00Z", u"2002-02-02T00:00:00Z")};
    EXPECT_EQ(mctest::RecordJson(record).dump(1), mctest::RecordJson(expected).dump(1));
    EXPECT_EQ(info->GetAssetMediaType(), DK::kAssetMediaType_MasterClip);

    // Parses the custom metadata text as XML; Ok() guards the Root() calls that follow.
    const fakes::ParsedDocument document(info->GetCustomMetadata());
    ASSERT_TRUE(document.Ok()) << kiln::utility::UTF16to8(info->GetCustomMetadata());
    EXPECT_EQ(Narrow(document.Root()->getTagName()), "CustomMetadataContent");
    // Each timing value is written as the decimal text of its ticks, and the drop-frame flag as
    // "true".
    const std::map<std::string, std::string> expectedAttributes = {
        {"Duration", "1234567890123"},
        {"DropFrame", "true"},
        {"VideoFrameRate", "10160640000"},
        {"MediaStart", "-254016000000"},
    };
    // All attributes are collected into a map and whole maps are compared, so an extra or missing
    // attribute fails too, not just a wrong value.
    std::map<std::string, std::string> attributes;
    const xercesc::DOMNamedNodeMap* map = document.Root()->getAttributes();
    for (XMLSize_t i = 0; i < map->getLength(); ++i) {
      attributes[Narrow(map->item(i)->getNodeName())] = Narrow(map->item(i)->getNodeValue());
    }
    EXPECT_EQ(attributes, expectedAttributes);
    // The timing sits only in attributes, so the root must have no child nodes.
    EXPECT_FALSE(document.Root()->hasChildNodes());
  }
}

// A default timing with dropFrame false, a null XMP packet and a null task item still posts a
// success record. "false" is written as text, and the default frame rate is written as "1".
TEST_F(NotifierTest, ReadXMPFromDiskFinishedWritesDropFrameFalseAsText) {
  DK::MediaTimingInfo timing;
  timing.dropFrame = false;
  Notifier().NotifyReadXMPFromDiskFinished(mSample.task, mSample.msg, 0, u"a.mxf", mSample.asset, timing,
                                           DK::XMPPacket(), u"", u"", Guid());
  ASSERT_EQ(mPosted.size(), 1u);
  ASSERT_EQ(mPosted[0].record.assetMediaInfoList.size(), 1u);
  const fakes::ParsedDocument document(mPosted[0].record.assetMediaInfoList.front()->GetCustomMetadata());
  ASSERT_TRUE(document.Ok());
  EXPECT_EQ(Narrow(document.Root()->getAttribute(u"DropFrame")), "false");
  EXPECT_EQ(Narrow(document.Root()->getAttribute(u"VideoFrameRate")), "1");
}

// --- ReadRoughCutFromDiskFinished with result 0 ----------------------------------

class RoughCutReadTest : public mctest::ConnectorTest {
 protected:
  // Each test gets its own temporary directory, created after the base fixture's setup.
  void SetUp() override {
    mctest::ConnectorTest::SetUp();
    mDirectory = mctest::MakeTempDirectory("mc-roughcut");
  }
  // remove_all with an error_code reports failure there instead of throwing, so cleanup cannot end
  // the test with an exception. The base teardown runs last.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(mDirectory, ignored);
    mctest::ConnectorTest::TearDown();
  }

  std::filesystem::path mDirectory;
};

// On result 0 the rough cut file is read from disk. The record carries its full text plus one item
// whose sub-items follow the clip list in order.
TEST_F(RoughCutReadTest, PostsTheRoughCutAndItsClipsInRecordOrder) {
  const std::string content = "<roughCut title=\"\xC3\x89vening\"><clip/><clip/></roughCut>\n";
  const std::filesystem::path file = mDirectory / "evening-news.rcut";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the notifier reads it.
  std::ofstream(file, std::ios::binary) << content;
  const kiln::UTF16String path = Relay::MakeString(file.string());
  const Guid roughCut = mSample.asset;
  // The GUIDs the clip ids must parse to. The second clip's id is written differently in the list,
  // but it must give this same value.
  const Guid anchor("AAAAAAAA-1111-4111-8111-111111111111");
  const Guid weather("BBBBBBBB-2222-4222-8222-222222222222");

  DK::RoughCutClipList clips;
  clips.clips.push_back({u"AAAAAAAA-1111-4111-8111-111111111111", u"clips/anchor.mxf", u"Anchor", 1,
                         kilnmedia::TickTime::TicksToTime(0), kilnmedia::TickTime::TicksToTime(2540160000000)});
  // Lower case with braces: the text form the GUID reader also accepts.
  clips.clips.push_back({u"{bbbbbbbb-2222-4222-8222-222222222222}", u"clips/weather.mxf", u"Weather \u2600", 2,
                         kilnmedia::TickTime::TicksToTime(254016000000),
                         kilnmedia::TickTime::TicksToTime(1270080000000)});
  clips.rateTimeBase = u"25";  // the media-collection connector does not pass these on
  clips.rateNtsc = u"TRUE";

  // Two fresh GUIDs, one per clip, which become the media info GUID of each sub-item in clip
  // order.
  const std::vector<Guid> fresh = fakes::FreshGuids(2);
  Notifier().NotifyReadRoughCutFromDiskFinished(mSample.task, mSample.msg, 0, path, roughCut, clips, mSample.taskItem);
  ASSERT_EQ(mPosted.size(), 1u);
  EXPECT_EQ(mPosted[0].className, "ImportXMPFinishedMessage");
  const AC::ACMessage& record = mPosted[0].record;

  AC::ACMessage expected = Header(mSample.task, mSample.msg);
  expected.result = u"OK";
  expected.taskItemID = mSample.taskItem;
  // The rough cut media info holds the whole file text, trailing newline included, as
  // Relay::MakeString converts it. The other four text fields are empty strings.
  expected.assetMediaInfoList = {
      DK::AssetMediaInfo::CreateRoughCutMediaInfo(roughCut, path, Relay::MakeString(content), u"", u"", u"", u"")};
  // The top item has no in point or duration, so both are the invalid time.
  const kilnmedia::TickTime invalid = kilnmedia::kTime_Invalid;
  // Positions: type, path, asset, parent, media info, name, metadata, in, duration,
  // clip item, marker, relative path.
  boost::shared_ptr<DK::AssetItem> item(new DK::AssetItem(DK::kAssetMediaType_RoughCut, path, roughCut, roughCut,
                                                          roughCut, u"evening-news.rcut", u"", invalid, invalid, Guid(),
                                                          Guid(), u""));
  // Each sub-item is a rough-cut sub clip whose asset and clip item are the clip's GUID and whose
  // parent is the rough cut. Its in point and duration are copied from its clip.
  item->SetSubAssetItemList(
      {boost::shared_ptr<DK::AssetItem>(new DK::AssetItem(DK::kAssetMediaType_RCSubClip, u"clips/anchor.mxf", anchor,
                                                          roughCut, fresh[0], u"Anchor", u"", clips.clips[0].inPoint,
                                                          clips.clips[0].duration, anchor, Guid(), u"")),
       boost::shared_ptr<DK::AssetItem>(new DK::AssetItem(
           DK::kAssetMediaType_RCSubClip, u"clips/weather.mxf", weather, roughCut, fresh[1], u"Weather \u2600", u"",
           clips.clips[1].inPoint, clips.clips[1].duration, weather, Guid(), u""))});
  expected.assetItemList = {item};
  EXPECT_EQ(mctest::RecordJson(record).dump(1), mctest::RecordJson(expected).dump(1));
  // Distinct fresh GUIDs show the sub-items did not share one generated id.
  EXPECT_NE(fresh[0], fresh[1]);
}

// An empty clip list and a null task item still give a success record, with the file text and a
// single item that has no sub-items.
TEST_F(RoughCutReadTest, WithoutClipsPostsARoughCutWithNoSubItems) {
  const std::filesystem::path file = mDirectory / "empty.rcut";
  std::ofstream(file, std::ios::binary) << "<roughCut/>";
  Notifier().NotifyReadRoughCutFromDiskFinished(mSample.task, mSample.msg, 0, Relay::MakeString(file.string()),
                                                mSample.asset, DK::RoughCutClipList(), Guid());
  ASSERT_EQ(mPosted.size(), 1u);
  const AC::ACMessage& record = mPosted[0].record;
  EXPECT_EQ(record.result, u"OK");
  ASSERT_EQ(record.assetMediaInfoList.size(), 1u);
  EXPECT_EQ(record.assetMediaInfoList.front()->GetFileContent(), u"<roughCut/>");
  ASSERT_EQ(record.assetItemList.size(), 1u);
  EXPECT_TRUE(record.assetItemList.front()->GetSubAssetItemList().empty());
}

// A station that is gone (a post to it throws) must not reach the host through the
// notifier: every operation returns, and each message it could not post is in the
// host's log.
TEST_F(NotifierTest, NoNotifierCallThrowsWhenItsStationIsGone) {
  // Disposing the station makes every later post to it throw.
  Relay::StationRegistry::DisposeStation(mctest::Station());
  std::size_t posting = 0;
  // Each operation is checked on its own by comparing the log size before and after it.
  for (const auto& [name, call] : fakes::EveryNotifierOperation()) {
    const std::size_t before = Relay::Log::EntriesForTesting().size();
    EXPECT_NO_THROW(call(Notifier())) << name;
    const auto entries = Relay::Log::EntriesForTesting();
    if (entries.size() == before) continue;  // an operation that posts nothing
    ++posting;
    // Each failed post adds exactly one log entry, from the connector, quoting the station error.
    ASSERT_EQ(entries.size(), before + 1) << name;
    EXPECT_EQ(entries.back().source, "MediaCollectionConnector");
    EXPECT_NE(entries.back().text.find("not posted: Relay: no station named"), std::string::npos)
        << entries.back().text;
  }
  // Nothing reached the station, since it is gone.
  EXPECT_TRUE(mPosted.empty());
  // At least one operation must have tried to post; otherwise the loop would pass without testing
  // anything.
  EXPECT_GT(posting, 0u);
}

}  // namespace
