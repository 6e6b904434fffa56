// Routing of panel events: each of the 25 names, delivered as the extension manager
// delivers it, reaches its dispatcher operation with the request's decoded fields
// or gets its answer event; names that differ in letter case, host notification
// names and other station messages reach nothing; the listener registrations
// follow the extension manager's Add and Remove messages.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PanelTestSupport.h"
#include "Relay/PathUtils.h"
#include "fakes/FreshGuids.h"

namespace {

using namespace paneltest;

// T, M and TI are the UTF-8 forms of the fixture's task, message and task-item GUIDs, so expected
// strings can be built by concatenation. kIds is the prefix Describe puts on every dispatcher call
// that carries a task and message, as in "OpenIngestDialog(taskID=…, msgID=…)".
const std::string T = U8(kTask.AsString());
const std::string M = U8(kMsg.AsString());
const std::string TI = U8(kTaskItem.AsString());
const std::string kIds = "taskID=" + T + ", msgID=" + M;

// Renders a media info the way Describe does: type, GUID, path and an empty xmpmeta packet. The
// type defaults to 1; the rough-cut info is rendered as Info(kInfo2, "cuts/b.rcut", 3).
std::string Info(const Guid& guid, const std::string& path, int type = 1) {
  return "info(" + std::to_string(type) + "," + U8(guid.AsString()) + "," + path + ",<x:xmpmeta/>)";
}
// Renders an asset item the way Describe does: type, path, asset GUID, two empty fields, the name,
// two "-" fields and an empty list.
std::string Item(const Guid& asset, const std::string& path, const std::string& name, int type = 1) {
  return "item(" + std::to_string(type) + "," + path + "," + U8(asset.AsString()) + ",,," + name + ",-,-,[])";
}

// The second item's path holds non-ASCII UTF-8 bytes. Its expected rendering in kTwoItems carries
// the same bytes, so the decoder must pass the path through byte for byte.
const std::string kTwoItemsXml = "<assetItemList>" + ItemXml(1, kItem, "clips/a.mxf", "Anchor") +
                                 ItemXml(2, kItem2, "clips/b \xC3\xA9t\xC3\xA9.mxf", "Weather") + "</assetItemList>";
const std::string kTwoItems =
    "[" + Item(kItem, "clips/a.mxf", "Anchor") + ", " + Item(kItem2, "clips/b \xC3\xA9t\xC3\xA9.mxf", "Weather") + "]";
// The second info is built with the "roughCut" kind. kTwoInfos expects that kind rendered as type
// 3, while the plain media info renders as type 1.
const std::string kTwoInfosXml = "<assetMediaInfoList>" + MediaInfoXml(kInfo, "clips/a.mxf") +
                                 MediaInfoXml(kInfo2, "cuts/b.rcut", "roughCut") + "</assetMediaInfoList>";
const std::string kTwoInfos = "[" + Info(kInfo, "clips/a.mxf") + ", " + Info(kInfo2, "cuts/b.rcut", 3) + "]";
// The first result has an asset ID, result ERROR and an error message. The second has no asset ID,
// result OK and no message. This exercises both filled and absent fields.
const std::string kResultsXml =
    "<actionResultList><actionResult><assetID ID=\"" + U8(kAsset.AsString()) +
    "\"/><filePath path=\"clips/a.mxf\"/><result>ERROR</result><errorMessage>disk full</errorMessage></actionResult>"
    "<actionResult><filePath path=\"clips/b.mxf\"/><result>OK</result></actionResult></actionResultList>";
// An ERROR result decodes to status -2147483648 and OK to 0. The missing asset ID and message
// render as empty fields.
const std::string kResults =
    "[result(" + U8(kAsset.AsString()) + ",clips/a.mxf,-2147483648,disk full), result(,clips/b.mxf,0,)]";
// Two paths, so a route that uses only the first one can be told apart from one that uses the
// whole list.
const std::string kFilesXml = "<fileList><filePath path=\"clips/a.xmp\"/><filePath path=\"clips/b.xmp\"/></fileList>";
const std::string kTaskItemXml = "<taskItemID ID=\"" + TI + "\"/>";

// One row of the routing table: the event name and request body sent in, and what the panel must
// do with them.
struct Route {
  std::string name;  // the full event name
  std::string body;  // the request's elements after the header
  // The dispatcher calls expected, each as Describe renders it; fresh holds the
  // GUIDs that CreateUnique gives during the request.
  std::function<std::vector<std::string>(const std::vector<Guid>& fresh)> calls;
  std::vector<std::string> events;  // names of the events sent to the panel
};

// Lets googletest print a Route parameter in failure output by its name alone, instead of trying
// to print the std::function member.
void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

using Calls = std::vector<std::string>;
// Wraps a fixed list of expected calls in the Route::calls shape. The fresh GUIDs are ignored,
// since only routes whose decoding creates a GUID need them.
auto Expect(Calls calls) {
  return [calls](const std::vector<Guid>&) { return calls; };
}

// Builds the 25 routes. The first two answer with a status event and make no dispatcher call;
// every other route makes exactly one call and sends no event. Several routes decode only part of
// their body.
std::vector<Route> Routes() {
  // Examples of partial decoding: ImportXMP and FinishImportFile use only the first file or
  // result. WriteXMPToDisk uses only the first info. ReadXMPFromDisk and ReadRoughCutFromDisk both
  // become ImportXMP with the info's own GUID. A missing useLocalMediaFile decodes to false.
  // ExitApp carries no IDs, and WARN becomes level 1.
  return {
      {kRequestInitInfo, "<extensionID>com.example.panel</extensionID>", Expect({}), {kRequestInitInfoStatus}},
      {kPanel + "RegisterBrowser", "", Expect({}), {kHost + "RegisterBrowserStatus"}},
      {kPanel + "OpenIngestDialog", "", Expect({"OpenIngestDialog(" + kIds + ")"}), {kHost + "OpenIngestDialogStatus"}},
      {kPanel + "ImportXMP",
       kFilesXml + kTaskItemXml,
       [](const std::vector<Guid>& fresh) {
         // fresh[0] is the first GUID created while the request is handled. ImportXMP names its
         // new media info with it. The path is clips/a.xmp even though the list holds two.
         return Calls{"ImportXMP(" + kIds + ", path=clips/a.xmp, mediaInfoGUID=" + U8(fresh[0].AsString()) +
                      ", taskItemID=" + TI + ")"};
       },
       {}},
      {kPanel + "UpdateXMPWithCustomData",
       "<assetMediaInfoList>" + MediaInfoXml(kInfo, "clips/a.mxf") +
           "</assetMediaInfoList><customMetadata><minimumMetadata><namespace URI=\"http://ns.example.com/1/\" "
           "prefix=\"shoot\"><scene>12</scene></namespace><keywords><keyword>news</keyword></keywords>"
           "<storeEmptyInfo>true</storeEmptyInfo></minimumMetadata></customMetadata>"
           "<mediaUseLocalFile>true</mediaUseLocalFile>",
       Expect({"UpdateXMPWithCustomData(" + kIds + ", mediaInfos=[" + Info(kInfo, "clips/a.mxf") +
               "], customMetadata=custom(shoot:http://ns.example.com/1/[scene=12],[news],store), "
               "useLocalMediaFile=true)"}),
       {}},
      {kPanel + "FinishImportFile",
       kResultsXml + kTaskItemXml,
       Expect({"FinishImportFile(" + kIds + ", path=clips/a.mxf, taskItemID=" + TI +
               ", status=-2147483648, errorMessage=disk full)"}),
       {}},
      {kPanel + "RequestThumbnail",
       "<thumbnailRequest><assetID>" + U8(kAsset.AsString()) +
           "</assetID><clipPath>clips/a.mxf</clipPath><startTime>99</startTime></thumbnailRequest>" + kTaskItemXml,
       Expect({"RequestThumbnail(" + kIds + ", clipPath=clips/a.mxf, startTime=99, assetGUID=" + U8(kAsset.AsString()) +
               ", taskItemID=" + TI + ")"}),
       {}},
      {kPanel + "ExportAsset",
       kTwoInfosXml + kTwoItemsXml,
       Expect({"ExportAssets(" + kIds + ", items=" + kTwoItems + ", mediaInfos=" + kTwoInfos + ")"}),
       {}},
      {kPanel + "SendToSplicer",
       kTwoInfosXml + kTwoItemsXml,
       Expect({"SendToSplicer(" + kIds + ", items=" + kTwoItems + ", mediaInfos=" + kTwoInfos + ")"}),
       {}},
      {kPanel + "OpenAsset",
       "<assetItemList>" + ItemXml(1, kItem, "clips/a.mxf", "Anchor") + "</assetItemList>",
       Expect({"OpenLoggingClip(" + kIds + ", item=" + Item(kItem, "clips/a.mxf", "Anchor") + ")"}),
       {}},
      {kPanel + "CreateRoughCut",
       "<filePath path=\"cuts/new.rcut\"/><roughCutUseLocalFile>true</roughCutUseLocalFile>",
       Expect({"CreateRoughCut(" + kIds + ", filePath=cuts/new.rcut, useLocalRoughCutFile=true)"}),
       {}},
      {kPanel + "AppendClips", kTwoItemsXml, Expect({"AppendClips(" + kIds + ", items=" + kTwoItems + ")"}), {}},
      {kPanel + "WriteXMPToDisk",
       kTwoInfosXml,
       Expect({"WriteXMPToDisk(" + kIds + ", mediaInfo=" + Info(kInfo, "clips/a.mxf") + ")"}),
       {}},
      {kPanel + "ReadXMPFromDisk",
       kTwoInfosXml + kTaskItemXml,
       Expect({"ImportXMP(" + kIds + ", path=clips/a.mxf, mediaInfoGUID=" + U8(kInfo.AsString()) +
               ", taskItemID=" + TI + ")"}),
       {}},
      {kPanel + "WriteRoughCutToDisk",
       kTwoInfosXml + kTwoItemsXml,
       Expect({"WriteRoughCutToDisk(" + kIds + ", mediaInfo=" + Info(kInfo, "clips/a.mxf") + ", items=" + kTwoItems +
               ")"}),
       {}},
      {kPanel + "ReadRoughCutFromDisk",
       "<assetMediaInfoList>" + MediaInfoXml(kInfo2, "cuts/b.rcut", "roughCut") + "</assetMediaInfoList>" +
           kTaskItemXml,
       Expect({"ImportXMP(" + kIds + ", path=cuts/b.rcut, mediaInfoGUID=" + U8(kInfo2.AsString()) +
               ", taskItemID=" + TI + ")"}),
       {}},
      {kPanel + "DeleteAsset",
       kTwoItemsXml + "<deleteOnDisk>true</deleteOnDisk>",
       Expect({"DeleteAssets(" + kIds + ", items=" + kTwoItems + ", deleteOnDisk=true, useLocalMediaFile=false)"}),
       {}},
      {kPanel + "ExitApp", "<allowExit>true</allowExit>", Expect({"ExitApp(status=0)"}), {}},
      {kPanel + "SelectAssets", kTwoItemsXml, Expect({"SelectAssets(" + kIds + ", items=" + kTwoItems + ")"}), {}},
      {kPanel + "ReSyncAsset",
       "<fileInfoList><fileInfo><assetID ID=\"" + U8(kAsset.AsString()) +
           "\"/><filePath path=\"clips/a.xmp\"/><fileLastModificationTime>2024-02-02T10:00:00Z"
           "</fileLastModificationTime></fileInfo></fileInfoList>",
       Expect({"ReSyncAssets(" + kIds + ", fileInfos=[file(" + U8(kAsset.AsString()) +
               ",clips/a.xmp,2024-02-02T10:00:00Z)])"}),
       {}},
      {kPanel + "RegisterMonitorXMP",
       kFilesXml,
       Expect({"RegisterMonitorXMP(" + kIds + ", files=[clips/a.xmp, clips/b.xmp])"}),
       {}},
      {kPanel + "UnregisterMonitorXMP",
       kFilesXml,
       Expect({"UnregisterMonitorXMP(" + kIds + ", files=[clips/a.xmp, clips/b.xmp])"}),
       {}},
      {kPanel + "RefreshXMP", kTwoInfosXml, Expect({"RefreshXMP(" + kIds + ", mediaInfos=" + kTwoInfos + ")"}), {}},
      {kPanel + "SaveAssetStatus",
       kResultsXml,
       Expect({"SaveAssetStatus(" + kIds + ", results=" + kResults + ")"}),
       {}},
      {kPanel + "ReportEvent",
       "<event><eventType>WARN</eventType><eventString>The card was removed</eventString>"
       "<showMessage>true</showMessage></event>",
       Expect({"ReportEvent(" + kIds + ", level=1, text=The card was removed, showMessage=true)"}),
       {}},
  };
}

// A Java runtime that exists, so that requestInitInfo shows no box in these tests.
class RoutesTest : public PanelTest {
 protected:
  // The base fixture is set up first. A temporary directory with a bin subdirectory is then named
  // as JavaHome under the test registry key, so the runtime lookup finds an existing directory.
  void SetUp() override {
    PanelTest::SetUp();
    mJava = MakeTempDirectory("jre");
    std::filesystem::create_directory(mJava.string() + "\\bin\\");
    Relay::RegistryKey::SetStringValueForTesting(Relay::RegistryRootKeys::kLocalMachine,
                                                 u"Software\\Norvik\\NorvikJRE\\1.6.0.16", u"JavaHome",
                                                 U16(mJava.string()));
  }
  // The base fixture is torn down before the temporary runtime directory is deleted with
  // everything under it.
  void TearDown() override {
    PanelTest::TearDown();
    std::filesystem::remove_all(mJava);
  }

  // Renders every recorded dispatcher call with Describe, keeping their order. Comparing the
  // result against a route's list therefore checks count and order as well as content.
  std::vector<std::string> DescribedCalls() const {
    std::vector<std::string> calls;
    for (const SHD::DispatcherCall& call : mCalls) calls.push_back(Describe(call));
    return calls;
  }
  // The names of the events sent to the panel, in sending order.
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const SentEvent& event : mEvents) names.push_back(event.name);
    return names;
  }

  std::filesystem::path mJava;
};

// Runs each test below once for every row of Routes().
class RouteTest : public RoutesTest, public testing::WithParamInterface<Route> {};

TEST_P(RouteTest, ReachesItsOperationWithTheDecodedFields) {
  const Route& route = GetParam();
  // Taken before Send. The expected ImportXMP call names fresh[0], which must be the first GUID
  // created during this request.
  const std::vector<Guid> fresh = fakes::FreshGuids(2);
  Send(route.name, Request(route.body));

  EXPECT_EQ(DescribedCalls(), route.calls(fresh));
  EXPECT_EQ(EventNames(), route.events);
  // Depends on SetUp's Java runtime directory; with it in place, no route may show a message box.
  EXPECT_TRUE(VK::ShownMessageBoxes().empty());
}

TEST_P(RouteTest, ANameThatDiffersOnlyInLetterCaseReachesNothing) {
  const Route& route = GetParam();
  std::string lower = route.name;
  std::string upper = route.name;
  // Each char is converted through unsigned char because std::tolower and std::toupper are
  // undefined for negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  // Only the short name's first letter flipped: "registerBrowser", "RequestInitInfo".
  std::string flipped = route.name;
  // This is the first letter after the last dot. A name with no dot gives npos + 1, which wraps to
  // 0, so its first character is flipped. For example, the panel's RegisterBrowser becomes
  // registerBrowser.
  const std::size_t first = flipped.rfind('.') + 1;
  flipped[first] = std::islower(static_cast<unsigned char>(flipped[first]))
                       ? static_cast<char>(std::toupper(static_cast<unsigned char>(flipped[first])))
                       : static_cast<char>(std::tolower(static_cast<unsigned char>(flipped[first])));

  for (const std::string& name : {lower, upper, flipped}) {
    // Guards the test itself: a variant equal to the real name would be routed, and the emptiness
    // checks below would fail for the wrong reason.
    ASSERT_NE(name, route.name);
    Send(name, Request(route.body));
  }
  // The streamed message is evaluated only when the expectation fails, that is when mCalls is
  // non-empty. front() is therefore only reached on a non-empty vector.
  EXPECT_TRUE(mCalls.empty()) << Describe(mCalls.front());
  EXPECT_TRUE(mEvents.empty()) << mEvents.front().name;
  // A case-variant ReadXMPFromDisk or ReadRoughCutFromDisk must not leave a pending read-from-disk
  // request on the connector either.
  EXPECT_FALSE(Connector().GetReadFromDiskRequest());
}

// The same routes reached through the extension manager's own delivery, which posts
// only names that have a listener: after Add every name is delivered.
TEST_P(RouteTest, IsDeliveredOnlyWhileTheListenersAreRegistered) {
  const Route& route = GetParam();
  // Before any Add has been delivered, no name has a listener, so the extension manager reports
  // that it did not deliver the event.
  EXPECT_FALSE(PanexManager::DeliverPanelEvent(U16(route.name), Request(route.body)));
  PanexManager::PostAddConduitListenerEvent();
  Deliver();
  // Taken after the listeners are registered and just before the request, so the GUIDs match those
  // created while the request is handled.
  const std::vector<Guid> fresh = fakes::FreshGuids(2);
  EXPECT_TRUE(PanexManager::DeliverPanelEvent(U16(route.name), Request(route.body)));
  // DeliverPanelEvent only posts. The dispatcher call and the events appear only after Deliver
  // runs the posted work.
  Deliver();
  EXPECT_EQ(DescribedCalls(), route.calls(fresh));
  EXPECT_EQ(EventNames(), route.events);
}

INSTANTIATE_TEST_SUITE_P(AllPanelEvents, RouteTest, testing::ValuesIn(Routes()),
                         [](const testing::TestParamInfo<Route>& info) {
                           // Uses the short name after the last dot as the test name, e.g.
                           // "ExitApp". A name without a dot is used whole.
                           return info.param.name.substr(info.param.name.rfind('.') + 1);
                         });

// Both lists are sorted before comparing, so the order of the table does not matter.
TEST_F(RoutesTest, TheRouteTableCoversEveryListenedNameOnce) {
  std::vector<std::string> routed;
  for (const Route& route : Routes()) routed.push_back(route.name);
  std::vector<std::string> listened = ListenedNames();
  std::sort(routed.begin(), routed.end());
  std::sort(listened.begin(), listened.end());
  EXPECT_EQ(routed, listened);
  // After sorting, duplicates sit next to each other. With equality above, no duplicate here also
  // means no duplicate in the route table.
  EXPECT_EQ(std::adjacent_find(listened.begin(), listened.end()), listened.end());
}

// Host notification names share short names with panel events (AppendClips,
// CreateRoughCut); as event types they are not requests.
TEST_F(RoutesTest, HostNotificationNamesAsEventTypesReachNothing) {
  // Names that must not route: host names, status names, an unprefixed short name, an empty name,
  // the bare prefix, and panel names with a trailing space or an extra letter.
  const std::vector<std::pair<std::string, std::string>> events = {
      {kHost + "AppExit", "<allowExit>true</allowExit>"},
      {kHost + "AppendClips", kTwoItemsXml},
      {kHost + "CreateRoughCut", "<filePath path=\"cuts/new.rcut\"/>"},
      {kHost + "RegisterBrowserStatus", ""},
      {kHost + "ImportXMPStatus", kTwoInfosXml},
      {kRequestInitInfoStatus, "<extensionID>x</extensionID>"},
      {"RegisterBrowser", ""},
      {"", ""},
      {kPanel, ""},
      {kPanel + "ExitApp ", "<allowExit>true</allowExit>"},
      {kPanel + "ExitAppX", "<allowExit>true</allowExit>"},
  };
  for (const auto& [name, body] : events) Send(name, Request(body));
  EXPECT_TRUE(mCalls.empty()) << Describe(mCalls.front());
  EXPECT_TRUE(mEvents.empty()) << mEvents.front().name;
  // Neither the host's RegisterBrowserStatus nor the unprefixed RegisterBrowser may record a
  // browser ID.
  EXPECT_TRUE(PanexManager::GetBrowserID().empty());
}

// A message type with no content of its own, used only to check that the panel station ignores
// messages that are neither Add, Remove nor a panel event.
class UnrelatedMessage final : public Relay::MessageImpl<UnrelatedMessage> {};

TEST_F(RoutesTest, OtherStationMessagesAreIgnored) {
  Relay::StationUtils::PostMessageToUIThread(PanexManager::GetPanexStationID(), UnrelatedMessage(), true);
  EXPECT_NO_THROW(Deliver());
  // An unrelated message must not be taken for an Add: no listener is registered after it is
  // delivered.
  EXPECT_TRUE(PanexManager::ConduitEventListeners().empty());
  EXPECT_TRUE(mCalls.empty());
  EXPECT_TRUE(mEvents.empty());
}

// SetUp installs an observer that records each registration change in order, as "+name" for an add
// and "-name" for a removal.
class ListenerTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    PanexManager::SetListenerObserver(
        [this](bool added, const String& name) { mChanges.push_back((added ? "+" : "-") + U8(name)); });
  }
  // The extension manager's current listener names, in its own order, as UTF-8.
  std::vector<std::string> Listeners() const {
    std::vector<std::string> names;
    for (const String& name : PanexManager::ConduitEventListeners()) names.push_back(U8(name));
    return names;
  }
  // Every listened name with the given mark in front, in ListenedNames order, matching the format
  // the observer records.
  static std::vector<std::string> Marked(const char* mark) {
    std::vector<std::string> marked;
    for (const std::string& name : ListenedNames()) marked.push_back(mark + name);
    return marked;
  }

  std::vector<std::string> mChanges;
};

TEST_F(ListenerTest, NothingIsRegisteredUntilTheExtensionManagerAsks) {
  EXPECT_TRUE(Listeners().empty());
  PanexManager::PostAddConduitListenerEvent();
  // Posting the Add only queues it; registration happens when Deliver runs it on the station.
  EXPECT_TRUE(Listeners().empty()) << "registered before delivery";
  Deliver();
  // The registered names must match ListenedNames in order, not just as a set.
  EXPECT_EQ(Listeners(), ListenedNames());
  EXPECT_EQ(mChanges, Marked("+"));
}

TEST_F(ListenerTest, RemoveDropsTheSameNamesInTheSameOrderAndAddRegistersThemAgain) {
  PanexManager::PostAddConduitListenerEvent();
  PanexManager::PostRemoveConduitListenerEvent();
  PanexManager::PostAddConduitListenerEvent();
  // One Deliver runs all three queued messages in the order they were posted. The expected changes
  // are therefore every add, then every removal, then every add again.
  Deliver();

  std::vector<std::string> expected = Marked("+");
  const std::vector<std::string> removed = Marked("-");
  expected.insert(expected.end(), removed.begin(), removed.end());
  const std::vector<std::string> again = Marked("+");
  expected.insert(expected.end(), again.begin(), again.end());
  EXPECT_EQ(mChanges, expected);
  EXPECT_EQ(Listeners(), ListenedNames());
}

// The extension manager matches a removal by name and data pointer: removing each
// name with a null pointer empties the list only if every one was added with null.
TEST_F(ListenerTest, EveryRegistrationCarriesANullDataPointer) {
  PanexManager::PostAddConduitListenerEvent();
  Deliver();
  int marker = 0;
  // Removal is matched by name and data pointer. A non-null pointer must therefore leave every
  // registration in place.
  for (const std::string& name : ListenedNames()) PanexManager::RemoveConduitEventListener(U16(name), &marker);
  EXPECT_EQ(Listeners(), ListenedNames()) << "a registration carried a non-null data pointer";
  // Removal with a null pointer must remove every registration.
  for (const std::string& name : ListenedNames()) PanexManager::RemoveConduitEventListener(U16(name), nullptr);
  EXPECT_TRUE(Listeners().empty());
}

// The connector keeps no record of its registrations: two Adds register twice, and
// a Remove without an Add removes nothing and throws nothing.
TEST_F(ListenerTest, RegistrationFollowsEveryRequestWithoutBookkeeping) {
  PanexManager::PostRemoveConduitListenerEvent();
  // A Remove with nothing registered must neither throw nor report any change to the observer.
  EXPECT_NO_THROW(Deliver());
  EXPECT_TRUE(mChanges.empty());

  PanexManager::PostAddConduitListenerEvent();
  PanexManager::PostAddConduitListenerEvent();
  Deliver();
  // Two Adds keep both sets of registrations, so every name is listed twice.
  EXPECT_EQ(Listeners().size(), 2 * ListenedNames().size());
}

// A connector that is gone hears nothing on the station any more.
TEST_F(ListenerTest, TheConnectorLeavesTheStationWhenItGoes) {
  // The connector is destroyed before the Add is posted and before the ExitApp request is sent.
  // Afterwards no listener may be registered and no call recorded.
  mConnector = {};
  PanexManager::PostAddConduitListenerEvent();
  Send(kPanel + "ExitApp", Request("<allowExit>true</allowExit>"));
  EXPECT_TRUE(Listeners().empty());
  EXPECT_TRUE(mCalls.empty());
}

}  // namespace
