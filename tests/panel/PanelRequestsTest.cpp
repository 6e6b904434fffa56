// Request handling beyond the routing: the XMP read flag across requests, requests
// that do not decode or find an empty list, the event level of ReportEvent, the
// choice OpenAsset makes, DeleteAsset's flags, the lists AppendClips and
// ReSyncAsset need, and the two requests answered at once.
#include <fstream>
#include <string>
#include <vector>

#include "AC/AssetConnector.h"
#include "PanelTestSupport.h"
#include "Protocol/Events.h"
#include "ShelfDispatcher/ShelfDispatcher.h"

namespace {

using namespace paneltest;

// The task and message IDs as UTF-8, spliced into request XML and into the expected call
// descriptions, where kIds is the text Describe prints for the two IDs of each call.
const std::string T = U8(kTask.AsString());
const std::string M = U8(kMsg.AsString());
const std::string kIds = "taskID=" + T + ", msgID=" + M;
// One media info under kInfo at clips/a.mxf, the list a ReadXMPFromDisk request or a registering
// request carries.
const std::string kInfoXml = "<assetMediaInfoList>" + MediaInfoXml(kInfo, "clips/a.mxf") + "</assetMediaInfoList>";
// A rough-cut media info under kInfo2, the list ReadRoughCutFromDisk needs; its GUID differs from
// kInfoXml's, so the two never stand for one asset.
const std::string kRoughCutInfoXml =
    "<assetMediaInfoList>" + MediaInfoXml(kInfo2, "cuts/b.rcut", "roughCut") + "</assetMediaInfoList>";

class RequestTest : public PanelTest {
 protected:
  // Describes each recorded dispatcher call in the order it was made, so a test compares the whole
  // sequence with one vector of strings; no calls gives an empty vector.
  std::vector<std::string> DescribedCalls() const {
    std::vector<std::string> calls;
    for (const SHD::DispatcherCall& call : mCalls) calls.push_back(Describe(call));
    return calls;
  }

  // The flag is set by a panel request, so that a test can start from either value.
  void ReadFromDisk() { Send(kPanel + "ReadXMPFromDisk", Request(kInfoXml)); }
  // An ImportXMP request with one file; after it the flag reads false, as the import test below
  // checks.
  void Import() { Send(kPanel + "ImportXMP", Request("<fileList><filePath path=\"clips/a.mxf\"/></fileList>")); }

  // Sends the read-finished notification for kTask, kMsg, kInfo and kTaskItem, with empty timing
  // and empty strings; a result of 0 is reported as success and -1 as ERROR in the tests below.
  void NotifyRead(std::int32_t result, const String& path, const DK::XMPPacket& xmp) {
    Notifier().NotifyReadXMPFromDiskFinished(kTask, kMsg, result, path, kInfo, DK::MediaTimingInfo(), xmp, u"", u"",
                                             kTaskItem);
  }
};

// --- The XMP read flag.

TEST_F(RequestTest, AfterReadXMPFromDiskTheResultIsReportedAsADiskReadAndRefreshesTheProject) {
  // Registered under kInfo2, not the notification's kInfo, and sharing only the path clips/a.mxf,
  // with the packet "old", so a refresh shows as a changed packet on this object.
  const auto known =
      DK::AssetMediaInfo::Create(DK::kAssetMediaType_MasterClip, kInfo2, u"clips/a.mxf",
                                 DK::XMPPacket(new std::string("old")), u"", u"", u"", u"", u"", u"", u"", false);
  DK::QVProject::GetInstance()->RegisterAssetMediaInfo(known);
  // A fresh fixture starts with the flag false; the request below must be what sets it.
  EXPECT_FALSE(Connector().GetReadFromDiskRequest());

  ReadFromDisk();
  EXPECT_TRUE(Connector().GetReadFromDiskRequest());
  const DK::XMPPacket packet(new std::string("<x:xmpmeta>new</x:xmpmeta>"));
  // Result 0 is a successful read carrying the new packet.
  NotifyRead(0, u"clips/a.mxf", packet);

  ASSERT_EQ(mEvents.size(), 1u);
  EXPECT_EQ(mEvents[0].name, kHost + "ReadXMPFromDiskStatus");
  // The success with the flag set replaced the registered media info's packet with the
  // notification's bytes.
  EXPECT_EQ(*known->GetXMPString(), "<x:xmpmeta>new</x:xmpmeta>");
  // The flag outlives the notification, so a second disk read would be reported the same way.
  EXPECT_TRUE(Connector().GetReadFromDiskRequest()) << "the notification changed the flag";
}

// A failed read with the flag set still takes the disk-read event name but carries ERROR and
// leaves the known packet as "old".
TEST_F(RequestTest, AFailedDiskReadIsReportedAsADiskReadButRefreshesNothing) {
  const auto known =
      DK::AssetMediaInfo::Create(DK::kAssetMediaType_MasterClip, kInfo2, u"clips/a.mxf",
                                 DK::XMPPacket(new std::string("old")), u"", u"", u"", u"", u"", u"", u"", false);
  DK::QVProject::GetInstance()->RegisterAssetMediaInfo(known);
  ReadFromDisk();
  NotifyRead(-1, u"clips/a.mxf", DK::XMPPacket(new std::string("new")));
  ASSERT_EQ(mEvents.size(), 1u);
  EXPECT_EQ(mEvents[0].name, kHost + "ReadXMPFromDiskStatus");
  // The payload is decoded back into a message to read its result field.
  EXPECT_EQ(Decode(U16(mEvents[0].payload))->result, u"ERROR");
  EXPECT_EQ(*known->GetXMPString(), "old");
}

// ImportXMP after ReadXMPFromDisk clears the flag, so the same successful notification is named as
// an import and refreshes nothing.
TEST_F(RequestTest, AfterImportXMPTheResultIsReportedAsAnImportAndRefreshesNothing) {
  const auto known =
      DK::AssetMediaInfo::Create(DK::kAssetMediaType_MasterClip, kInfo2, u"clips/a.mxf",
                                 DK::XMPPacket(new std::string("old")), u"", u"", u"", u"", u"", u"", u"", false);
  DK::QVProject::GetInstance()->RegisterAssetMediaInfo(known);
  ReadFromDisk();
  Import();
  EXPECT_FALSE(Connector().GetReadFromDiskRequest());
  NotifyRead(0, u"clips/a.mxf", DK::XMPPacket(new std::string("new")));
  ASSERT_EQ(mEvents.size(), 1u);
  EXPECT_EQ(mEvents[0].name, kHost + "ImportXMPStatus");
  EXPECT_EQ(*known->GetXMPString(), "old");
}

// ReadRoughCutFromDisk sets the same flag, and the flag, not the kind of notification, picks the
// event name.
TEST_F(RequestTest, ReadRoughCutFromDiskSelectsTheDiskReadEventsToo) {
  Send(kPanel + "ReadRoughCutFromDisk", Request(kRoughCutInfoXml));
  EXPECT_TRUE(Connector().GetReadFromDiskRequest());
  Notifier().NotifyReadRoughCutFromDiskFinished(kTask, kMsg, 0, u"cuts/b.rcut", kInfo2, {}, kTaskItem);
  NotifyRead(0, u"clips/a.mxf", DK::XMPPacket(new std::string("x")));
  Import();
  Notifier().NotifyReadRoughCutFromDiskFinished(kTask, kMsg, 0, u"cuts/b.rcut", kInfo2, {}, kTaskItem);

  // The third event comes from a rough-cut notification after Import, yet it is named
  // ImportXMPStatus, since Import cleared the shared flag.
  ASSERT_EQ(mEvents.size(), 3u);
  EXPECT_EQ(mEvents[0].name, kHost + "ReadRoughCutFromDiskStatus");
  EXPECT_EQ(mEvents[1].name, kHost + "ReadXMPFromDiskStatus");
  EXPECT_EQ(mEvents[2].name, kHost + "ImportXMPStatus");
}

// Requests that change nothing: text that does not decode, and lists that are
// empty where the request needs their first entry.
struct Unchanged {
  // Names the case in test names and failure output.
  std::string label;
  // The full event name the request is sent under.
  std::string name;
  // The raw request text, well formed or not.
  String data;
};
// Makes gtest print the label instead of the struct's bytes.
void PrintTo(const Unchanged& c, std::ostream* out) { *out << c.label; }

// Each case is run from both values of the flag, so a dropped request is shown neither to set nor
// to clear it.
class FlagUnchangedTest : public RequestTest, public testing::WithParamInterface<std::tuple<bool, Unchanged>> {};

TEST_P(FlagUnchangedTest, LeavesTheFlagAndCallsNothing) {
  // True comes from ReadFromDisk alone; false from ReadFromDisk followed by Import, which clears
  // it.
  const auto& [startTrue, c] = GetParam();
  if (startTrue) {
    ReadFromDisk();
  } else {
    ReadFromDisk();
    Import();
  }
  // Confirms the setup reached the intended starting value before the case runs.
  ASSERT_EQ(Connector().GetReadFromDiskRequest(), startTrue);
  // The setup requests may have recorded calls of their own; only the case's request must leave
  // the list empty.
  mCalls.clear();

  Send(c.name, c.data);
  EXPECT_EQ(Connector().GetReadFromDiskRequest(), startTrue);
  // gtest builds the message only when the expectation fails, so front() is read only when the
  // list is not empty.
  EXPECT_TRUE(mCalls.empty()) << Describe(mCalls.front());
  EXPECT_TRUE(mEvents.empty());
}

// The cases cover text that is not well formed, a missing list, an empty list, a list holding only
// empty paths, and a request led by a DOCTYPE that declares an entity, which is dropped like text
// that does not decode.
INSTANTIATE_TEST_SUITE_P(
    Requests, FlagUnchangedTest,
    testing::Combine(
        testing::Bool(),
        testing::Values(Unchanged{"ImportNotWellFormed", kPanel + "ImportXMP", u"<browserMessage><fileList>"},
                        Unchanged{"ImportNoFiles", kPanel + "ImportXMP", Request("")},
                        Unchanged{"ImportOnlyEmptyPaths", kPanel + "ImportXMP",
                                  Request("<fileList><filePath path=\"\"/></fileList>")},
                        Unchanged{"ReadXMPNotWellFormed", kPanel + "ReadXMPFromDisk", u"<browserMessage"},
                        Unchanged{"ReadXMPNoMediaInfo", kPanel + "ReadXMPFromDisk", Request("")},
                        Unchanged{"ReadXMPEmptyList", kPanel + "ReadXMPFromDisk", Request("<assetMediaInfoList/>")},
                        Unchanged{"ReadRoughCutNotWellFormed", kPanel + "ReadRoughCutFromDisk", u"&"},
                        Unchanged{"ReadRoughCutNoMediaInfo", kPanel + "ReadRoughCutFromDisk", Request("")},
                        Unchanged{"ReadWithDoctype", kPanel + "ReadXMPFromDisk",
                                  u"<!DOCTYPE b [<!ENTITY e \"x\">]>" + Request(kInfoXml)})),
    [](const testing::TestParamInfo<std::tuple<bool, Unchanged>>& info) {
      // The suffix keeps the combined names unique, e.g. ImportNoFiles_FromTrue and
      // ImportNoFiles_FromFalse.
      return std::get<1>(info.param).label + (std::get<0>(info.param) ? "_FromTrue" : "_FromFalse");
    });

// Every request that needs the first entry of a list is dropped when the list is
// empty: no dispatcher call, no answer.
class EmptyListTest : public RequestTest, public testing::WithParamInterface<Unchanged> {};

// Also shows a dropped read request does not set the flag, which starts false in a fresh fixture.
TEST_P(EmptyListTest, IsDropped) {
  // Registrations are not checked: OpenAsset and AppendClips bring a media info list, and the
  // tests below show such requests still register it.
  Send(GetParam().name, GetParam().data);
  EXPECT_TRUE(mCalls.empty()) << Describe(mCalls.front());
  EXPECT_TRUE(mEvents.empty());
  EXPECT_FALSE(Connector().GetReadFromDiskRequest());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, EmptyListTest,
    testing::Values(Unchanged{"ImportXMP", kPanel + "ImportXMP", Request("<taskItemID ID=\"" + T + "\"/>")},
                    Unchanged{"FinishImportFile", kPanel + "FinishImportFile", Request("<actionResultList/>")},
                    Unchanged{"WriteXMPToDisk", kPanel + "WriteXMPToDisk", Request("")},
                    Unchanged{"WriteRoughCutToDisk", kPanel + "WriteRoughCutToDisk",
                              Request("<assetItemList>" + ItemXml(1, kItem, "cuts/b.rcut", "Cut", "roughCut") +
                                      "</assetItemList>")},
                    Unchanged{"ReadXMPFromDisk", kPanel + "ReadXMPFromDisk", Request("")},
                    Unchanged{"ReadRoughCutFromDisk", kPanel + "ReadRoughCutFromDisk", Request("")},
                    Unchanged{"OpenAsset", kPanel + "OpenAsset", Request(kInfoXml)},
                    Unchanged{"AppendClips", kPanel + "AppendClips", Request(kInfoXml)},
                    Unchanged{"ReSyncAsset", kPanel + "ReSyncAsset", Request("<fileInfoList/>")}),
    [](const testing::TestParamInfo<Unchanged>& info) { return info.param.label; });

// Text that does not decode makes every handler but requestInitInfo do nothing.
class UndecodableTest : public RequestTest, public testing::WithParamInterface<std::string> {};

// Five texts are sent in turn: an unclosed element, an empty text, plain words, two root elements
// and an undefined entity; none may reach the dispatcher, the event sink, the project or the
// browser identity.
TEST_P(UndecodableTest, ReachesNothing) {
  const std::string& name = GetParam();
  for (const String& data : {String(u"<browserMessage><allowExit>true</allowExit>"), String(u""), String(u"not xml"),
                             String(u"<a/><b/>"), String(u"<a>&undefined;</a>")}) {
    Send(name, data);
  }
  EXPECT_TRUE(mCalls.empty()) << Describe(mCalls.front());
  EXPECT_TRUE(mEvents.empty()) << mEvents.front().name;
  EXPECT_TRUE(mRegistered.empty());
  EXPECT_TRUE(PanexManager::GetBrowserID().empty());
}

// Every listened request name except kRequestInitInfo, which the comment above leaves out.
std::vector<std::string> DecodingNames() {
  std::vector<std::string> names;
  for (const std::string& name : ListenedNames()) {
    if (name != kRequestInitInfo) names.push_back(name);
  }
  return names;
}

INSTANTIATE_TEST_SUITE_P(AllDecodingRequests, UndecodableTest, testing::ValuesIn(DecodingNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Names a test by the text after the last dot, e.g. "a.b.ImportXMP"
                           // gives "ImportXMP"; with no dot rfind returns npos, npos + 1 wraps to
                           // 0 and the whole name is kept.
                           return info.param.substr(info.param.rfind('.') + 1);
                         });

// --- ReportEvent.

struct LevelCase {
  std::string label;
  std::string event;  // the event element's children
  // The call description that follows the IDs: the level number, the text and the show flag.
  std::string expected;
};
void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.label; }

class ReportEventTest : public RequestTest, public testing::WithParamInterface<LevelCase> {};

// One ReportEvent request gives exactly one dispatcher call; the cases map INFO to 0, WARN to 1
// and ERROR to 2, matching the whole type with A to Z folded, so WARNING and " WARN" fall to 0.
TEST_P(ReportEventTest, PassesTheLevelTheTextAndTheShowFlag) {
  Send(kPanel + "ReportEvent", Request("<event>" + GetParam().event + "</event>"));
  // A missing showMessage reads as false and a missing eventString as empty text, as the NoType
  // and NoEvent cases show.
  EXPECT_EQ(DescribedCalls(), std::vector<std::string>{"ReportEvent(" + kIds + ", " + GetParam().expected + ")"});
}

// An unknown type is reported as information: the text still reaches the host,
// and nothing in it says it is more severe.
INSTANTIATE_TEST_SUITE_P(
    Levels, ReportEventTest,
    testing::Values(LevelCase{"Info", "<eventType>INFO</eventType><eventString>i</eventString>",
                              "level=0, text=i, showMessage=false"},
                    LevelCase{"Warn",
                              "<eventType>WARN</eventType><eventString>w</eventString><showMessage>true</showMessage>",
                              "level=1, text=w, showMessage=true"},
                    LevelCase{"WarnLowerCase", "<eventType>warn</eventType><eventString>w</eventString>",
                              "level=1, text=w, showMessage=false"},
                    LevelCase{"WarnMixedCase", "<eventType>wArN</eventType><eventString>w</eventString>",
                              "level=1, text=w, showMessage=false"},
                    LevelCase{"Error",
                              "<eventType>ERROR</eventType><eventString>The card \xC3\xA9 was removed</eventString>"
                              "<showMessage>true</showMessage>",
                              "level=2, text=The card \xC3\xA9 was removed, showMessage=true"},
                    LevelCase{"ErrorLowerCase", "<eventType>error</eventType><eventString>e</eventString>",
                              "level=2, text=e, showMessage=false"},
                    LevelCase{"InfoLowerCase", "<eventType>info</eventType><eventString>i</eventString>",
                              "level=0, text=i, showMessage=false"},
                    LevelCase{"UnknownKeepsItsText",
                              "<eventType>DEBUG</eventType><eventString>kept</eventString>"
                              "<showMessage>true</showMessage>",
                              "level=0, text=kept, showMessage=true"},
                    LevelCase{"Longer", "<eventType>WARNING</eventType><eventString>x</eventString>",
                              "level=0, text=x, showMessage=false"},
                    LevelCase{"Padded", "<eventType> WARN</eventType><eventString>x</eventString>",
                              "level=0, text=x, showMessage=false"},
                    // Only A to Z fold: the dotless and dotted i of other scripts do not.
                    LevelCase{"OtherScriptLetters", "<eventType>\xC4\xB0NFO</eventType><eventString>x</eventString>",
                              "level=0, text=x, showMessage=false"},
                    LevelCase{"OtherScriptWarn", "<eventType>W\xC3\x80RN</eventType><eventString>x</eventString>",
                              "level=0, text=x, showMessage=false"},
                    LevelCase{"NoType", "<eventString>x</eventString>", "level=0, text=x, showMessage=false"},
                    LevelCase{"NoEvent", "", "level=0, text=, showMessage=false"}),
    [](const testing::TestParamInfo<LevelCase>& info) { return info.param.label; });

// --- OpenAsset.

struct OpenCase {
  std::string label;
  std::string items;          // the assetItemList's entries
  std::string expected;       // the one call, or empty
  std::size_t registrations;  // of the request's one media info
};
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.label; }

class OpenAssetTest : public RequestTest, public testing::WithParamInterface<OpenCase> {};

// Whether or not an item is opened, the media info ends up in the project and no answer is sent.
TEST_P(OpenAssetTest, OpensOneItemByTheTypeOfTheFirst) {
  const OpenCase& c = GetParam();
  Send(kPanel + "OpenAsset", Request(kInfoXml + "<assetItemList>" + c.items + "</assetItemList>"));
  // An empty expected string stands for no call at all.
  EXPECT_EQ(DescribedCalls(), c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected});
  // Each request registers its media info once; a second registration follows when the first item
  // by order has a known type, even where a second item then stops the call, as TwoMasterClips and
  // FirstByOrder show.
  ASSERT_EQ(mRegistered.size(), c.registrations);
  // Every registration, the first or the second, is of the request's one media info, kInfo.
  for (const auto& info : mRegistered) EXPECT_EQ(info->GetAssetMediaInfoGUID(), kInfo);
  EXPECT_TRUE(DK::QVProject::GetInstance()->FindAssetMediaInfo(kInfo));
  EXPECT_TRUE(mEvents.empty());
}

// The description of the opened item: type number, path, kItem, an empty field, kInfo and the name
// One; the cases use 1 for masterClip, 2 for subClip, 3 for roughCut and 4 for rcSubClip.
std::string OpenedItem(int type, const std::string& path) {
  return "item=item(" + std::to_string(type) + "," + path + "," + U8(kItem.AsString()) + ",," + U8(kInfo.AsString()) +
         ",One,-,-,[])";
}

// Clips and subclips open as logging clips, rough cuts and their subclips as rough cuts; two items
// open nothing, and the type text must match exactly, so MasterClip is unknown.
INSTANTIATE_TEST_SUITE_P(
    Items, OpenAssetTest,
    testing::Values(OpenCase{"MasterClip", ItemXml(1, kItem, "clips/a.mxf", "One", "masterClip", kInfo),
                             "OpenLoggingClip(" + kIds + ", " + OpenedItem(1, "clips/a.mxf") + ")", 2},
                    OpenCase{"SubClip", ItemXml(1, kItem, "clips/a.mxf", "One", "subClip", kInfo),
                             "OpenLoggingClip(" + kIds + ", " + OpenedItem(2, "clips/a.mxf") + ")", 2},
                    OpenCase{"RoughCut", ItemXml(1, kItem, "cuts/b.rcut", "One", "roughCut", kInfo),
                             "OpenRoughCut(" + kIds + ", " + OpenedItem(3, "cuts/b.rcut") + ")", 2},
                    OpenCase{"RoughCutSubClip", ItemXml(1, kItem, "cuts/b.rcut", "One", "rcSubClip", kInfo),
                             "OpenRoughCut(" + kIds + ", " + OpenedItem(4, "cuts/b.rcut") + ")", 2},
                    OpenCase{"TwoMasterClips",
                             ItemXml(1, kItem, "clips/a.mxf", "One", "masterClip", kInfo) +
                                 ItemXml(2, kItem2, "clips/b.mxf", "Two", "masterClip"),
                             "", 2},
                    OpenCase{"TwoRoughCuts",
                             ItemXml(1, kItem, "cuts/b.rcut", "One", "roughCut", kInfo) +
                                 ItemXml(2, kItem2, "cuts/c.rcut", "Two", "roughCut"),
                             "", 2},
                    // The type of the first item in order, not in the document, decides.
                    OpenCase{"FirstByOrder",
                             ItemXml(2, kItem2, "clips/b.mxf", "Two", "unKnown") +
                                 ItemXml(1, kItem, "cuts/b.rcut", "One", "roughCut", kInfo),
                             "", 2},
                    OpenCase{"UnknownType", ItemXml(1, kItem, "clips/a.mxf", "One", "unKnown", kInfo), "", 1},
                    OpenCase{"OtherTypeText", ItemXml(1, kItem, "clips/a.mxf", "One", "MasterClip", kInfo), "", 1},
                    OpenCase{"NoItems", "", "", 1}),
    [](const testing::TestParamInfo<OpenCase>& info) { return info.param.label; });

// --- DeleteAsset, AppendClips, ReSyncAsset.

TEST_F(RequestTest, DeleteAssetPassesTrueOnlyForFlagsThatAreTrue) {
  // An item with no media info GUID, which shows as two empty fields in the description below.
  const std::string items = "<assetItemList>" + ItemXml(1, kItem, "clips/a.mxf", "One") + "</assetItemList>";
  // Only this first request carries a media info list, which is why one registration is expected
  // in all.
  Send(kPanel + "DeleteAsset", Request(kInfoXml + items + "<deleteOnDisk>true</deleteOnDisk>"));
  Send(kPanel + "DeleteAsset",
       Request(items + "<deleteOnDisk>true</deleteOnDisk><mediaUseLocalFile>true</mediaUseLocalFile>"));
  Send(kPanel + "DeleteAsset",
       Request(items + "<deleteOnDisk>false</deleteOnDisk><mediaUseLocalFile>true</mediaUseLocalFile>"));
  // With neither element present both flags are passed as false.
  Send(kPanel + "DeleteAsset", Request(items));

  const std::string item = "items=[item(1,clips/a.mxf," + U8(kItem.AsString()) + ",,,One,-,-,[])]";
  EXPECT_EQ(DescribedCalls(),
            (std::vector<std::string>{
                "DeleteAssets(" + kIds + ", " + item + ", deleteOnDisk=true, useLocalMediaFile=false)",
                "DeleteAssets(" + kIds + ", " + item + ", deleteOnDisk=true, useLocalMediaFile=true)",
                "DeleteAssets(" + kIds + ", " + item + ", deleteOnDisk=false, useLocalMediaFile=true)",
                "DeleteAssets(" + kIds + ", " + item + ", deleteOnDisk=false, useLocalMediaFile=false)",
            }));
  // The three requests without a media info list register nothing.
  ASSERT_EQ(mRegistered.size(), 1u);
  EXPECT_EQ(mRegistered[0]->GetAssetMediaInfoGUID(), kInfo);
}

// A missing item list stops only the dispatcher call; the media info is still registered, and the
// second request registers it again, giving two.
TEST_F(RequestTest, AppendClipsWithoutItemsRegistersTheMediaInfosButCallsNothing) {
  Send(kPanel + "AppendClips", Request(kInfoXml));
  EXPECT_TRUE(mCalls.empty()) << Describe(mCalls.front());
  ASSERT_EQ(mRegistered.size(), 1u);
  EXPECT_EQ(mRegistered[0]->GetAssetMediaInfoGUID(), kInfo);

  Send(kPanel + "AppendClips",
       Request(kInfoXml + "<assetItemList>" + ItemXml(1, kItem, "clips/a.mxf", "One") + "</assetItemList>"));
  ASSERT_EQ(mCalls.size(), 1u);
  EXPECT_EQ(mCalls[0].operation, "AppendClips");
  EXPECT_EQ(mRegistered.size(), 2u);
}

// The media infos are known to the project before the dispatcher sees the request.
TEST_F(RequestTest, RegisteringRequestsRegisterBeforeTheDispatcherCall) {
  // The project's registration observer and the dispatcher's call observer write to one vector,
  // which gives the order across the two.
  std::vector<std::string> order;
  DK::QVProject::GetInstance()->SetRegistrationObserver(
      [&](const boost::shared_ptr<DK::AssetMediaInfo>&) { order.push_back("register"); });
  SHD::SetDispatcherCallObserver([&](const SHD::DispatcherCall& call) { order.push_back(call.operation); });
  const std::string items =
      "<assetItemList>" + ItemXml(1, kItem, "clips/a.mxf", "One", "masterClip", kInfo) + "</assetItemList>";
  for (const char* name : {"DeleteAsset", "AppendClips", "SelectAssets", "OpenAsset"}) {
    Send(kPanel + name, Request(kInfoXml + items));
  }
  // Each request registers before its call; OpenAsset registers twice, as its first item has a
  // known type, before OpenLoggingClip.
  EXPECT_EQ(order, (std::vector<std::string>{"register", "DeleteAssets", "register", "AppendClips", "register",
                                             "SelectAssets", "register", "register", "OpenLoggingClip"}));
}

// Neither a missing fileInfoList nor one holding no file info entries reaches the dispatcher.
TEST_F(RequestTest, ReSyncAssetWithoutFileInfosCallsNothing) {
  Send(kPanel + "ReSyncAsset", Request(""));
  Send(kPanel + "ReSyncAsset", Request("<fileInfoList><other/></fileInfoList>"));
  EXPECT_TRUE(mCalls.empty()) << Describe(mCalls.front());
  EXPECT_TRUE(mEvents.empty());
}

// A new media info GUID for every import, never the null one.
TEST_F(RequestTest, ImportXMPDrawsANewMediaInfoGuidForEveryRequest) {
  // Two identical imports, so any difference between their GUIDs is drawn by the connector.
  Import();
  Import();
  const std::vector<SHD::DispatcherCall> calls = CallsOf("ImportXMP");
  ASSERT_EQ(calls.size(), 2u);
  // The GUID is read from the argument recorded under the name mediaInfoGUID.
  const Guid first = calls[0].Get<Guid>("mediaInfoGUID");
  const Guid second = calls[1].Get<Guid>("mediaInfoGUID");
  EXPECT_FALSE(first.IsNull());
  EXPECT_FALSE(second.IsNull());
  EXPECT_NE(first, second);
}

// --- The two requests answered at once.

TEST_F(RequestTest, RegisterBrowserSetsTheIdentityThenAnswersWithTheHost) {
  // Both observers write to one vector, which orders setting the identity against sending the
  // answer.
  std::vector<std::string> order;
  PanexManager::SetBrowserIDObserver([&](const std::string& id) { order.push_back("identity " + id); });
  PanexManager::SetEventSink([&](const std::string& name, const std::string& payload) {
    order.push_back("event " + name);
    // Replacing the sink also replaces what fills mEvents, so the event is recorded here by hand.
    mEvents.push_back({name, payload});
  });
  // The attribute below escapes &, < and >; the identity must be that text unescaped once.
  const std::string browser = "B \xC3\xA9 & <1>";
  Send(kPanel + "RegisterBrowser", U16("<browserMessage><browserID ID=\"B \xC3\xA9 &amp; &lt;1&gt;\"/><msgID ID=\"" +
                                       M + "\"/><taskID ID=\"" + T + "\"/></browserMessage>"));

  EXPECT_EQ(PanexManager::GetBrowserID(), browser);
  EXPECT_EQ(order, (std::vector<std::string>{"identity " + browser, "event " + kHost + "RegisterBrowserStatus"}));
  ASSERT_EQ(mEvents.size(), 1u);
  ParsedDocument answer(mEvents[0].payload);
  ASSERT_TRUE(answer.Ok()) << answer.Why();
  // The answer's children come in this order, with host last.
  EXPECT_EQ(ChildNames(answer.Root()), (std::vector<std::string>{"browserID", "msgID", "taskID", "result", "host"}));
  EXPECT_EQ(Attribute(Child(answer.Root(), "browserID"), "ID"), browser);
  EXPECT_EQ(Attribute(Child(answer.Root(), "msgID"), "ID"), M);
  EXPECT_EQ(Attribute(Child(answer.Root(), "taskID"), "ID"), T);
  EXPECT_EQ(TextContent(Child(answer.Root(), "result")), "OK");
  EXPECT_EQ(Attribute(Child(answer.Root(), "host"), "ID"), "TSSL");
  // RegisterBrowser is answered by the connector itself, not by a dispatcher call.
  EXPECT_TRUE(mCalls.empty());

  // Later notifications carry the new identity.
  Notifier().NotifyCreateRoughCut(kTask, kMsg);
  // A notification sent after registration decodes with the registered identity as its browserID.
  ASSERT_EQ(mEvents.size(), 2u);
  EXPECT_EQ(U8(Decode(U16(mEvents[1].payload))->browserID), browser);
}

// The dispatcher call is recorded before the status event, and the answer echoes the request's
// kBrowser without adding a host element.
TEST_F(RequestTest, OpenIngestDialogAnswersOkAfterTheDispatcherCall) {
  std::vector<std::string> order;
  SHD::SetDispatcherCallObserver([&](const SHD::DispatcherCall& call) { order.push_back(Describe(call)); });
  PanexManager::SetEventSink([&](const std::string& name, const std::string& payload) {
    order.push_back(name);
    mEvents.push_back({name, payload});
  });
  Send(kPanel + "OpenIngestDialog", Request(""));

  EXPECT_EQ(order, (std::vector<std::string>{"OpenIngestDialog(" + kIds + ")", kHost + "OpenIngestDialogStatus"}));
  ASSERT_EQ(mEvents.size(), 1u);
  ParsedDocument answer(mEvents[0].payload);
  ASSERT_TRUE(answer.Ok()) << answer.Why();
  EXPECT_EQ(ChildNames(answer.Root()), (std::vector<std::string>{"browserID", "msgID", "taskID", "result"}));
  EXPECT_EQ(Attribute(Child(answer.Root(), "browserID"), "ID"), kBrowser);
  EXPECT_EQ(TextContent(Child(answer.Root(), "result")), "OK");
  // Answering with kBrowser does not store it as the browser identity.
  EXPECT_TRUE(PanexManager::GetBrowserID().empty()) << "an answer is not a registration";
}

// A well-formed request under another root element is read like a browserMessage.
TEST_F(RequestTest, AnyRootElementIsARequest) {
  // The root is named somethingElse, yet the IDs and file list are read as from a browserMessage.
  Send(kPanel + "RegisterMonitorXMP", U16("<somethingElse><msgID ID=\"" + M + "\"/><taskID ID=\"" + T +
                                          "\"/><fileList><filePath path=\"clips/a.xmp\"/></fileList></somethingElse>"));
  EXPECT_EQ(DescribedCalls(), std::vector<std::string>{"RegisterMonitorXMP(" + kIds + ", files=[clips/a.xmp])"});
}

// --- A whole session through the entry points, with the working dispatcher
// answering on delivery.

TEST_F(RequestTest, ADiskReadThroughTheEntryPointsEndsInTheDiskReadStatus) {
  // Cleared so the session runs through the real entry points.
  mConnector = {};
  const std::filesystem::path directory = MakeTempDirectory("session");
  const std::filesystem::path media = directory / "clip.mxf";
  // A media file and a sidecar clip.xmp beside it; the sidecar's bytes, &amp; included, are
  // expected back unchanged as the packet text.
  std::ofstream(media) << "media";
  std::ofstream(directory / "clip.xmp") << "<x:xmpmeta>from disk &amp; sidecar</x:xmpmeta>";

  // Media collection is turned off for this session.
  DK::QVUtilities::SetNeedEnableMediaCollection(false);
  // The working dispatcher reads only below its root: the session's folder here.
  SHD::SetProjectFolder(U16(directory.string()));
  AC::Initialize();
  // The folder is cleared right after Initialize, yet the read below still finds the sidecar, so
  // the dispatcher keeps the root it had at Initialize.
  SHD::SetProjectFolder({});
  // Listener registration is only posted here; Deliver runs it, after which there is one listener
  // for each protocol request.
  PanexManager::PostAddConduitListenerEvent();
  Deliver();
  ASSERT_EQ(PanexManager::ConduitEventListeners().size(), AC::protocol::kRequests.size());

  // Accepting the event only queues it; the Deliver below runs the request and the dispatcher's
  // answer within one delivery.
  ASSERT_TRUE(PanexManager::DeliverPanelEvent(
      U16(kPanel + "ReadXMPFromDisk"),
      Request("<assetMediaInfoList>" + MediaInfoXml(kInfo, media.string()) + "</assetMediaInfoList><taskItemID ID=\"" +
              U8(kTaskItem.AsString()) + "\"/>")));
  Deliver();

  ASSERT_EQ(mCalls.size(), 1u);
  // The call went to the working dispatcher, which produced the status event in that delivery.
  EXPECT_EQ(mCalls[0].dispatcher, "working");
  ASSERT_EQ(mEvents.size(), 1u);
  EXPECT_EQ(mEvents[0].name, kHost + "ReadXMPFromDiskStatus");
  ParsedDocument status(mEvents[0].payload);
  ASSERT_TRUE(status.Ok()) << status.Why();
  const auto* info = Child(Child(status.Root(), "assetMediaInfoList"), "assetMediaInfo");
  EXPECT_EQ(TextContent(Child(Child(info, "fileMetadata"), "xmp")), "<x:xmpmeta>from disk &amp; sidecar</x:xmpmeta>");
  EXPECT_EQ(TextContent(Child(status.Root(), "result")), "OK");
  // The taskItemID sent with the request is echoed in the status.
  EXPECT_EQ(Attribute(Child(status.Root(), "taskItemID"), "ID"), U8(kTaskItem.AsString()));

  // The connector is terminated before the folder it may still read is removed.
  AC::Terminate();
  std::filesystem::remove_all(directory);
}

}  // namespace
