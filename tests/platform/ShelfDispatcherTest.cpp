/*
 * Runs every shelf-dispatcher request against two dispatchers, a working one and an idle one, and
 * checks what a global call observer and a recording notifier see. SetUp builds a fresh temporary
 * directory, Inputs rooted in it, and both dispatchers sharing one notifier, and it installs an
 * observer that appends each DispatcherCall to calls. The parameterized suite takes each
 * OperationCase from Operations() and checks three things: both dispatchers report the call with
 * arguments matching Inputs in order, the working one answers only when DeliverPostedMessages
 * runs, and the idle one never answers. The plain tests cover answer order, queued answers dropped
 * on release, notifier ownership and replacement, observer removal and interface queries.
 */
#include "ShelfDispatcher/ShelfDispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Relay/Allocator.h"
#include "Relay/Component.h"
#include "Relay/Station.h"
#include "Relay/StringUtils.h"
#include "StandIns/StandIns.h"
#include "fakes/RecordingNotifier.h"

namespace {

using fakes::RecordingNotifier;
using kiln::UTF16String;
using kiln::utility::Guid;
using Relay::InterfaceRef;
using SHD::ArgumentValue;
using SHD::DispatcherCall;
using SHD::IShelfDispatcher;
using Status = IShelfDispatcher::Status;

// One value per argument name, so that every argument a dispatcher reports can be
// checked against what the request carried. Lists hold shared records: equal lists
// hold the same records. Every path lies below the test's own directory, since the
// working dispatcher may read and write the files that requests name.
struct Inputs {
  // The GUIDs are fixed and distinct, so each argument name maps to a value no other argument
  // shares; a dispatcher that reported msgID under the name taskID would fail the comparison.
  Guid taskID{u"A0000000-0000-4000-8000-000000000001"};
  Guid msgID{u"A0000000-0000-4000-8000-000000000002"};
  Guid mediaInfoGUID{u"A0000000-0000-4000-8000-000000000003"};
  Guid taskItemID{u"A0000000-0000-4000-8000-000000000004"};
  Guid assetGUID{u"A0000000-0000-4000-8000-000000000005"};
  UTF16String path;
  UTF16String clipPath;
  UTF16String filePath;
  UTF16String errorMessage = u"disk full";
  // text and path hold non-ASCII characters, so the comparisons also catch UTF-16 values that come
  // back changed.
  UTF16String text = u"\u26A0 warning";
  kilnmedia::TickTime startTime = kilnmedia::TickTime::TicksToTime(254016000000LL * 3);
  Status status = static_cast<Status>(0x80000000u);
  std::int32_t level = 2;
  std::int32_t value = 7;
  // The flags mix true and false. For DeleteAssets, reporting deleteOnDisk's value under
  // useLocalMediaFile, or the reverse, therefore fails.
  bool deleteOnDisk = true;
  bool useLocalMediaFile = false;
  bool useLocalRoughCutFile = true;
  bool showMessage = true;
  IShelfDispatcher::ItemPtr item;
  IShelfDispatcher::MediaInfoPtr mediaInfo;
  DK::AssetItemList items;
  DK::AssetMediaInfoList mediaInfos;
  DK::ActionResultList results;
  DK::FileInfoList fileInfos;
  DK::StringList files;
  AC::CustomMetadataInfo customMetadata;
  DK::UnassociatedMetadataList metadata;

  // Every path is built from root. SetUp cuts the project folder from path at its last '/', so
  // path must stay directly under root.
  explicit Inputs(const UTF16String& root)
      : path(root + u"/Sz\u00E9ne 1.mxf"),
        clipPath(root + u"/clip.mov"),
        filePath(root + u"/cut.arcut"),
        files{root + u"/a.xmp", root + u"/b.xmp"} {
    // items holds item itself followed by a sub clip on clipPath. Comparing lists of shared
    // pointers is ordered, so a dispatcher must report both records in this order.
    item.reset(new DK::AssetItem(DK::kAssetMediaType_MasterClip, path, assetGUID, Guid(), mediaInfoGUID, u"clip", u"",
                                 kilnmedia::TickTime(), kilnmedia::TickTime::TicksToTime(100), Guid(), Guid(), u""));
    items = {item, boost::shared_ptr<DK::AssetItem>(new DK::AssetItem(
                       DK::kAssetMediaType_SubClip, clipPath, Guid::CreateUnique(), assetGUID, mediaInfoGUID, u"sub",
                       u"", kilnmedia::TickTime(), kilnmedia::TickTime(), Guid(), Guid(), u""))};
    // mediaInfo reuses mediaInfoGUID and path from item, so the record set stays consistent across
    // arguments.
    mediaInfo =
        DK::AssetMediaInfo::CreateMasterClipMediaInfo(mediaInfoGUID, path, u"clip", DK::XMPPacket(), u"", u"", u"");
    mediaInfos = {mediaInfo};
    results = {boost::shared_ptr<DK::ActionResult>(new DK::ActionResult{assetGUID, path, 0, u"", u"", u""})};
    fileInfos = {boost::shared_ptr<DK::FileInfo>(new DK::FileInfo{assetGUID, path, u"2021-03-04T05:06:07Z"})};
    // Only stringSet is filled, matching the customMetadata branch below, which compares stringSet
    // alone.
    customMetadata.stringSet = {u"keyword"};
    metadata = {boost::shared_ptr<DK::UnassociatedMetadata>(new DK::UnassociatedMetadata{u"key", u"value"})};
  }
};

// The ASSERT stops before std::get, which would throw on a wrong alternative. It returns only from
// this helper, so the caller goes on checking the remaining arguments.
template <class T>
void ExpectValue(const char* name, const ArgumentValue& value, const T& expected) {
  ASSERT_TRUE(std::holds_alternative<T>(value)) << name << " holds the wrong type";
  EXPECT_EQ(std::get<T>(value), expected) << name;
}

// Each branch returns after comparing against the Inputs field with the same name, so only an
// unknown name reaches ADD_FAILURE at the end.
void ExpectArgumentMatchesInput(const SHD::Argument& argument, const Inputs& in) {
  // argument.name is passed where ExpectValue takes a const char*. Copying it into std::string
  // makes the == tests below compare text rather than pointers.
  const std::string name = argument.name;
  const ArgumentValue& v = argument.value;
  if (name == "taskID") return ExpectValue(argument.name, v, in.taskID);
  if (name == "msgID") return ExpectValue(argument.name, v, in.msgID);
  if (name == "mediaInfoGUID") return ExpectValue(argument.name, v, in.mediaInfoGUID);
  if (name == "taskItemID") return ExpectValue(argument.name, v, in.taskItemID);
  if (name == "assetGUID") return ExpectValue(argument.name, v, in.assetGUID);
  if (name == "path") return ExpectValue(argument.name, v, in.path);
  if (name == "clipPath") return ExpectValue(argument.name, v, in.clipPath);
  if (name == "filePath") return ExpectValue(argument.name, v, in.filePath);
  if (name == "errorMessage") return ExpectValue(argument.name, v, in.errorMessage);
  if (name == "text") return ExpectValue(argument.name, v, in.text);
  if (name == "startTime") return ExpectValue(argument.name, v, in.startTime);
  if (name == "status") return ExpectValue(argument.name, v, in.status);
  if (name == "level") return ExpectValue(argument.name, v, in.level);
  if (name == "value") return ExpectValue(argument.name, v, in.value);
  if (name == "deleteOnDisk") return ExpectValue(argument.name, v, in.deleteOnDisk);
  if (name == "useLocalMediaFile") return ExpectValue(argument.name, v, in.useLocalMediaFile);
  if (name == "useLocalRoughCutFile") return ExpectValue(argument.name, v, in.useLocalRoughCutFile);
  if (name == "showMessage") return ExpectValue(argument.name, v, in.showMessage);
  if (name == "item") return ExpectValue(argument.name, v, in.item);
  if (name == "mediaInfo") return ExpectValue(argument.name, v, in.mediaInfo);
  if (name == "items") return ExpectValue(argument.name, v, in.items);
  if (name == "mediaInfos") return ExpectValue(argument.name, v, in.mediaInfos);
  if (name == "results") return ExpectValue(argument.name, v, in.results);
  if (name == "fileInfos") return ExpectValue(argument.name, v, in.fileInfos);
  if (name == "files") return ExpectValue(argument.name, v, in.files);
  if (name == "metadata") return ExpectValue(argument.name, v, in.metadata);
  // customMetadata is compared through its stringSet member only.
  if (name == "customMetadata") {
    ASSERT_TRUE(std::holds_alternative<AC::CustomMetadataInfo>(v));
    EXPECT_EQ(std::get<AC::CustomMetadataInfo>(v).stringSet, in.customMetadata.stringSet);
    return;
  }
  ADD_FAILURE() << "unexpected argument " << name;
}

// One request: how to make it, the arguments the observer must report in parameter
// order, and the working dispatcher's answer (null for requests only recorded).
struct OperationCase {
  const char* operation;
  // Takes the dispatcher as a parameter, so the same case drives both working and idle.
  std::function<Status(IShelfDispatcher&, const Inputs&)> call;
  // Each name must appear in ExpectArgumentMatchesInput, or the test fails with "unexpected
  // argument".
  std::vector<std::string> arguments;
  // nullptr marks requests that are only recorded: after delivery the notifier must stay empty.
  const char* answer;
  // False where the answer carries a null Guid instead of the request's msgID, as
  // FinishImportFile's NotifyIngestFinished does.
  bool answerCarriesMsgID = true;
};

using D = IShelfDispatcher&;
using I = const Inputs&;

// The table is built on first call and kept for the life of the program. INSTANTIATE_TEST_SUITE_P
// and every parameterized test read the same vector.
const std::vector<OperationCase>& Operations() {
  static const std::vector<OperationCase> sCases = {
      {"ReservedSlot5", [](D d, I) { return d.ReservedSlot5(); }, {}, nullptr},
      {"ImportXMP",
       [](D d, I i) { return d.ImportXMP(i.taskID, i.msgID, i.path, i.mediaInfoGUID, i.taskItemID); },
       {"taskID", "msgID", "path", "mediaInfoGUID", "taskItemID"},
       "NotifyReadXMPFromDiskFinished"},
      {"DeleteAssets",
       [](D d, I i) { return d.DeleteAssets(i.taskID, i.msgID, i.items, i.deleteOnDisk, i.useLocalMediaFile); },
       {"taskID", "msgID", "items", "deleteOnDisk", "useLocalMediaFile"},
       "NotifyDeleteAssetsFinished"},
      {"TriggerSaveAssets",
       [](D d, I i) { return d.TriggerSaveAssets(i.taskID, i.msgID, i.items); },
       {"taskID", "msgID", "items"},
       "NotifyTriggerSaveAssetsFinished"},
      {"ReservedSlot9", [](D d, I) { return d.ReservedSlot9(); }, {}, nullptr},
      {"CloseAssets",
       [](D d, I i) { return d.CloseAssets(i.taskID, i.msgID, i.items); },
       {"taskID", "msgID", "items"},
       "NotifyCloseAssetsFinished"},
      {"RequestThumbnail",
       [](D d, I i) {
         return d.RequestThumbnail(i.taskID, i.msgID, i.clipPath, i.startTime, i.assetGUID, i.taskItemID);
       },
       {"taskID", "msgID", "clipPath", "startTime", "assetGUID", "taskItemID"},
       "NotifyRequestThumbnailFinished"},
      {"FinishImportFile",
       [](D d, I i) { return d.FinishImportFile(i.taskID, i.msgID, i.path, i.taskItemID, i.status, i.errorMessage); },
       {"taskID", "msgID", "path", "taskItemID", "status", "errorMessage"},
       "NotifyIngestFinished",
       false},
      {"OpenLoggingClip",
       [](D d, I i) { return d.OpenLoggingClip(i.taskID, i.msgID, i.item); },
       {"taskID", "msgID", "item"},
       "NotifyOpenLoggingClipFinished"},
      {"OpenRoughCut",
       [](D d, I i) { return d.OpenRoughCut(i.taskID, i.msgID, i.item); },
       {"taskID", "msgID", "item"},
       "NotifyOpenRoughCutFinished"},
      {"CreateRoughCut",
       [](D d, I i) { return d.CreateRoughCut(i.taskID, i.msgID, i.filePath, i.useLocalRoughCutFile); },
       {"taskID", "msgID", "filePath", "useLocalRoughCutFile"},
       "NotifyCreateRoughCutFinished"},
      {"AppendClips",
       [](D d, I i) { return d.AppendClips(i.taskID, i.msgID, i.items); },
       {"taskID", "msgID", "items"},
       "NotifyAppendClipsFinished"},
      {"SendToSplicer",
       [](D d, I i) { return d.SendToSplicer(i.taskID, i.msgID, i.items, i.mediaInfos); },
       {"taskID", "msgID", "items", "mediaInfos"},
       "NotifySendToSplicerFinished"},
      {"SelectAssets",
       [](D d, I i) { return d.SelectAssets(i.taskID, i.msgID, i.items); },
       {"taskID", "msgID", "items"},
       "NotifySelectAssetsFinished"},
      {"OpenIngestDialog",
       [](D d, I i) { return d.OpenIngestDialog(i.taskID, i.msgID); },
       {"taskID", "msgID"},
       nullptr},
      {"WriteXMPToDisk",
       [](D d, I i) { return d.WriteXMPToDisk(i.taskID, i.msgID, i.mediaInfo); },
       {"taskID", "msgID", "mediaInfo"},
       "NotifyWriteXMPToDiskFinished"},
      {"WriteRoughCutToDisk",
       [](D d, I i) { return d.WriteRoughCutToDisk(i.taskID, i.msgID, i.mediaInfo, i.items); },
       {"taskID", "msgID", "mediaInfo", "items"},
       "NotifyWriteRoughCutToDiskFinished"},
      {"ExitApp", [](D d, I i) { return d.ExitApp(i.status); }, {"status"}, nullptr},
      {"LibraryUnloadResponse", [](D d, I i) { return d.LibraryUnloadResponse(i.status); }, {"status"}, nullptr},
      {"ExportAssets",
       [](D d, I i) { return d.ExportAssets(i.taskID, i.msgID, i.items, i.mediaInfos); },
       {"taskID", "msgID", "items", "mediaInfos"},
       "NotifyExportFinished"},
      {"RegisterMonitorXMP",
       [](D d, I i) { return d.RegisterMonitorXMP(i.taskID, i.msgID, i.files); },
       {"taskID", "msgID", "files"},
       "NotifyRegisterMonitorXMPFinished"},
      {"UnregisterMonitorXMP",
       [](D d, I i) { return d.UnregisterMonitorXMP(i.taskID, i.msgID, i.files); },
       {"taskID", "msgID", "files"},
       "NotifyUnregisterMonitorXMPFinished"},
      {"RefreshXMP",
       [](D d, I i) { return d.RefreshXMP(i.taskID, i.msgID, i.mediaInfos); },
       {"taskID", "msgID", "mediaInfos"},
       "NotifyRefreshXMPFinished"},
      {"ReSyncAssets",
       [](D d, I i) { return d.ReSyncAssets(i.taskID, i.msgID, i.fileInfos); },
       {"taskID", "msgID", "fileInfos"},
       "NotifyReSyncAssetFinished"},
      {"AssetNodeRenamed",
       [](D d, I i) { return d.AssetNodeRenamed(i.taskID, i.msgID, i.items, i.mediaInfos); },
       {"taskID", "msgID", "items", "mediaInfos"},
       nullptr},
      {"UpdateXMPWithCustomData",
       [](D d, I i) {
         // useLocalMediaFile is false in Inputs, so this case also checks that a false flag is
         // reported as false.
         return d.UpdateXMPWithCustomData(i.taskID, i.msgID, i.mediaInfos, i.customMetadata, i.useLocalMediaFile);
       },
       {"taskID", "msgID", "mediaInfos", "customMetadata", "useLocalMediaFile"},
       "NotifyUpdateXMPWithCustomDataFinished"},
      {"SaveAssetStatus",
       [](D d, I i) { return d.SaveAssetStatus(i.taskID, i.msgID, i.results); },
       {"taskID", "msgID", "results"},
       nullptr},
      {"ReportEvent",
       [](D d, I i) { return d.ReportEvent(i.taskID, i.msgID, i.level, i.text, i.showMessage); },
       {"taskID", "msgID", "level", "text", "showMessage"},
       nullptr},
      {"SendUnassociatedMetadata",
       [](D d, I i) { return d.SendUnassociatedMetadata(i.taskID, i.msgID, i.metadata); },
       {"taskID", "msgID", "metadata"},
       nullptr},
      {"ApplyUnassociatedMetadata",
       [](D d, I i) { return d.ApplyUnassociatedMetadata(i.taskID, i.msgID, i.metadata, i.value); },
       {"taskID", "msgID", "metadata", "value"},
       nullptr},
  };
  return sCases;
}

// Every TEST_F and TEST_P below uses this fixture. TearDown checks that no allocator blocks leaked
// and that both dispatchers gave up the notifier.
class ShelfDispatcher : public testing::Test {
 protected:
  void SetUp() override {
    // A unique name keeps each test's files apart. create_directory returns false if the name
    // already exists, and the assert turns that into a failure.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("platform_tests_" + Guid::CreateUnique().AsStdString());
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    // u8string yields char8_t, so the bytes are copied into a std::string before Relay::MakeString
    // builds the root string.
    const std::u8string root = dir.u8string();
    directory = dir;
    inputs = std::make_unique<Inputs>(Relay::MakeString(std::string(root.begin(), root.end())));
    // Taken after Inputs is built, because inputs stays alive through the check in TearDown. Any
    // blocks it holds are therefore part of the baseline.
    startBlocks = Relay::Allocator::LiveBlockCount();
    // The project folder is the test directory itself, the part of path before its last '/'.
    SHD::SetProjectFolder(inputs->path.substr(0, inputs->path.rfind(u'/')));
    notifier = Relay::CreateComponent<RecordingNotifier>();
    working = SHD::CreateShelfDispatcher();
    idle = SHD::CreateIdleShelfDispatcher();
    ASSERT_TRUE(working);
    ASSERT_TRUE(idle);
    working->SetNotifier(notifier.get());
    idle->SetNotifier(notifier.get());
    // The lambda captures this, so calls fills in call order. The parameterized test relies on
    // that to find working's call at index 0.
    SHD::SetDispatcherCallObserver([this](const DispatcherCall& call) { calls.push_back(call); });
  }

  void TearDown() override {
    // The dispatchers are released first so that they give up their notifier references and their
    // queued answers before the counts are checked.
    working.reset();
    idle.reset();
    // Clearing calls releases the recorded argument values before the block count is compared.
    calls.clear();
    // Runs whatever is still queued, so posted messages are released before the leak check.
    Relay::StationUtils::DeliverPostedMessages();
    StandIns::ResetAllForTesting();
    if (notifier) {
      // One means only the fixture's reference remains; working and idle each held another while
      // alive.
      EXPECT_EQ(notifier->StrongCount(), 1) << "a dispatcher kept its notifier";
      notifier.reset();
    }
    EXPECT_EQ(Relay::Allocator::LiveBlockCount(), startBlocks) << "blocks leaked";
    // With an error_code, remove_all reports a failure there instead of throwing from TearDown.
    std::error_code ignored;
    if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
  }

  const Inputs& In() const { return *inputs; }

  std::filesystem::path directory;
  std::unique_ptr<Inputs> inputs;
  std::size_t startBlocks = 0;
  InterfaceRef<RecordingNotifier> notifier;
  InterfaceRef<IShelfDispatcher> working;
  InterfaceRef<IShelfDispatcher> idle;
  std::vector<DispatcherCall> calls;
};

// Combines the fixture's SetUp and TearDown with an OperationCase parameter from Operations().
class ShelfDispatcherOperation : public ShelfDispatcher, public testing::WithParamInterface<OperationCase> {};

// The working dispatcher is called first, so it must be recorded first. SCOPED_TRACE adds the
// dispatcher's name to any failure in the loop. Each argument value is checked by name, and the
// list of names must equal the case's order.
TEST_P(ShelfDispatcherOperation, ObserverSeesTheCallOnBothDispatchersWithItsArguments) {
  const OperationCase& c = GetParam();
  EXPECT_EQ(c.call(*working, In()), 0);
  EXPECT_EQ(c.call(*idle, In()), 0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].dispatcher, "working");
  EXPECT_EQ(calls[1].dispatcher, "idle");
  for (const DispatcherCall& call : calls) {
    SCOPED_TRACE(call.dispatcher);
    EXPECT_EQ(call.operation, c.operation);
    std::vector<std::string> names;
    for (const SHD::Argument& argument : call.arguments) {
      names.push_back(argument.name);
      ExpectArgumentMatchesInput(argument, In());
    }
    EXPECT_EQ(names, c.arguments);
  }
}

// The notifier must stay empty while the request runs, since answers are posted rather than sent.
// Once delivered, a case with an answer yields exactly one record. That record carries the
// request's taskID, and its msgID is the request's or a null Guid, as answerCarriesMsgID says.
TEST_P(ShelfDispatcherOperation, WorkingDispatcherAnswersOnlyWhenTheQueueIsDelivered) {
  const OperationCase& c = GetParam();
  c.call(*working, In());
  EXPECT_TRUE(notifier->Records().empty()) << "answered inside the request call";
  Relay::StationUtils::DeliverPostedMessages();
  if (!c.answer) {
    EXPECT_TRUE(notifier->Records().empty());
    return;
  }
  ASSERT_EQ(notifier->Records().size(), 1u);
  const RecordingNotifier::Record& answer = notifier->Records().front();
  EXPECT_EQ(answer.operation, c.answer);
  EXPECT_EQ(answer.taskID, In().taskID);
  EXPECT_EQ(answer.msgID, c.answerCarriesMsgID ? In().msgID : Guid());
}

// Beyond giving no answer, nothing the idle dispatcher posted may remain in the queue after
// delivery.
TEST_P(ShelfDispatcherOperation, IdleDispatcherNeverAnswers) {
  GetParam().call(*idle, In());
  Relay::StationUtils::DeliverPostedMessages();
  EXPECT_TRUE(notifier->Records().empty());
  EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 0u);
}

// Test names come from the operation strings, so each must be unique and use only the characters
// gtest allows in parameter names.
INSTANTIATE_TEST_SUITE_P(ShelfDispatcher, ShelfDispatcherOperation, testing::ValuesIn(Operations()),
                         [](const auto& info) { return std::string(info.param.operation); });

// ExitApp is placed between two answered requests. It posts nothing, so delivery returns 2, and
// each answer keeps its own request's task and message IDs.
TEST_F(ShelfDispatcher, AnswersComeInRequestOrderWithEachRequestsIdentities) {
  const Guid task1 = Guid::CreateUnique(), msg1 = Guid::CreateUnique();
  const Guid task2 = Guid::CreateUnique(), msg2 = Guid::CreateUnique();
  working->WriteXMPToDisk(task1, msg1, In().mediaInfo);
  working->ExitApp(0);
  working->CloseAssets(task2, msg2, In().items);
  EXPECT_EQ(Relay::StationUtils::DeliverPostedMessages(), 2u);
  ASSERT_EQ(notifier->Records().size(), 2u);
  EXPECT_EQ(notifier->Records()[0].operation, "NotifyWriteXMPToDiskFinished");
  EXPECT_EQ(notifier->Records()[0].taskID, task1);
  EXPECT_EQ(notifier->Records()[0].msgID, msg1);
  EXPECT_EQ(notifier->Records()[1].operation, "NotifyCloseAssetsFinished");
  EXPECT_EQ(notifier->Records()[1].taskID, task2);
  EXPECT_EQ(notifier->Records()[1].msgID, msg2);
}

// Two requests leave two messages queued. Releasing working drops them along with its notifier
// reference, leaving 2: the fixture's and the idle dispatcher's. Delivery then reaches no notifier
// and leaves the queue empty.
TEST_F(ShelfDispatcher, ReleasingTheWorkingDispatcherDropsItsQueuedAnswers) {
  working->ImportXMP(In().taskID, In().msgID, In().path, In().mediaInfoGUID, In().taskItemID);
  working->DeleteAssets(In().taskID, In().msgID, In().items, true, true);
  EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 2u);
  working.reset();
  EXPECT_EQ(notifier->StrongCount(), 2) << "the idle dispatcher's reference only";
  Relay::StationUtils::DeliverPostedMessages();
  EXPECT_TRUE(notifier->Records().empty());
  EXPECT_EQ(Relay::StationUtils::PendingMessageCount(), 0u);
}

// Without SetNotifier the answer is still posted and delivered, so the count is 1, but no notifier
// records it. lonely is released at the end of the test body, before TearDown's checks.
TEST_F(ShelfDispatcher, WorkingDispatcherWithoutNotifierAnswersNobody) {
  InterfaceRef<IShelfDispatcher> lonely = SHD::CreateShelfDispatcher();
  lonely->ImportXMP(In().taskID, In().msgID, In().path, In().mediaInfoGUID, In().taskItemID);
  EXPECT_EQ(Relay::StationUtils::DeliverPostedMessages(), 1u);
  EXPECT_TRUE(notifier->Records().empty());
}

// Two working dispatchers share the queue, yet each answer reaches only the notifier set on its
// own dispatcher. Releasing other drops its reference, leaving only the test's own on
// otherNotifier.
TEST_F(ShelfDispatcher, EachWorkingDispatcherAnswersItsOwnNotifier) {
  InterfaceRef<RecordingNotifier> otherNotifier = Relay::CreateComponent<RecordingNotifier>();
  InterfaceRef<IShelfDispatcher> other = SHD::CreateShelfDispatcher();
  other->SetNotifier(otherNotifier.get());
  working->OpenRoughCut(In().taskID, In().msgID, In().item);
  other->OpenLoggingClip(In().taskID, In().msgID, In().item);
  Relay::StationUtils::DeliverPostedMessages();
  EXPECT_EQ(notifier->Operations(), std::vector<std::string>{"NotifyOpenRoughCutFinished"});
  EXPECT_EQ(otherNotifier->Operations(), std::vector<std::string>{"NotifyOpenLoggingClipFinished"});
  other.reset();
  EXPECT_EQ(otherNotifier->StrongCount(), 1);
}

// SetNotifier releases the previous notifier. Afterwards notifier is held by the fixture and idle
// alone, and later answers go only to replacement.
TEST_F(ShelfDispatcher, ReplacingTheNotifierRedirectsLaterAnswers) {
  InterfaceRef<RecordingNotifier> replacement = Relay::CreateComponent<RecordingNotifier>();
  working->SetNotifier(replacement.get());
  EXPECT_EQ(notifier->StrongCount(), 2) << "the idle dispatcher's reference only";
  working->SelectAssets(In().taskID, In().msgID, In().items);
  Relay::StationUtils::DeliverPostedMessages();
  EXPECT_TRUE(notifier->Records().empty());
  EXPECT_EQ(replacement->Operations(), std::vector<std::string>{"NotifySelectAssetsFinished"});
  // Restoring notifier releases working's reference to replacement, so only the local one remains
  // before it goes out of scope.
  working->SetNotifier(notifier.get());
  EXPECT_EQ(replacement->StrongCount(), 1);
}

TEST_F(ShelfDispatcher, RemovedObserverSeesNothing) {
  // An empty function removes the observer, so calls made by both dispatchers afterwards are not
  // recorded.
  SHD::SetDispatcherCallObserver({});
  working->ExitApp(0);
  idle->ExitApp(0);
  EXPECT_TRUE(calls.empty());
}

// Each dispatcher must return itself for IShelfDispatcher and support RelayUnknown, and it must
// refuse the notifier interface it does not implement.
TEST_F(ShelfDispatcher, BothAnswerQueryInterface) {
  for (IShelfDispatcher* dispatcher : {working.get(), idle.get()}) {
    InterfaceRef<IShelfDispatcher> queried = Relay::QueryInterfaceRef<IShelfDispatcher>(dispatcher);
    EXPECT_EQ(queried.get(), dispatcher);
    EXPECT_TRUE(Relay::QueryInterfaceRef<RelayUnknown>(dispatcher));
    EXPECT_FALSE(Relay::QueryInterfaceRef<DK::IAssetLibraryNotifier>(dispatcher));
  }
}

}  // namespace
