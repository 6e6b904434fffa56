// The request path: each request class posted to the plug-in's station reaches the
// dispatcher as the operation it names, with the request's fields as arguments, or
// reaches nothing; the four classes that register media infos register them as the
// request's flags ask; exceptions from the dispatcher leave the delivery.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Common/IAssetConnectorPrivate.h"
#include "MediaCollectionTestSupport.h"
#include "Relay/Allocator.h"
#include "Relay/Component.h"
#include "Relay/Exception.h"
#include "Relay/StringUtils.h"
#include "fakes/FreshGuids.h"

namespace {

using AC::tools::ToJson;
using mctest::Guid;
using mctest::Header;
using mctest::Json;
using mctest::Sample;

// The status the dispatcher receives for an exit or unload response that is not an approval. It is
// built from an unsigned literal with the top bit set.
constexpr std::int32_t kFailure = static_cast<std::int32_t>(0x80000000u);

// One dispatcher call: the operation and its arguments by name, in parameter order.
struct Call {
  std::string operation;
  Json arguments;

  // Equality lets EXPECT_EQ compare whole vectors of calls; the arguments compare as JSON values.
  bool operator==(const Call& other) const { return operation == other.operation && arguments == other.arguments; }
};

// Prints the operation followed by its arguments as compact JSON when a comparison fails.
void PrintTo(const Call& call, std::ostream* out) { *out << call.operation << call.arguments.dump(); }

// Turns each observed argument into JSON by visiting its variant with ToJson, keyed by the
// argument's name; a repeated name keeps the last value.
Call FromObserved(const SHD::DispatcherCall& observed) {
  Json arguments = Json::object();
  for (const SHD::Argument& argument : observed.arguments) {
    arguments[argument.name] = std::visit([](const auto& value) { return ToJson(value); }, argument.value);
  }
  return {observed.operation, arguments};
}

// The two header ids that most request operations take first.
Json Ids(const Sample& s) { return Json{{"taskID", ToJson(s.task)}, {"msgID", ToJson(s.msg)}}; }

// taskID and msgID, then the given arguments.
Call WithIds(const std::string& operation, const Sample& s, const Json& more) {
  Json arguments = Ids(s);
  // Later names overwrite earlier ones when merged into the ids object.
  for (const auto& [name, value] : more.items()) arguments[name] = value;
  return {operation, arguments};
}

// One request class to post, and the dispatcher calls it must produce.
struct RequestCase {
  std::string label;
  std::string className;
  // Applied to a record that holds the header and the sample's media infos.
  std::function<void(AC::ACMessage&, const Sample&)> fill;
  // The calls expected in order, built from the sample and the GUIDs generated during delivery.
  std::function<std::vector<Call>(const Sample&, const std::vector<Guid>& fresh)> calls;
  // True when the request's media infos must be registered, in list order, before any dispatcher
  // call.
  bool registers = false;
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.label; }

using Calls = std::vector<Call>;
// The builder for requests that must reach no dispatcher operation at all.
const auto kNoCall = [](const Sample&, const std::vector<Guid>&) { return Calls{}; };

std::vector<RequestCase> RequestCases() {
  return {
      {"ImportXMP", "ImportXMPMessage",
       [](AC::ACMessage& m, const Sample& s) {
         // Only the first file becomes the path argument. The media info GUID is one generated
         // during delivery, fresh[0].
         m.fileList = s.files;
         m.taskItemID = s.taskItem;
       },
       [](const Sample& s, const std::vector<Guid>& fresh) {
         return Calls{WithIds("ImportXMP", s,
                              {{"path", ToJson(s.files.front())},
                               {"mediaInfoGUID", ToJson(fresh[0])},
                               {"taskItemID", ToJson(s.taskItem)}})};
       }},
      {"ImportXMPWithoutFiles", "ImportXMPMessage",
       [](AC::ACMessage& m, const Sample& s) { m.taskItemID = s.taskItem; }, kNoCall},
      {"FinishImportFile", "FinishImportFileMessage",
       [](AC::ACMessage& m, const Sample& s) {
         m.actionResultList = s.results;
         m.taskItemID = s.taskItem;
       },
       [](const Sample& s, auto&) {
         // Only the first action result is used: its path, code and message become the path,
         // status and errorMessage arguments.
         const DK::ActionResult& first = *s.results.front();
         return Calls{WithIds("FinishImportFile", s,
                              {{"path", ToJson(first.path)},
                               {"taskItemID", ToJson(s.taskItem)},
                               {"status", ToJson(first.resultCode)},
                               {"errorMessage", ToJson(first.errorMessage)}})};
       }},
      {"FinishImportFileWithoutResults", "FinishImportFileMessage",
       [](AC::ACMessage& m, const Sample& s) { m.taskItemID = s.taskItem; }, kNoCall},
      {"RequestThumbnail", "RequestThumbnailMessage",
       [](AC::ACMessage& m, const Sample& s) {
         // The start time of 99 ticks arrives as 99, while the thumbnail path in the request is
         // not passed on.
         m.thumbnailRequest = {s.asset, u"clips/a.mxf", u"thumbs/a.jpg", kilnmedia::TickTime::TicksToTime(99)};
         m.taskItemID = s.taskItem;
       },
       [](const Sample& s, auto&) {
         return Calls{WithIds("RequestThumbnail", s,
                              {{"clipPath", "clips/a.mxf"},
                               {"startTime", 99},
                               {"assetGUID", ToJson(s.asset)},
                               {"taskItemID", ToJson(s.taskItem)}})};
       }},
      {"CreateRoughCutLocal", "CreateRoughCutMessage",
       [](AC::ACMessage& m, const Sample&) {
         // A flag of 1 becomes useLocalRoughCutFile true.
         m.filePath = u"cuts/new.rcut";
         m.roughCutUseLocalFile = 1;
       },
       [](const Sample& s, auto&) {
         return Calls{WithIds("CreateRoughCut", s, {{"filePath", "cuts/new.rcut"}, {"useLocalRoughCutFile", true}})};
       }},
      {"CreateRoughCutNotSet", "CreateRoughCutMessage",
       [](AC::ACMessage& m, const Sample&) {
         m.filePath = u"cuts/new.rcut";
         m.mediaUseLocalFile = 1;  // the other flag does not count
       },
       [](const Sample& s, auto&) {
         return Calls{WithIds("CreateRoughCut", s, {{"filePath", "cuts/new.rcut"}, {"useLocalRoughCutFile", false}})};
       }},
      {"CreateRoughCutFalse", "CreateRoughCutMessage",
       [](AC::ACMessage& m, const Sample&) { m.roughCutUseLocalFile = 0; },
       [](const Sample& s, auto&) {
         // With no file path set, the argument is an empty string, and a flag of 0 gives false.
         return Calls{WithIds("CreateRoughCut", s, {{"filePath", ""}, {"useLocalRoughCutFile", false}})};
       }},
      {"SelectAssets", "SelectAssetsMessage", [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; },
       [](const Sample& s, auto&) {
         // SelectAssets and the open-clip, append-clips and open-rough-cut cases set registers, so
         // their media infos are registered before the call.
         return Calls{WithIds("SelectAssets", s, {{"items", ToJson(s.items)}})};
       },
       true},
      {"OpenClipOneItem", "OpenClipMessage",
       [](AC::ACMessage& m, const Sample& s) { m.assetItemList = {s.items.back()}; },
       [](const Sample& s, auto&) {
         // An open-clip request with exactly one item becomes OpenLoggingClip. With two items or
         // none, no operation is called, yet the media infos are still registered.
         return Calls{WithIds("OpenLoggingClip", s, {{"item", ToJson(s.items.back())}})};
       },
       true},
      {"OpenClipTwoItems", "OpenClipMessage", [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; },
       kNoCall, true},
      {"OpenClipNoItem", "OpenClipMessage", [](AC::ACMessage&, const Sample&) {}, kNoCall, true},
      {"AppendClips", "AppendClipsMessage", [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; },
       [](const Sample& s, auto&) {
         return Calls{WithIds("AppendClips", s, {{"items", ToJson(s.items)}})};
       },
       true},
      {"AppendClipsWithoutItems", "AppendClipsMessage", [](AC::ACMessage&, const Sample&) {}, kNoCall, true},
      {"SendToSplicer", "SendToSplicerMessage", [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; },
       [](const Sample& s, auto&) {
         // The media infos come from the record, which the test driver fills with the sample's
         // infos before fill runs.
         return Calls{WithIds("SendToSplicer", s, {{"items", ToJson(s.items)}, {"mediaInfos", ToJson(s.infos)}})};
       }},
      {"WriteXMPToDisk", "WriteXMPToDiskMessage", [](AC::ACMessage&, const Sample&) {},
       [](const Sample& s, auto&) {
         // Only the first media info of the record is passed.
         return Calls{WithIds("WriteXMPToDisk", s, {{"mediaInfo", ToJson(s.infos.front())}})};
       }},
      {"WriteXMPToDiskWithoutMediaInfo", "WriteXMPToDiskMessage",
       [](AC::ACMessage& m, const Sample& s) {
         // Clearing the media infos leaves nothing to write, so no operation is called even though
         // items are present.
         m.assetMediaInfoList.clear();
         m.assetItemList = s.items;
       },
       kNoCall},
      {"WriteRoughCutToDisk", "WriteRoughCutToDiskMessage",
       [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; },
       [](const Sample& s, auto&) {
         // The first media info and all the items are passed.
         return Calls{
             WithIds("WriteRoughCutToDisk", s, {{"mediaInfo", ToJson(s.infos.front())}, {"items", ToJson(s.items)}})};
       }},
      {"WriteRoughCutToDiskWithoutMediaInfo", "WriteRoughCutToDiskMessage",
       [](AC::ACMessage& m, const Sample& s) {
         m.assetMediaInfoList.clear();
         m.assetItemList = s.items;
       },
       kNoCall},
      // The last argument is always false, whatever mediaUseLocalFile says.
      {"DeleteAssetsOnDisk", "DeleteAssetsMessage",
       [](AC::ACMessage& m, const Sample& s) {
         // deleteOnDisk 1 becomes true. mediaUseLocalFile is set only to show that it has no
         // effect.
         m.assetItemList = s.items;
         m.deleteOnDisk = 1;
         m.mediaUseLocalFile = 1;
       },
       [](const Sample& s, auto&) {
         return Calls{WithIds("DeleteAssets", s,
                              {{"items", ToJson(s.items)}, {"deleteOnDisk", true}, {"useLocalMediaFile", false}})};
       }},
      {"DeleteAssetsNotSet", "DeleteAssetsMessage",
       [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; },
       [](const Sample& s, auto&) {
         return Calls{WithIds("DeleteAssets", s,
                              {{"items", ToJson(s.items)}, {"deleteOnDisk", false}, {"useLocalMediaFile", false}})};
       }},
      {"DeleteAssetsFalse", "DeleteAssetsMessage", [](AC::ACMessage& m, const Sample&) { m.deleteOnDisk = 0; },
       [](const Sample& s, auto&) {
         // With no items the call still happens, with an empty item array, and a deleteOnDisk of 0
         // becomes false.
         return Calls{WithIds("DeleteAssets", s,
                              {{"items", Json::array()}, {"deleteOnDisk", false}, {"useLocalMediaFile", false}})};
       }},
      {"OpenRoughCutOneItem", "OpenRoughCutMessage",
       [](AC::ACMessage& m, const Sample& s) { m.assetItemList = {s.items.front()}; },
       [](const Sample& s, auto&) {
         // Like open-clip, one item calls OpenRoughCut while two items call nothing; both
         // register.
         return Calls{WithIds("OpenRoughCut", s, {{"item", ToJson(s.items.front())}})};
       },
       true},
      {"OpenRoughCutTwoItems", "OpenRoughCutMessage",
       [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; }, kNoCall, true},
      {"AppExitAllowed", "AppExitResponseMessage", [](AC::ACMessage& m, const Sample&) { m.allowExit = 1; },
       [](const Sample&, auto&) {
         // ExitApp takes no header ids, and allowExit 1 gives status 0.
         return Calls{{"ExitApp", Json{{"status", 0}}}};
       }},
      {"AppExitNotSet", "AppExitResponseMessage", [](AC::ACMessage& m, const Sample&) { m.allowExit = -1; },
       [](const Sample&, auto&) {
         // Any allowExit other than 1 gives kFailure: -1 for not set here, and 0 and 2 in the next
         // two cases.
         return Calls{{"ExitApp", Json{{"status", kFailure}}}};
       }},
      {"AppExitRefused", "AppExitResponseMessage", [](AC::ACMessage& m, const Sample&) { m.allowExit = 0; },
       [](const Sample&, auto&) {
         return Calls{{"ExitApp", Json{{"status", kFailure}}}};
       }},
      {"AppExitOtherValue", "AppExitResponseMessage", [](AC::ACMessage& m, const Sample&) { m.allowExit = 2; },
       [](const Sample&, auto&) {
         return Calls{{"ExitApp", Json{{"status", kFailure}}}};
       }},
      {"LibraryUnloadOK", "LibraryUnloadResponseMessage", [](AC::ACMessage& m, const Sample&) { m.result = u"OK"; },
       [](const Sample&, auto&) {
         // Only the exact text "OK" gives status 0; the lower-case and missing-result cases get
         // kFailure.
         return Calls{{"LibraryUnloadResponse", Json{{"status", 0}}}};
       }},
      {"LibraryUnloadLowerCase", "LibraryUnloadResponseMessage",
       [](AC::ACMessage& m, const Sample&) { m.result = u"ok"; },
       [](const Sample&, auto&) {
         return Calls{{"LibraryUnloadResponse", Json{{"status", kFailure}}}};
       }},
      {"LibraryUnloadNoResult", "LibraryUnloadResponseMessage", [](AC::ACMessage&, const Sample&) {},
       [](const Sample&, auto&) {
         return Calls{{"LibraryUnloadResponse", Json{{"status", kFailure}}}};
       }},
      {"TriggerSaveAssets", "TriggerSaveAssetsMessage",
       [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; },
       [](const Sample& s, auto&) {
         return Calls{WithIds("TriggerSaveAssets", s, {{"items", ToJson(s.items)}})};
       }},
      {"CloseAssets", "CloseAssetsMessage", [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; },
       [](const Sample& s, auto&) {
         return Calls{WithIds("CloseAssets", s, {{"items", ToJson(s.items)}})};
       }},
      {"ExportAssets", "ExportAssetsMessage", [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; },
       [](const Sample& s, auto&) {
         return Calls{WithIds("ExportAssets", s, {{"items", ToJson(s.items)}, {"mediaInfos", ToJson(s.infos)}})};
       }},
      {"UpdateXMPWithCustomDataLocal", "UpdateXMPWithCustomDataMessage",
       [](AC::ACMessage& m, const Sample& s) {
         // mediaUseLocalFile 1 becomes useLocalMediaFile true; the media infos come from the
         // record.
         m.customMetadata = s.custom;
         m.mediaUseLocalFile = 1;
       },
       [](const Sample& s, auto&) {
         return Calls{WithIds(
             "UpdateXMPWithCustomData", s,
             {{"mediaInfos", ToJson(s.infos)}, {"customMetadata", ToJson(s.custom)}, {"useLocalMediaFile", true}})};
       }},
      {"UpdateXMPWithCustomDataNotSet", "UpdateXMPWithCustomDataMessage",
       [](AC::ACMessage& m, const Sample& s) {
         m.customMetadata = s.custom;
         m.roughCutUseLocalFile = 1;  // the other flag does not count
       },
       [](const Sample& s, auto&) {
         return Calls{WithIds(
             "UpdateXMPWithCustomData", s,
             {{"mediaInfos", ToJson(s.infos)}, {"customMetadata", ToJson(s.custom)}, {"useLocalMediaFile", false}})};
       }},
      {"SaveAssetStatus", "SaveAssetStatusMessage",
       [](AC::ACMessage& m, const Sample& s) { m.actionResultList = s.results; },
       [](const Sample& s, auto&) {
         return Calls{WithIds("SaveAssetStatus", s, {{"results", ToJson(s.results)}})};
       }},
      {"RegisterMonitorXMP", "RegisterMonitorXMPMessage",
       [](AC::ACMessage& m, const Sample& s) { m.fileList = s.files; },
       [](const Sample& s, auto&) {
         return Calls{WithIds("RegisterMonitorXMP", s, {{"files", ToJson(s.files)}})};
       }},
      {"UnregisterMonitorXMP", "UnregisterMonitorXMPMessage",
       [](AC::ACMessage& m, const Sample& s) { m.fileList = s.files; },
       [](const Sample& s, auto&) {
         return Calls{WithIds("UnregisterMonitorXMP", s, {{"files", ToJson(s.files)}})};
       }},
      {"RefreshXMP", "RefreshXMPMessage", [](AC::ACMessage&, const Sample&) {},
       [](const Sample& s, auto&) {
         return Calls{WithIds("RefreshXMP", s, {{"mediaInfos", ToJson(s.infos)}})};
       }},
      {"AssetNodeRenamed", "AssetNodeRenamedMessage",
       [](AC::ACMessage& m, const Sample& s) { m.assetItemList = s.items; },
       [](const Sample& s, auto&) {
         return Calls{WithIds("AssetNodeRenamed", s, {{"items", ToJson(s.items)}, {"mediaInfos", ToJson(s.infos)}})};
       }},
      {"SendUnassociatedMetadata", "SendUnassociatedMetadataMessage",
       [](AC::ACMessage& m, const Sample& s) { m.unassociatedMetadataList = s.metadata; },
       [](const Sample& s, auto&) {
         return Calls{WithIds("SendUnassociatedMetadata", s, {{"metadata", ToJson(s.metadata)}})};
       }},
      {"ApplyUnassociatedMetadata", "ApplyUnassociatedMetadataMessage",
       [](AC::ACMessage& m, const Sample& s) {
         m.unassociatedMetadataList = s.metadata;
         // The numeric value passes through unchanged as the value argument.
         m.unassociatedMetadataValue = 42;
       },
       [](const Sample& s, auto&) {
         return Calls{WithIds("ApplyUnassociatedMetadata", s, {{"metadata", ToJson(s.metadata)}, {"value", 42}})};
       }},
      // The connector's own notifications on its station are not requests.
      {"NotificationWriteXMPToDiskFinished", "WriteXMPToDiskFinishedMessage",
       [](AC::ACMessage& m, const Sample& s) {
         // A notification class with many fields filled still reaches no operation.
         m.assetItemList = s.items;
         m.actionResultList = s.results;
         m.fileList = s.files;
       },
       kNoCall},
      {"NotificationAppExit", "AppExitNotificationMessage", [](AC::ACMessage& m, const Sample&) { m.allowExit = 1; },
       kNoCall},
  };
}

// Parameterized over RequestCases on the connector fixture, whose mCalls and mRegistered lists are
// checked after delivery.
class RequestTest : public mctest::ConnectorTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(RequestTest, ReachesTheDispatcherAsItsOperation) {
  const RequestCase& c = GetParam();
  // FindClass gives null for a name it does not know, and the ASSERT stops before that null is
  // used.
  const mctest::StationClass* stationClass = mctest::FindClass(c.className);
  ASSERT_NE(stationClass, nullptr);
  // The record starts with the header and the sample's media infos, so fill can add fields or
  // clear the infos.
  AC::ACMessage record = Header(mSample.task, mSample.msg);
  record.assetMediaInfoList = mSample.infos;
  c.fill(record, mSample);

  // Taken before posting, so fresh holds the GUID that the delivery will generate.
  const std::vector<Guid> fresh = fakes::FreshGuids(1);
  stationClass->post(record);
  EXPECT_TRUE(mCalls.empty()) << "the request was handled before delivery";
  // Delivery handles exactly the one posted request.
  EXPECT_EQ(Relay::StationUtils::DeliverPostedMessages(), 1u);

  std::vector<Call> calls;
  for (const SHD::DispatcherCall& observed : mCalls) {
    // Every observed call must have gone to the dispatcher named "idle".
    EXPECT_EQ(observed.dispatcher, "idle");
    calls.push_back(FromObserved(observed));
  }
  EXPECT_EQ(calls, c.calls(mSample, fresh));

  std::vector<boost::shared_ptr<DK::AssetMediaInfo>> expectedRegistered;
  // The expected registrations are the record's own media info pointers in list order, or none at
  // all.
  if (c.registers) expectedRegistered.assign(record.assetMediaInfoList.begin(), record.assetMediaInfoList.end());
  EXPECT_EQ(mRegistered, expectedRegistered);

  // Answers come from the dispatcher through the notifier, never from the connector.
  EXPECT_EQ(mPosted.size(), 1u);
  // Nothing is left queued once the request has been handled.
  EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Classes, RequestTest, testing::ValuesIn(RequestCases()),
                         [](const testing::TestParamInfo<RequestCase>& info) { return info.param.label; });

// --- Registering the media infos of a request ------------------------------------

struct Entry {
  DK::AssetMediaType type;
  // Passed to SetForceLoadFromLocalDisk; any nonzero value, -1 included, counts as forced.
  std::int32_t forceLoad;
  // The need-save pre-check the entry's media info is created with.
  bool needSaveBefore;
  const char* sidecar;  // text of the XMP sidecar beside the media, or null for none
};

struct Registered {
  // Index into the case's entries.
  std::size_t entry;
  bool fresh;  // a new media info read from the sidecar, rather than the entry itself
};

// One register scenario: the entries, the two request flags, the registrations expected in order,
// and each entry's need-save pre-check after delivery.
struct RegisterCase {
  std::string label;
  std::vector<Entry> entries;
  // In these cases 1 means local, while 0 and -1 (not set) do not.
  std::int32_t mediaUseLocalFile;
  std::int32_t roughCutUseLocalFile;
  std::vector<Registered> registered;
  // Per entry, in entry order; entries of other types keep their starting value.
  std::vector<bool> needSaveAfter;
  std::vector<std::size_t> cacheReads;  // entries whose sidecar is read, in order
};

void PrintTo(const RegisterCase& c, std::ostream* out) { *out << c.label; }

constexpr auto kMaster = DK::kAssetMediaType_MasterClip;
constexpr auto kRoughCut = DK::kAssetMediaType_RoughCut;

// Rules shown by these cases: a master clip follows mediaUseLocalFile and a rough cut follows
// roughCutUseLocalFile. A value of 1 sets the entry's need-save pre-check, and 0 or -1 clears it.
// A master clip that is local and forced is replaced by a fresh media info read from its sidecar,
// and the other master clips and rough cuts register themselves. Other types are neither
// registered nor changed.
std::vector<RegisterCase> RegisterCases() {
  return {
      {"MasterClipForcedFromLocalDiskReadsItsSidecar",
       {{kMaster, 1, false, "<sidecar \xC3\xA9/>"}},
       1,
       -1,
       {{0, true}},
       {true},
       {0}},
      {"MasterClipForcedWithoutSidecarGetsAnEmptyPacket",
       {{kMaster, 1, false, nullptr}},
       1,
       -1,
       {{0, true}},
       {true},
       {0}},
      // Not set (-1) is nonzero: the sidecar is read.
      {"MasterClipForceLoadNotSetCountsAsNonzero", {{kMaster, -1, false, "<s/>"}}, 1, -1, {{0, true}}, {true}, {0}},
      {"MasterClipNotForcedRegistersItself", {{kMaster, 0, false, "<s/>"}}, 1, -1, {{0, false}}, {true}, {}},
      {"MasterClipNotLocalRegistersItself", {{kMaster, 1, true, "<s/>"}}, -1, 1, {{0, false}}, {false}, {}},
      {"MasterClipLocalFalseRegistersItself", {{kMaster, 1, true, "<s/>"}}, 0, 1, {{0, false}}, {false}, {}},
      {"RoughCutTakesTheRoughCutFlag", {{kRoughCut, 1, false, "<s/>"}}, 0, 1, {{0, false}}, {true}, {}},
      {"RoughCutNotLocal", {{kRoughCut, 1, true, "<s/>"}}, 1, -1, {{0, false}}, {false}, {}},
      {"OtherTypesAreLeftAlone",
       {{DK::kAssetMediaType_SubClip, 1, true, "<s/>"},
        {DK::kAssetMediaType_RCSubClip, 1, false, "<s/>"},
        {DK::kAssetMediaType_Unknown, 1, true, "<s/>"},
        {static_cast<DK::AssetMediaType>(9), 1, false, "<s/>"}},
       1,
       1,
       {},
       {true, false, true, false},
       {}},
      {"MixedListInOrder",
       {{kRoughCut, 0, true, nullptr},
        {DK::kAssetMediaType_SubClip, 1, true, "<s/>"},
        {kMaster, 1, false, "<first/>"},
        {kMaster, 0, false, "<second/>"}},
       1,
       0,
       {{0, false}, {2, true}, {3, false}},
       {false, true, true, true},
       {2}},
  };
}

class RegisterTest : public mctest::ConnectorTest, public testing::WithParamInterface<RegisterCase> {
 protected:
  // Base setup runs first, then a per-test directory is made and an observer records every library
  // support call with its path, so sidecar reads can be checked in order.
  void SetUp() override {
    mctest::ConnectorTest::SetUp();
    mDirectory = mctest::MakeTempDirectory("mc-register");
    DK::QVLibrarySupport::SetCallObserver(
        [this](const char* operation, const kiln::UTF16String& path) { mSupportCalls.emplace_back(operation, path); });
  }
  // The directory is removed without throwing before the base teardown runs.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(mDirectory, ignored);
    mctest::ConnectorTest::TearDown();
  }

  std::filesystem::path mDirectory;
  std::vector<std::pair<std::string, kiln::UTF16String>> mSupportCalls;
};

// Builds one media info per entry with a path in the test directory, posts a SelectAssetsMessage
// holding them, then checks the registrations, the entries afterwards and the sidecar reads.
TEST_P(RegisterTest, RegistersAsTheFlagsAsk) {
  const RegisterCase& c = GetParam();
  DK::AssetMediaInfoList entries;
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    const Entry& e = c.entries[i];
    const std::filesystem::path media = mDirectory / ("clip" + std::to_string(i) + ".mxf");
    // The sidecar sits beside the media file, with the same stem and an .xmp extension. A null
    // sidecar means no file is written, and the media file itself is never created.
    if (e.sidecar) std::ofstream(mDirectory / ("clip" + std::to_string(i) + ".xmp"), std::ios::binary) << e.sidecar;
    // Each entry gets a distinct GUID by setting only the first byte: 0x10 for entry 0, 0x11 for
    // entry 1, and so on.
    Guid::Bytes bytes{};
    bytes[0] = static_cast<std::uint8_t>(0x10 + i);
    // Every entry carries the packet "<own/>", so its XMP can be told apart from a sidecar's text
    // and checked as unchanged afterwards.
    auto info = DK::AssetMediaInfo::Create(e.type, Guid(bytes), Relay::MakeString(media.string()),
                                           DK::XMPPacket(new std::string("<own/>")), u"file content", u"custom",
                                           u"2001-01-01T00:00:00Z", u"2002-01-01T00:00:00Z", u"30000", u"TRUE",
                                           u"alias", e.needSaveBefore);
    info->SetForceLoadFromLocalDisk(e.forceLoad);
    entries.push_back(info);
  }
  AC::ACMessage record = Header(mSample.task, mSample.msg);
  record.assetMediaInfoList = entries;
  record.mediaUseLocalFile = c.mediaUseLocalFile;
  record.roughCutUseLocalFile = c.roughCutUseLocalFile;
  AC::SelectAssetsMessage request(record);
  // Posted straight to the station rather than through FindClass, then delivered at once.
  Relay::StationUtils::PostMessageToUIThread(mctest::Station(), request, true);
  Relay::StationUtils::DeliverPostedMessages();

  // A vector copy of the entries, so they can be indexed by the case's entry numbers.
  const std::vector<boost::shared_ptr<DK::AssetMediaInfo>> list(entries.begin(), entries.end());
  ASSERT_EQ(mRegistered.size(), c.registered.size());
  for (std::size_t i = 0; i < c.registered.size(); ++i) {
    SCOPED_TRACE("registration " + std::to_string(i));
    const auto& entry = list[c.registered[i].entry];
    const auto& registered = mRegistered[i];
    // A registration that is not fresh must be the very same pointer as the entry.
    if (!c.registered[i].fresh) {
      EXPECT_EQ(registered, entry) << "not the request's own media info";
      continue;
    }
    EXPECT_NE(registered, entry) << "the entry itself was registered, not a fresh media info";
    const char* sidecar = c.entries[c.registered[i].entry].sidecar;
    // A fresh media info must equal a copy of the entry with its XMP read from the sidecar (empty
    // when there is none) and need-save false. In the first case, for example, the sidecar text
    // replaces "<own/>".
    const auto expected =
        DK::AssetMediaInfo::Create(entry->GetAssetMediaType(), entry->GetAssetMediaInfoGUID(), entry->GetMediaPath(),
                                   DK::XMPPacket(new std::string(sidecar ? sidecar : "")), entry->GetFileContent(),
                                   entry->GetCustomMetadata(), entry->GetCreateTime(), entry->GetLastModifyTime(),
                                   entry->GetRateTimeBase(), entry->GetRateNtsc(), entry->GetAliasName(), false);
    EXPECT_EQ(ToJson(registered).dump(1), ToJson(expected).dump(1));
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]->GetNeedSavePreCheck(), c.needSaveAfter[i]) << "need-save pre-check of entry " << i;
    ASSERT_TRUE(list[i]->GetXMPString());
    // The request's own media infos keep "<own/>" even when a fresh one was registered in their
    // place.
    EXPECT_EQ(*list[i]->GetXMPString(), "<own/>") << "the request's media info " << i << " was changed";
  }
  std::vector<std::pair<std::string, kiln::UTF16String>> expectedReads;
  // One ReadXMPFromCache call per listed entry, with that entry's media path, in the listed order.
  for (const std::size_t i : c.cacheReads) expectedReads.emplace_back("ReadXMPFromCache", list[i]->GetMediaPath());
  EXPECT_EQ(mSupportCalls, expectedReads);
  // After the registrations, SelectAssets is still called once.
  EXPECT_EQ(mCalls.size(), 1u) << "SelectAssets follows the registrations";
}

INSTANTIATE_TEST_SUITE_P(MediaInfos, RegisterTest, testing::ValuesIn(RegisterCases()),
                         [](const testing::TestParamInfo<RegisterCase>& info) { return info.param.label; });

// --- Failures --------------------------------------------------------------------

// A dispatcher whose every operation throws, and which remembers what it was asked.
class ThrowingDispatcher final : public Relay::ComponentImpl<SHD::IShelfDispatcher> {
 public:
  // The operations reached, in order, each recorded just before it throws.
  std::vector<std::string> operations;

  // SetNotifier succeeds so the dispatcher can be attached; every other operation throws.
  Status SetNotifier(DK::IAssetLibraryNotifier*) override { return 0; }
  Status ReservedSlot5() override { return Fail("ReservedSlot5"); }
  Status ImportXMP(const Guid&, const Guid&, const String&, const Guid&, const Guid&) override {
    return Fail("ImportXMP");
  }
  Status DeleteAssets(const Guid&, const Guid&, const DK::AssetItemList&, bool, bool) override {
    return Fail("DeleteAssets");
  }
  Status TriggerSaveAssets(const Guid&, const Guid&, const DK::AssetItemList&) override {
    return Fail("TriggerSaveAssets");
  }
  Status ReservedSlot9() override { return Fail("ReservedSlot9"); }
  Status CloseAssets(const Guid&, const Guid&, const DK::AssetItemList&) override { return Fail("CloseAssets"); }
  Status RequestThumbnail(const Guid&, const Guid&, const String&, const kilnmedia::TickTime&, const Guid&,
                          const Guid&) override {
    return Fail("RequestThumbnail");
  }
  Status FinishImportFile(const Guid&, const Guid&, const String&, const Guid&, Status, const String&) override {
    return Fail("FinishImportFile");
  }
  Status OpenLoggingClip(const Guid&, const Guid&, const ItemPtr&) override { return Fail("OpenLoggingClip"); }
  Status OpenRoughCut(const Guid&, const Guid&, const ItemPtr&) override { return Fail("OpenRoughCut"); }
  Status CreateRoughCut(const Guid&, const Guid&, const String&, bool) override { return Fail("CreateRoughCut"); }
  Status AppendClips(const Guid&, const Guid&, const DK::AssetItemList&) override { return Fail("AppendClips"); }
  Status SendToSplicer(const Guid&, const Guid&, const DK::AssetItemList&, const DK::AssetMediaInfoList&) override {
    return Fail("SendToSplicer");
  }
  Status SelectAssets(const Guid&, const Guid&, const DK::AssetItemList&) override { return Fail("SelectAssets"); }
  Status OpenIngestDialog(const Guid&, const Guid&) override { return Fail("OpenIngestDialog"); }
  Status WriteXMPToDisk(const Guid&, const Guid&, const MediaInfoPtr&) override { return Fail("WriteXMPToDisk"); }
  Status WriteRoughCutToDisk(const Guid&, const Guid&, const MediaInfoPtr&, const DK::AssetItemList&) override {
    return Fail("WriteRoughCutToDisk");
  }
  Status ExitApp(Status) override { return Fail("ExitApp"); }
  Status LibraryUnloadResponse(Status) override { return Fail("LibraryUnloadResponse"); }
  Status ExportAssets(const Guid&, const Guid&, const DK::AssetItemList&, const DK::AssetMediaInfoList&) override {
    return Fail("ExportAssets");
  }
  Status RegisterMonitorXMP(const Guid&, const Guid&, const DK::StringList&) override {
    return Fail("RegisterMonitorXMP");
  }
  Status UnregisterMonitorXMP(const Guid&, const Guid&, const DK::StringList&) override {
    return Fail("UnregisterMonitorXMP");
  }
  Status RefreshXMP(const Guid&, const Guid&, const DK::AssetMediaInfoList&) override { return Fail("RefreshXMP"); }
  Status ReSyncAssets(const Guid&, const Guid&, const DK::FileInfoList&) override { return Fail("ReSyncAssets"); }
  Status AssetNodeRenamed(const Guid&, const Guid&, const DK::AssetItemList&, const DK::AssetMediaInfoList&) override {
    return Fail("AssetNodeRenamed");
  }
  Status UpdateXMPWithCustomData(const Guid&, const Guid&, const DK::AssetMediaInfoList&, const AC::CustomMetadataInfo&,
                                 bool) override {
    return Fail("UpdateXMPWithCustomData");
  }
  Status SaveAssetStatus(const Guid&, const Guid&, const DK::ActionResultList&) override {
    return Fail("SaveAssetStatus");
  }
  Status ReportEvent(const Guid&, const Guid&, std::int32_t, const String&, bool) override {
    return Fail("ReportEvent");
  }
  Status SendUnassociatedMetadata(const Guid&, const Guid&, const DK::UnassociatedMetadataList&) override {
    return Fail("SendUnassociatedMetadata");
  }
  Status ApplyUnassociatedMetadata(const Guid&, const Guid&, const DK::UnassociatedMetadataList&,
                                   std::int32_t) override {
    return Fail("ApplyUnassociatedMetadata");
  }

 private:
  // Records the operation and then throws std::runtime_error, so the declared return value is
  // never produced.
  Status Fail(const char* operation) {
    operations.push_back(operation);
    throw std::runtime_error(std::string("dispatcher refused ") + operation);
  }
};

class RequestFailureTest : public mctest::ConnectorTest {
 protected:
  // Swaps the dispatcher through the connector's private interface. A failed ASSERT in this helper
  // ends only the helper, not the test.
  void UseDispatcher(SHD::IShelfDispatcher* dispatcher) {
    const auto connector = Relay::QueryInterfaceRef<AC::IAssetConnectorPrivate>(mConnector.get());
    ASSERT_TRUE(connector);
    connector->SetDispatcher(dispatcher);
  }
};

// An exception from the dispatcher propagates out of DeliverPostedMessages after the
// registrations, leaving later messages queued.
TEST_F(RequestFailureTest, DispatcherExceptionLeavesTheDeliveryAfterTheRegistrations) {
  // Live allocator blocks before the test, used afterwards to check that the failed message was
  // freed.
  const std::size_t blocks = Relay::Allocator::LiveBlockCount();
  const auto throwing = Relay::CreateComponent<ThrowingDispatcher>();
  UseDispatcher(throwing.get());

  AC::ACMessage open = Header(mSample.task, mSample.msg);
  open.assetMediaInfoList = mSample.infos;
  open.assetItemList = {mSample.items.front()};
  // Two requests are queued: an open-clip that will throw, and an exit response behind it.
  mctest::FindClass("OpenClipMessage")->post(open);
  AC::ACMessage exit = Header(mSample.task, mSample.msg);
  exit.allowExit = 1;
  mctest::FindClass("AppExitResponseMessage")->post(exit);

  // The exception ends the delivery at the first message.
  EXPECT_THROW(Relay::StationUtils::DeliverPostedMessages(), std::runtime_error);
  EXPECT_EQ(throwing->operations, std::vector<std::string>{"OpenLoggingClip"});
  // Registration comes first, so it has happened; the next request still waits.
  EXPECT_EQ(mRegistered,
            (std::vector<boost::shared_ptr<DK::AssetMediaInfo>>(mSample.infos.begin(), mSample.infos.end())));
  // The exit response was not delivered and stays queued.
  EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 1u);

  // With the idle dispatcher back, the queued exit response is delivered, and ExitApp gets status
  // 0 for allowExit 1.
  UseDispatcher(mIdle.get());
  EXPECT_EQ(Relay::StationUtils::DeliverPostedMessages(), 1u);
  ASSERT_EQ(mCalls.size(), 1u);
  EXPECT_EQ(mCalls[0].operation, "ExitApp");
  EXPECT_EQ(mCalls[0].Get<std::int32_t>("status"), 0);
  // The throwing dispatcher was not asked again.
  EXPECT_EQ(throwing->operations.size(), 1u);

  // The message that threw was destroyed like any other.
  UseDispatcher(nullptr);
  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), blocks + 2) << "only the throwing dispatcher's blocks remain";
}

// Every non-request class, posted with just a header, is delivered without calling or registering
// anything, even when the attached dispatcher would throw.
TEST_F(RequestFailureTest, NotificationsAreIgnoredWhateverTheDispatcher) {
  const auto throwing = Relay::CreateComponent<ThrowingDispatcher>();
  UseDispatcher(throwing.get());
  for (const mctest::StationClass& c : mctest::AllClasses()) {
    if (!c.request) c.post(Header(mSample.task, mSample.msg));
  }
  EXPECT_NO_THROW(Relay::StationUtils::DeliverPostedMessages());
  EXPECT_TRUE(throwing->operations.empty());
  EXPECT_TRUE(mRegistered.empty());
}

// A request with no dispatcher attached throws Relay::NullInterfaceException out of delivery, and
// the message is no longer queued afterwards.
TEST_F(RequestFailureTest, RequestWithoutDispatcherThrowsNullInterface) {
  UseDispatcher(nullptr);
  AC::ACMessage close = Header(mSample.task, mSample.msg);
  close.assetItemList = mSample.items;
  mctest::FindClass("CloseAssetsMessage")->post(close);
  EXPECT_THROW(Relay::StationUtils::DeliverPostedMessages(), Relay::NullInterfaceException);
  EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 0u);
}

// A null media info in the list is skipped: the non-null one is still registered, and SelectAssets
// is still called once.
TEST_F(RequestFailureTest, NullMediaInfoInARequestIsSkipped) {
  AC::ACMessage select = Header(mSample.task, mSample.msg);
  select.assetMediaInfoList = {boost::shared_ptr<DK::AssetMediaInfo>(), mSample.infos.front()};
  mctest::FindClass("SelectAssetsMessage")->post(select);
  EXPECT_NO_THROW(Relay::StationUtils::DeliverPostedMessages());
  EXPECT_EQ(mRegistered, std::vector<boost::shared_ptr<DK::AssetMediaInfo>>{mSample.infos.front()});
  EXPECT_EQ(mCalls.size(), 1u);
}

}  // namespace
