// Notifications holding what a browser's parser cannot simply read: custom metadata
// property names that need a namespace declaration or cannot have one, and
// characters XML 1.0 cannot carry. The cases are the table in
// tests/data/tricky-values.json, which the browser tests read too. Every case goes
// through the connector in both forms and is read by a parser with namespaces
// (Xerces with namespaces on, and xmllint where installed): the notification
// always arrives, every other value exactly, and the loss is visible.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLChar.hpp>

#include "AC/ACMessageEncoder.h"
#include "Panel/PanelPayload.h"
#include "Panel/PanelText.h"
#include "PanelTestSupport.h"
#include "Relay/Log.h"
#include "fakes/EveryNotifierOperation.h"

namespace {

using namespace paneltest;
using Json = nlohmann::json;

struct CharacterCase {
  std::string label;
  String value;
  String reads;  // what every text and attribute value holding the value reads back as
  bool packet;   // whether a packet of the value's UTF-8 bytes arrives as it is
};
void PrintTo(const CharacterCase& c, std::ostream* out) { *out << c.label; }

struct NameCase {
  std::string label;
  String uri;
  String prefix;
  String name;
  bool carried;
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

Json LoadTable() {
  const char* data = std::getenv("AC_TEST_DATA");
  if (!data) return Json();
  std::ifstream in(std::string(data) + "/tricky-values.json");
  return in ? Json::parse(in) : Json();
}
const Json& Table() {
  static const Json sTable = LoadTable();
  return sTable;
}

std::vector<CharacterCase> CharacterCases() {
  std::vector<CharacterCase> cases;
  if (!Table().contains("characters")) return cases;
  for (const Json& entry : Table()["characters"]) {
    CharacterCase c{
        entry["label"].get<std::string>(), {}, U16(entry["reads"].get<std::string>()), entry["packet"].get<bool>()};
    if (entry.contains("units")) {
      for (const Json& unit : entry["units"]) c.value.push_back(static_cast<char16_t>(unit.get<int>()));
    } else {
      c.value = U16(entry["text"].get<std::string>());
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<NameCase> NameCases() {
  std::vector<NameCase> cases;
  if (!Table().contains("propertyNames")) return cases;
  for (const Json& entry : Table()["propertyNames"]) {
    cases.push_back({entry["label"].get<std::string>(), U16(entry["uri"].get<std::string>()),
                     U16(entry["prefix"].get<std::string>()), U16(entry["name"].get<std::string>()),
                     entry["carried"].get<bool>()});
  }
  return cases;
}

std::string TestName(std::string label) {
  for (char& c : label) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return label;
}

TEST(TrickyValuesTable, Loads) {
  if (!std::getenv("AC_TEST_DATA")) GTEST_SKIP() << "AC_TEST_DATA names tests/data; ctest sets it";
  EXPECT_FALSE(CharacterCases().empty());
  EXPECT_FALSE(NameCases().empty());
}

// --- Property names -------------------------------------------------------------

AC::CustomMetadataInfo Metadata(const NameCase& c) {
  AC::CustomMetadataInfo metadata;
  metadata.minimumMetadata.namespaces = {boost::shared_ptr<DK::NamespaceMetadata>(
      new DK::NamespaceMetadata{c.uri, c.prefix, {{c.name, u"value"}, {u"kept", u"other"}}})};
  metadata.minimumMetadata.keywords = {u"news"};
  return metadata;
}

class PropertyNameTest : public PanelTest, public testing::WithParamInterface<NameCase> {};

TEST_P(PropertyNameTest, ArrivesUnderItsNameOrIsLeftOutAndNamed) {
  const NameCase& c = GetParam();
  const DK::IngestItemList items = {boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{u"clips/a.mxf", u"a"})};
  Notifier().NotifyImportItemsReady(kTask, kTaskItem, items, Metadata(c));
  const auto sent = EventsNamed(kHost + "IngestItemsReady");
  ASSERT_EQ(sent.size(), 1u);
  const std::string& payload = sent[0].payload;

  NamespaceParsed parsed(payload);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why() << "\n" << payload;
  const auto* space = Child(Child(Child(parsed.Root(), "customMetadata"), "minimumMetadata"), "namespace");
  ASSERT_TRUE(space) << payload;
  EXPECT_EQ(Attribute(space, "URI"), U8(c.uri));
  EXPECT_EQ(Attribute(space, "prefix"), U8(c.prefix));
  const auto* errorInfo = Child(parsed.Root(), "errorInfo");
  if (c.carried) {
    std::vector<std::string> names = {"kept", U8(c.name)};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ChildNames(space), names) << payload;
    const auto* property = Child(space, U8(c.name));
    ASSERT_TRUE(property) << payload;
    EXPECT_EQ(TextContent(property), "value");
    // Under its own namespace, as the record says, when it has a prefix.
    const XMLCh* uri = property->getNamespaceURI();
    EXPECT_EQ(uri ? U8(uri) : "", c.name.find(u':') == String::npos ? "" : U8(c.uri));
    EXPECT_FALSE(errorInfo) << payload;
  } else {
    EXPECT_EQ(ChildNames(space), std::vector<std::string>{"kept"}) << payload;
    ASSERT_TRUE(errorInfo) << payload;
    EXPECT_NE(TextContent(errorInfo).find("\"" + U8(c.name) + "\""), std::string::npos) << TextContent(errorInfo);
  }
  // The rest of the notification as it would be without the property.
  EXPECT_EQ(TextContent(Child(Child(Child(parsed.Root(), "customMetadata"), "minimumMetadata"), "keywords")), "news");
  EXPECT_EQ(Attribute(Child(Child(Child(parsed.Root(), "ingestItemList"), "ingestItem"), "filePath"), "path"),
            "clips/a.mxf");
  if (const auto report = XmllintReport({payload})) {
    EXPECT_EQ(*report, "") << payload;
  }

  // The host's reader, which has no namespaces, reads the same properties.
  const auto decoded = Decode(U16(payload));
  ASSERT_TRUE(decoded);
  const auto& spaces = decoded->customMetadata.minimumMetadata.namespaces;
  ASSERT_EQ(spaces.size(), 1u);
  EXPECT_EQ(spaces.front()->properties.count(c.name), c.carried ? 1u : 0u);
  EXPECT_EQ(spaces.front()->properties.at(u"kept"), u"other");
}

// The exported encoder is the host's: it writes every XML name as before, the
// declaration besides, so that the host's reader reads the record back whole; a name
// that is no XML name still fails there, in the caller's hands.
TEST_P(PropertyNameTest, TheHostsEncoderReadsBackAsBefore) {
  const NameCase& c = GetParam();
  AC::ACMessage record;
  record.customMetadata = Metadata(c);
  if (!xercesc::XMLChar1_0::isValidName(c.name.c_str())) {
    EXPECT_THROW(AC::ACMessageEncoder::EncoderACMessage(record, AC::kNotificationRoot), xercesc::DOMException);
    return;
  }
  const String text = AC::ACMessageEncoder::EncoderACMessage(record, AC::kNotificationRoot);
  const bool declared = c.carried && c.name.find(u':') != String::npos;
  EXPECT_EQ(text.find(u"xmlns:" + c.prefix + u"=\"" + c.uri + u"\"") != String::npos, declared) << U8(text);
  const auto decoded = Decode(text);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->customMetadata.minimumMetadata.namespaces.front()->properties.at(c.name), u"value");
}

INSTANTIATE_TEST_SUITE_P(Table, PropertyNameTest, testing::ValuesIn(NameCases()),
                         [](const testing::TestParamInfo<NameCase>& info) { return TestName(info.param.label); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PropertyNameTest);

// --- Characters -------------------------------------------------------------------

constexpr char16_t kPath[] = u"clips/a.mxf";
constexpr std::int32_t kFailure = static_cast<std::int32_t>(0x80000000);

boost::shared_ptr<DK::AssetMediaInfo> MediaInfo(const String& value, const String& path) {
  return DK::AssetMediaInfo::Create(DK::kAssetMediaType_MasterClip, kInfo, path,
                                    DK::XMPPacket(new std::string(U8(value))), value, value, value, value, value, value,
                                    value, false);
}
boost::shared_ptr<DK::AssetItem> Item(const String& value) {
  return boost::shared_ptr<DK::AssetItem>(new DK::AssetItem(
      DK::kAssetMediaType_MasterClip, value, kItem, Guid(), kInfo, value, value, kilnmedia::TickTime::TicksToTime(25),
      kilnmedia::TickTime::TicksToTime(50), Guid(), Guid(), value));
}
boost::shared_ptr<DK::ActionResult> Result(const String& value) {
  return boost::shared_ptr<DK::ActionResult>(new DK::ActionResult{kAsset, value, 0, value, value, value});
}

// One notification that carries the value: what the connector is called with, and
// the record the panel is to read, written by the encoder alone.
struct Notification {
  std::string event;
  AC::PanelForm form;
  void (*call)(DK::IAssetLibraryNotifier&, const String& value);
  AC::ACMessage (*record)(const String& value);
  bool packet;  // whether the record carries the value as a packet
};

AC::ACMessage Header() {
  AC::ACMessage m;
  m.Set(kTask, kMsg, U16(kBrowser));
  return m;
}

const Notification kNotifications[] = {
    {"XMPChanged", AC::PanelForm::kPlain,
     [](DK::IAssetLibraryNotifier& n, const String& v) { n.NotifyXMPChanged(kTask, kMsg, {MediaInfo(v, v)}); },
     [](const String& v) {
       AC::ACMessage m = Header();
       m.assetMediaInfoList = {MediaInfo(v, v)};
       return m;
     },
     true},
    {"CloseAsset", AC::PanelForm::kPlain,
     [](DK::IAssetLibraryNotifier& n, const String& v) { n.NotifyCloseAssetsFinished(kTask, kMsg, kFailure, v); },
     [](const String& v) {
       AC::ACMessage m = Header();
       m.result = u"ERROR";
       m.errorInfo = v;
       return m;
     },
     false},
    {"WriteXMPToDiskStatus", AC::PanelForm::kPlain,
     [](DK::IAssetLibraryNotifier& n, const String& v) { n.NotifyWriteXMPToDiskFinished(kTask, kMsg, 0, {Result(v)}); },
     [](const String& v) {
       AC::ACMessage m = Header();
       m.actionResultList = {Result(v)};
       m.result = u"OK";
       return m;
     },
     false},
    {"RequestThumbnailStatus", AC::PanelForm::kPlain,
     [](DK::IAssetLibraryNotifier& n, const String& v) {
       n.NotifyRequestThumbnailFinished(kTask, kMsg, 0, v, kAsset, kilnmedia::TickTime::TicksToTime(5), v, kTaskItem);
     },
     [](const String& v) {
       AC::ACMessage m = Header();
       m.thumbnailRequest = {kAsset, v, v, kilnmedia::TickTime::TicksToTime(5)};
       m.taskItemID = kTaskItem;
       m.result = u"OK";
       return m;
     },
     false},
    {"SaveAsset", AC::PanelForm::kUnescaped,
     [](DK::IAssetLibraryNotifier& n, const String& v) { n.NotifySaveAsset(kTask, kMsg, Item(v), MediaInfo(v, v)); },
     [](const String& v) {
       AC::ACMessage m = Header();
       m.assetMediaInfoList = {MediaInfo(v, v)};
       m.assetItemList = {Item(v)};
       return m;
     },
     true},
    {"CreateRoughCutStatus", AC::PanelForm::kUnescaped,
     [](DK::IAssetLibraryNotifier& n, const String& v) { n.NotifyCreateRoughCutFinished(kTask, kMsg, -1, v, v, {}); },
     [](const String& v) {
       AC::ACMessage m = Header();
       m.result = u"ERROR";
       m.errorInfo = v;
       return m;
     },
     false},
    // An imported sidecar: the packet from the file, the path as the host has it.
    {"ImportXMPStatus", AC::PanelForm::kUnescaped,
     [](DK::IAssetLibraryNotifier& n, const String& v) {
       n.NotifyReadXMPFromDiskFinished(kTask, kMsg, 0, kPath, kInfo, {}, DK::XMPPacket(new std::string(U8(v))), v, v,
                                       kTaskItem);
     },
     [](const String& v) {
       AC::ACMessage m = Header();
       m.assetMediaInfoList = {DK::AssetMediaInfo::CreateMasterClipMediaInfo(
           kInfo, kPath, u"a.mxf", DK::XMPPacket(new std::string(U8(v))), {}, v, v)};
       m.taskItemID = kTaskItem;
       m.result = u"OK";
       return m;
     },
     true},
};

// The first code unit that the value holds and its reading does not: the one a note
// names.
char16_t FirstLost(const CharacterCase& c) {
  for (std::size_t i = 0; i < c.value.size(); ++i) {
    if (c.value[i] != c.reads[i]) return c.value[i];
  }
  return 0;
}

std::string Hex4(char16_t c) {
  char text[8];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The payload the panel is to get: the record of the reading, written as the
// encoder writes a record XML can carry whole; with the packet left out, result
// ERROR and the note when the packet cannot be carried.
std::string Expected(const Notification& n, const CharacterCase& c) {
  AC::ACMessage m = n.record(c.reads);
  if (n.packet && !c.packet) {
    const String path = m.assetMediaInfoList.front()->GetMediaPath();
    for (auto& info : m.assetMediaInfoList) info->SetXMPString(DK::XMPPacket());
    m.result = u"ERROR";
    m.errorInfo += (m.errorInfo.empty() ? u"" : u"\n") + String(u"XMP packet of \"") + path +
                   u"\" left out: it holds " + U16(Hex4(FirstLost(c))) + u", which XML 1.0 cannot carry";
  }
  if (n.form == AC::PanelForm::kUnescaped) return AC::EncodeUnescapedForPanel(m, AC::kNotificationRoot);
  return U8(AC::ACMessageEncoder::EncoderACMessage(m, AC::kNotificationRoot));
}

class CharacterTest : public PanelTest, public testing::WithParamInterface<CharacterCase> {};

TEST_P(CharacterTest, EveryNotificationArrivesWithTheLossVisible) {
  const CharacterCase& c = GetParam();
  PanexManager::SetBrowserID(kBrowser);
  for (const Notification& n : kNotifications) {
    SCOPED_TRACE(n.event);
    mEvents.clear();
    EXPECT_NO_THROW(n.call(Notifier(), c.value));
    const auto sent = EventsNamed(kHost + n.event);
    ASSERT_EQ(sent.size(), 1u);
    const std::string& payload = sent[0].payload;
    EXPECT_EQ(payload, Expected(n, c));
    NamespaceParsed parsed(payload);
    ASSERT_TRUE(parsed.Ok()) << parsed.Why() << "\n" << payload;
    if (const auto report = XmllintReport({payload})) {
      EXPECT_EQ(*report, "") << payload;
    }
  }
  EXPECT_TRUE(Relay::Log::EntriesForTesting().empty()) << Relay::Log::EntriesForTesting().front().text;
}

// Read back by the parser itself, not compared with another writer: an error text
// (element text in both forms), a path (attribute) and the packet.
TEST_P(CharacterTest, AParserWithNamespacesReadsTheMarkedValue) {
  const CharacterCase& c = GetParam();
  Notifier().NotifyCloseAssetsFinished(kTask, kMsg, kFailure, c.value);
  Notifier().NotifyCreateRoughCutFinished(kTask, kMsg, -1, c.value, {}, {});
  Notifier().NotifyXMPChanged(kTask, kMsg, {MediaInfo(c.value, c.value)});
  ASSERT_EQ(mEvents.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    NamespaceParsed parsed(mEvents[i].payload);
    ASSERT_TRUE(parsed.Ok()) << parsed.Why();
    EXPECT_EQ(TextContent(Child(parsed.Root(), "errorInfo")), U8(c.reads)) << mEvents[i].name;
  }
  NamespaceParsed parsed(mEvents[2].payload);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why();
  const auto* info = Child(Child(parsed.Root(), "assetMediaInfoList"), "assetMediaInfo");
  EXPECT_EQ(Attribute(Child(info, "filePath"), "path"), U8(c.reads));
  const std::string packet = TextContent(Child(Child(info, "fileMetadata"), "xmp"));
  if (c.packet) {
    EXPECT_EQ(packet, "<![CDATA[" + U8(c.reads) + "]]>");
    EXPECT_FALSE(Child(parsed.Root(), "result"));
  } else {
    EXPECT_EQ(packet, "<![CDATA[]]>");
    EXPECT_EQ(TextContent(Child(parsed.Root(), "result")), "ERROR");
    const std::string note = TextContent(Child(parsed.Root(), "errorInfo"));
    EXPECT_NE(note.find(Hex4(FirstLost(c))), std::string::npos) << note;
    EXPECT_NE(note.find("\"" + U8(c.reads) + "\""), std::string::npos) << note;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CharacterTest, testing::ValuesIn(CharacterCases()),
                         [](const testing::TestParamInfo<CharacterCase>& info) { return TestName(info.param.label); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CharacterTest);

// --- Failures -----------------------------------------------------------------------

std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  for (const Relay::Log::Entry& entry : Relay::Log::EntriesForTesting()) {
    lines.push_back(std::string(Relay::Log::LevelName(entry.level)) + " " + entry.source + ": " + entry.text);
  }
  return lines;
}

// A record that cannot be written at all: an asset item tree deeper than the limit.
// The host's call returns, the log says why, and the panel is answered all the same.
TEST_F(PanelTest, ANotificationThatCannotBeWrittenIsAnsweredWithERROR) {
  PanexManager::SetBrowserID(kBrowser);
  boost::shared_ptr<DK::AssetItem> top = Item(u"level");
  boost::shared_ptr<DK::AssetItem> leaf = top;
  for (int level = 1; level <= AC::kMaxAssetItemNesting; ++level) {
    boost::shared_ptr<DK::AssetItem> child = Item(u"level");
    leaf->SetSubAssetItemList({child});
    leaf = child;
  }
  EXPECT_NO_THROW(Notifier().NotifyAssetItemsClosed(kTask, kMsg, {top}));
  const auto sent = EventsNamed(kHost + "CloseAsset");
  ASSERT_EQ(sent.size(), 1u);
  NamespaceParsed parsed(sent[0].payload);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why();
  EXPECT_EQ(ChildNames(parsed.Root()),
            (std::vector<std::string>{"browserID", "msgID", "taskID", "errorInfo", "result"}));
  EXPECT_EQ(Attribute(Child(parsed.Root(), "taskID"), "ID"), U8(kTask.AsString()));
  EXPECT_EQ(Attribute(Child(parsed.Root(), "msgID"), "ID"), U8(kMsg.AsString()));
  EXPECT_EQ(Attribute(Child(parsed.Root(), "browserID"), "ID"), kBrowser);
  EXPECT_EQ(TextContent(Child(parsed.Root(), "result")), "ERROR");
  const std::string errorInfo = TextContent(Child(parsed.Root(), "errorInfo"));
  EXPECT_EQ(errorInfo.rfind("the notification could not be written: ", 0), 0u) << errorInfo;
  EXPECT_NE(errorInfo.find("nested deeper than"), std::string::npos) << errorInfo;
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("error GlintLibraryConnector: " + kHost + "CloseAsset: not written: ", 0), 0u) << lines[0];
}

// The way to the panel itself failing: nothing to answer on, so the log alone says
// so, for every operation, and no call throws back into the host.
TEST_F(PanelTest, NoNotifierCallThrowsWhenTheExtensionManagerDoes) {
  PanexManager::SetHasBrowser(true);
  PanexManager::SetEventSink([](const std::string& name, const std::string&) {
    throw std::runtime_error("the extension manager refused " + name);
  });
  std::size_t sending = 0;
  for (const auto& [name, call] : fakes::EveryNotifierOperation()) {
    const std::size_t before = Relay::Log::EntriesForTesting().size();
    EXPECT_NO_THROW(call(Notifier())) << name;
    const auto entries = Relay::Log::EntriesForTesting();
    if (entries.size() == before) continue;  // an operation that sends nothing
    ++sending;
    EXPECT_EQ(entries.size(), before + 1) << name;
    EXPECT_NE(entries.back().text.find("not sent: the extension manager refused"), std::string::npos)
        << entries.back().text;
  }
  // Every operation but the four that do nothing and the ingest items of an empty
  // list (which sends nothing) tried to send.
  EXPECT_EQ(sending, fakes::EveryNotifierOperation().size() - 5);
}

}  // namespace
