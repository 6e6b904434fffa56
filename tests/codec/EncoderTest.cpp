// What the encoder writes: which elements, in which order, and what it leaves out.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <xercesc/dom/DOMException.hpp>

#include "AC/ACMessageEncoder.h"
#include "Codec/XMLUtilities.h"
#include "CodecTestSupport.h"
#include "kiln/XMLEscaping.h"

namespace {

using codec_test::Narrow;
using fakes::ParsedDocument;
using kiln::UTF16String;
using kiln::utility::Guid;

// These GUIDs appear verbatim in the expected texts below, so the encoder must write them as they
// were given.
const Guid kTask(u"11111111-2222-3333-4444-555555555555");
const Guid kMessage(u"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");

// Each expected text below uses hostNotification as its root, the name that kNotificationRoot
// gives.
UTF16String Encode(const AC::ACMessage& message) {
  return AC::ACMessageEncoder::EncoderACMessage(message, AC::kNotificationRoot);
}

// Collects the name of every child node, including text nodes as well as elements, so stray text
// would show up in a comparison. A null parent yields an empty list, so a missing element compares
// as having no children.
std::vector<UTF16String> ChildNames(const xercesc::DOMNode* parent) {
  std::vector<UTF16String> names;
  for (auto* child = parent ? parent->getFirstChild() : nullptr; child; child = child->getNextSibling()) {
    names.emplace_back(child->getNodeName());
  }
  return names;
}

boost::shared_ptr<DK::AssetItem> Item(kilnmedia::TickTime in, kilnmedia::TickTime duration,
                                      DK::AssetItemList children = {}) {
  boost::shared_ptr<DK::AssetItem> item(
      new DK::AssetItem(DK::kAssetMediaType_SubClip, u"/m/a.mxf", {}, {}, {}, u"", u"", in, duration, {}, {}, u""));
  // Children are attached after construction, so a default empty list gives a leaf item.
  item->SetSubAssetItemList(children);
  return item;
}

kilnmedia::TickTime Ticks(std::int64_t ticks) { return kilnmedia::TickTime::TicksToTime(ticks); }

// The header is written as browserID, msgID and then taskID, which is not the order of Set's
// arguments, and the result comes last as element text.
TEST(Encoder, HeaderAndResultGiveFourChildrenInOrder) {
  AC::ACMessage message;
  message.Set(kTask, kMessage, AC::kNativeBrowserID);
  message.result = AC::kACMessage_ResultOK;
  EXPECT_EQ(Encode(message),
            u"<hostNotification><browserID ID=\"MediaCollection\"/>"
            u"<msgID ID=\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\"/>"
            u"<taskID ID=\"11111111-2222-3333-4444-555555555555\"/>"
            u"<result>OK</result></hostNotification>");
}

// A message with nothing set writes no child at all, and the caller's root name is used as it
// stands.
TEST(Encoder, ADefaultMessageIsALoneRootNamedByTheCaller) {
  EXPECT_EQ(AC::ACMessageEncoder::EncoderACMessage(AC::ACMessage(), u"anyRoot"), u"<anyRoot/>");
}

// Only 1 reads true, and -1 leaves the element out. Any other value, such as 0, 2 or -7, is
// written as false.
TEST(Encoder, WritesTriStatesAndPercentageOnlyWhenSet) {
  const struct {
    std::int32_t value;
    const char16_t* written;  // null: left out
  } cases[] = {{1, u"true"}, {0, u"false"}, {2, u"false"}, {-7, u"false"}, {-1, nullptr}};
  for (const auto& c : cases) {
    AC::ACMessage message;
    // All four tri-states get the same value in each case, so one pass checks every one of them.
    message.mediaUseLocalFile = message.roughCutUseLocalFile = message.deleteOnDisk = message.allowExit = c.value;
    ParsedDocument doc(Encode(message));
    ASSERT_TRUE(doc.Ok()) << doc.Why();
    for (const char16_t* name : {u"mediaUseLocalFile", u"roughCutUseLocalFile", u"deleteOnDisk", u"allowExit"}) {
      const XMLCh* text = AC::ChildText(doc.Root(), name);
      if (c.written) {
        EXPECT_EQ(AC::ViewOf(text), c.written) << Narrow(name) << " " << c.value;
      } else {
        EXPECT_EQ(AC::FindChildElement(doc.Root(), name), nullptr) << Narrow(name);
      }
    }
  }
  // Percentage is written as plain decimal with no clamping: 0, 100 and even -5 are written, and
  // only -1 counts as unset.
  for (const auto& [percentage, written] : {std::pair{0, u"0"}, std::pair{100, u"100"}, std::pair{-5, u"-5"}}) {
    AC::ACMessage message;
    message.percentage = percentage;
    EXPECT_EQ(Encode(message),
              UTF16String(u"<hostNotification><percentage>") + written + u"</percentage></hostNotification>");
  }
  AC::ACMessage unset;
  unset.percentage = -1;
  EXPECT_EQ(Encode(unset), u"<hostNotification/>");
}

// Every root field is given a value so that each element appears. The expected list fixes the
// whole sequence, and fileInfoList and event are set without being written.
TEST(Encoder, RootChildrenFollowTheFormatsOrder) {
  AC::ACMessage message;
  message.Set(kTask, kMessage, u"panel");
  message.assetMediaInfoList.push_back(DK::AssetMediaInfo::Create(DK::kAssetMediaType_MasterClip, {}, u"p", {}, u"",
                                                                  u"", u"", u"", u"", u"", u"", false));
  message.assetItemList.push_back(Item(kilnmedia::kTime_Invalid, kilnmedia::kTime_Invalid));
  message.ingestItemList.push_back(boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{u"p", u"a"}));
  message.fileList = {u"f"};
  message.thumbnailRequest.clipPath = u"c";
  message.taskIDList = {kTask};
  message.actionResultList.push_back(boost::shared_ptr<DK::ActionResult>(new DK::ActionResult()));
  message.commandList = {u"cmd"};
  message.customMetadata.stringSet = {u"s"};
  message.filePath = u"fp";
  message.taskItemID = kTask;
  message.errorInfo = u"e";
  message.fileContent = u"fc";
  // The value 1 makes each tri-state appear as true rather than be dropped.
  message.deleteOnDisk = message.mediaUseLocalFile = message.roughCutUseLocalFile = message.allowExit = 1;
  message.result = u"OK";
  message.percentage = 3;
  message.host = u"h";
  message.fileInfoList.push_back(boost::shared_ptr<DK::FileInfo>(new DK::FileInfo()));
  message.event.eventType = u"INFO";
  ParsedDocument doc(Encode(message));
  ASSERT_TRUE(doc.Ok()) << doc.Why();
  EXPECT_EQ(ChildNames(doc.Root()), (std::vector<UTF16String>{u"browserID",
                                                              u"msgID",
                                                              u"taskID",
                                                              u"assetMediaInfoList",
                                                              u"assetItemList",
                                                              u"ingestItemList",
                                                              u"fileList",
                                                              u"thumbnailRequest",
                                                              u"taskIDList",
                                                              u"actionResultList",
                                                              u"commandList",
                                                              u"customMetadata",
                                                              u"filePath",
                                                              u"taskItemID",
                                                              u"errorInfo",
                                                              u"fileContent",
                                                              u"deleteOnDisk",
                                                              u"mediaUseLocalFile",
                                                              u"roughCutUseLocalFile",
                                                              u"result",
                                                              u"percentage",
                                                              u"allowExit",
                                                              u"host"}))
      << "fileInfoList and event are never written";
}

// A type outside the known values is written as unKnown. A null packet and an empty packet give
// the same empty CDATA wrapper, which is written as escaped text rather than a real section.
TEST(Encoder, ABareMediaInfoKeepsOnlyTypeAndAnEmptyPacket) {
  for (const DK::XMPPacket& packet : {DK::XMPPacket(), DK::XMPPacket(new std::string())}) {
    AC::ACMessage message;
    message.assetMediaInfoList.push_back(DK::AssetMediaInfo::Create(static_cast<DK::AssetMediaType>(7), Guid(), u"",
                                                                    packet, u"", u"", u"", u"", u"", u"", u"", false));
    EXPECT_EQ(Encode(message),
              u"<hostNotification><assetMediaInfoList><assetMediaInfo><type>unKnown</type><fileMetadata>"
              u"<xmp>&lt;![CDATA[]]&gt;</xmp></fileMetadata></assetMediaInfo></assetMediaInfoList>"
              u"</hostNotification>");
  }
}

// The order is path, alias, force flag, asset ID, type, metadata, content, rate and library times.
// The first date given to Create is the creation time, but it is written after the modification
// time.
TEST(Encoder, AFullMediaInfoInTheFormatsOrder) {
  AC::ACMessage message;
  // The packet's UTF-8 bytes must come out as the single UTF-16 character in the expected text.
  // The custom metadata a<b is escaped twice, which is why it appears as a&amp;lt;b.
  auto info = DK::AssetMediaInfo::Create(DK::kAssetMediaType_RoughCut, kTask, u"/m/rc.prproj",
                                         DK::XMPPacket(new std::string("<x:xmpmeta>\xC3\xA9</x:xmpmeta>")), u"content",
                                         u"a<b", u"2024-01-01", u"2024-02-02", u"25", u"false", u"alias", false);
  // A force flag of 1 is written as true.
  info->SetForceLoadFromLocalDisk(1);
  message.assetMediaInfoList.push_back(info);
  EXPECT_EQ(Encode(message),
            u"<hostNotification><assetMediaInfoList><assetMediaInfo>"
            u"<filePath path=\"/m/rc.prproj\"/><aliasName name=\"alias\"/>"
            u"<forceLoadFromLoalDisk>true</forceLoadFromLoalDisk>"
            u"<assetID ID=\"11111111-2222-3333-4444-555555555555\"/><type>roughCut</type>"
            u"<fileMetadata><xmp>&lt;![CDATA[&lt;x:xmpmeta&gt;\u00e9&lt;/x:xmpmeta&gt;]]&gt;</xmp>"
            u"<customMetadata>a&amp;lt;b</customMetadata></fileMetadata>"
            u"<fileContent>content</fileContent><rate><timebase>25</timebase><ntsc>false</ntsc></rate>"
            u"<libraryMetadata><fileLastModificationTime>2024-02-02</fileLastModificationTime>"
            u"<fileCreationTime>2024-01-01</fileCreationTime></libraryMetadata>"
            u"</assetMediaInfo></assetMediaInfoList></hostNotification>");
}

// A creation time without a modification time, or a timebase without ntsc, writes neither half.
// Only type and fileMetadata remain.
TEST(Encoder, RateAndFileTimesNeedBothHalves) {
  AC::ACMessage message;
  message.assetMediaInfoList.push_back(DK::AssetMediaInfo::Create(DK::kAssetMediaType_SubClip, {}, u"", {}, u"", u"",
                                                                  u"created", u"", u"25", u"", u"", false));
  ParsedDocument doc(Encode(message));
  ASSERT_TRUE(doc.Ok()) << doc.Why();
  const auto* entry = AC::FindChildElement(AC::FindChildElement(doc.Root(), u"assetMediaInfoList"), u"assetMediaInfo");
  EXPECT_EQ(ChildNames(entry), (std::vector<UTF16String>{u"type", u"fileMetadata"}));
}

// Each valid time adds its own element, and any valid time adds frameRate. A negative start such
// as -5 still counts as set.
TEST(Encoder, AssetItemTimesAndRate) {
  const struct {
    kilnmedia::TickTime in, duration;
    std::vector<UTF16String> children;
  } cases[] = {
      {kilnmedia::kTime_Invalid, kilnmedia::kTime_Invalid, {u"filePath", u"type"}},
      {kilnmedia::kTime_Invalid, Ticks(100), {u"filePath", u"duration", u"frameRate", u"type"}},
      {Ticks(-5), kilnmedia::kTime_Invalid, {u"filePath", u"startTime", u"frameRate", u"type"}},
      {Ticks(0), Ticks(254016000000LL * 3600), {u"filePath", u"startTime", u"duration", u"frameRate", u"type"}},
  };
  for (const auto& c : cases) {
    AC::ACMessage message;
    message.assetItemList.push_back(Item(c.in, c.duration));
    ParsedDocument doc(Encode(message));
    ASSERT_TRUE(doc.Ok()) << doc.Why();
    const auto* item = AC::FindChildElement(AC::FindChildElement(doc.Root(), u"assetItemList"), u"assetItem");
    EXPECT_EQ(ChildNames(item), c.children);
    // frameRate is the same fixed text whatever the times are.
    if (AC::FindChildElement(item, u"frameRate")) {
      EXPECT_EQ(AC::ViewOf(AC::ChildText(item, u"frameRate")), u"f254016000000");
    }
  }
}

// Times are written as raw tick counts: 254016000000 times 3600 is written as 914457600000000.
TEST(Encoder, AssetItemTimesAreTickCounts) {
  AC::ACMessage message;
  message.assetItemList.push_back(Item(Ticks(-5), Ticks(254016000000LL * 3600)));
  ParsedDocument doc(Encode(message));
  ASSERT_TRUE(doc.Ok()) << doc.Why();
  const auto* item = AC::FindChildElement(AC::FindChildElement(doc.Root(), u"assetItemList"), u"assetItem");
  EXPECT_EQ(AC::ViewOf(AC::ChildText(item, u"startTime")), u"-5");
  EXPECT_EQ(AC::ViewOf(AC::ChildText(item, u"duration")), u"914457600000000");
}

// The top list holds a chain three deep, a plain item, a null entry and an item with two children.
// The numbering restarts at 1 in each nested list.
TEST(Encoder, NestedItemListsAreNumberedFromOneEach) {
  AC::ACMessage message;
  const auto none = kilnmedia::kTime_Invalid;
  message.assetItemList = {Item(none, none, {Item(none, none, {Item(none, none)})}), Item(none, none),
                           boost::shared_ptr<DK::AssetItem>(), Item(none, none, {Item(none, none), Item(none, none)})};
  ParsedDocument doc(Encode(message));
  ASSERT_TRUE(doc.Ok()) << doc.Why();
  auto orders = [](const xercesc::DOMNode* list) {
    std::vector<UTF16String> numbers;
    for (auto* item = AC::FindChildElement(list, u"assetItem"); item;
         item = AC::FindNextSiblingElement(item, u"assetItem")) {
      UTF16String order;
      AC::GetAttributeValue(item, u"order", order);
      numbers.push_back(order);
    }
    return numbers;
  };
  const auto* top = AC::FindChildElement(doc.Root(), u"assetItemList");
  // The null third entry is skipped, so the fourth entry is numbered 3.
  EXPECT_EQ(orders(top), (std::vector<UTF16String>{u"1", u"2", u"3"})) << "a null entry takes no position";
  const auto* first = AC::FindChildElement(top, u"assetItem");
  const auto* second = AC::FindChildElement(AC::FindChildElement(first, u"assetItemList"), u"assetItem");
  const auto* third = AC::FindChildElement(AC::FindChildElement(second, u"assetItemList"), u"assetItem");
  ASSERT_NE(third, nullptr) << "three nested lists";
  EXPECT_EQ(orders(AC::FindChildElement(second, u"assetItemList")), (std::vector<UTF16String>{u"1"}));
  // The innermost item has no children and writes no empty assetItemList.
  EXPECT_EQ(AC::FindChildElement(third, u"assetItemList"), nullptr);
  // Two siblings after the first written item is the fourth entry of the list, the one with two
  // children.
  const auto* last = AC::FindNextSiblingElement(AC::FindNextSiblingElement(first, u"assetItem"), u"assetItem");
  EXPECT_EQ(orders(AC::FindChildElement(last, u"assetItemList")), (std::vector<UTF16String>{u"1", u"2"}));
}

// 0 is written as OK and 0x80000000 as ERROR, and two other codes map to their own names. Codes 1
// and 5 have no text and write no result element.
TEST(Encoder, ActionResultCodesAndTimes) {
  const struct {
    std::uint32_t code;
    const char16_t* text;  // null: no result element
  } cases[] = {
      {0, u"OK"},  {0x80000000u, u"ERROR"}, {0xA00F000Bu, u"Ignore"}, {0xA00F0007u, u"UserCanceled"}, {1, nullptr},
      {5, nullptr}};
  for (const auto& c : cases) {
    AC::ACMessage message;
    boost::shared_ptr<DK::ActionResult> result(new DK::ActionResult());
    result->resultCode = static_cast<std::int32_t>(c.code);
    result->createTime = u"c";
    result->lastModifyTime = u"m";
    message.actionResultList.push_back(result);
    ParsedDocument doc(Encode(message));
    ASSERT_TRUE(doc.Ok()) << doc.Why();
    const auto* entry = AC::FindChildElement(AC::FindChildElement(doc.Root(), u"actionResultList"), u"actionResult");
    if (c.text) {
      EXPECT_EQ(AC::ViewOf(AC::ChildText(entry, u"result")), c.text);
    } else {
      EXPECT_EQ(AC::FindChildElement(entry, u"result"), nullptr) << c.code;
    }
    const auto* times = AC::FindChildElement(entry, u"libraryMetadata");
    // The two times are written modification first whatever the code, as they are for media info.
    EXPECT_EQ(ChildNames(times), (std::vector<UTF16String>{u"fileLastModificationTime", u"fileCreationTime"}));
  }
}

// Empty strings and null GUIDs are dropped from lists, but the list element stays, even when it
// ends up empty, as commandList shows.
TEST(Encoder, ListsSkipEmptyEntriesButKeepTheListElement) {
  AC::ACMessage message;
  message.fileList = {u"", u"/a", u""};
  message.taskIDList = {Guid(), kTask};
  message.commandList = {u""};
  EXPECT_EQ(Encode(message),
            u"<hostNotification><fileList><filePath path=\"\u002Fa\"/></fileList>"
            u"<taskIDList><taskID ID=\"11111111-2222-3333-4444-555555555555\"/></taskIDList>"
            u"<commandList/></hostNotification>");
}

// An asset ID and a thumbnail path alone write nothing. A start time brings in the asset ID and
// the fixed frame rate, and a clip path writes clipPath and thumbPath without an asset ID that was
// never set.
TEST(Encoder, ThumbnailRequestIsWrittenWhenClipPathOrStartTimeIsSet) {
  AC::ACMessage unset;
  unset.thumbnailRequest.assetID = kTask;
  unset.thumbnailRequest.thumbPath = u"t.jpg";
  EXPECT_EQ(Encode(unset), u"<hostNotification/>") << "assetID and thumbPath alone do not make a request";

  AC::ACMessage timed;
  timed.thumbnailRequest.assetID = kTask;
  timed.thumbnailRequest.startTime = Ticks(42);
  EXPECT_EQ(Encode(timed),
            u"<hostNotification><thumbnailRequest><assetID>11111111-2222-3333-4444-555555555555</assetID>"
            u"<startTime>42</startTime><frameRate>f254016000000</frameRate></thumbnailRequest></hostNotification>");

  AC::ACMessage clip;
  clip.thumbnailRequest.clipPath = u"/c.mxf";
  clip.thumbnailRequest.thumbPath = u"/t.jpg";
  EXPECT_EQ(Encode(clip),
            u"<hostNotification><thumbnailRequest><clipPath>/c.mxf</clipPath><thumbPath>/t.jpg</thumbPath>"
            u"</thumbnailRequest></hostNotification>");
}

// A stringSet alone writes an empty customMetadata element, so the set itself is not carried.
TEST(Encoder, CustomMetadata) {
  AC::ACMessage onlyStrings;
  onlyStrings.customMetadata.stringSet = {u"x"};
  EXPECT_EQ(Encode(onlyStrings), u"<hostNotification><customMetadata/></hostNotification>");

  AC::ACMessage full;
  boost::shared_ptr<DK::NamespaceMetadata> space(new DK::NamespaceMetadata());
  space->uri = u"http://ns.example/1/";
  space->prefix = u"ex";
  // Properties come out sorted by key, an empty value is written as an open and close pair, and an
  // ampersand in a value is escaped once.
  space->properties = {{u"zeta", u"last"}, {u"alpha", u"a&b"}, {u"mid", u""}};
  full.customMetadata.minimumMetadata.namespaces.push_back(space);
  // Keywords come out sorted, with the empty one dropped.
  full.customMetadata.minimumMetadata.keywords = {u"b", u"", u"a"};
  full.customMetadata.minimumMetadata.storeEmptyInfo = true;
  EXPECT_EQ(Encode(full),
            u"<hostNotification><customMetadata><minimumMetadata>"
            u"<namespace URI=\"http://ns.example/1/\" prefix=\"ex\"><alpha>a&amp;b</alpha><mid></mid>"
            u"<zeta>last</zeta></namespace>"
            u"<keywords><keyword>a</keyword><keyword>b</keyword></keywords>"
            u"<storeEmptyInfo>true</storeEmptyInfo></minimumMetadata></customMetadata></hostNotification>");
}

// The panel connector may unescape the whole text once more before sending it.
TEST(Encoder, UnescapedTextCarriesTheXMPAsACDATASection) {
  AC::ACMessage message;
  const std::string packet = "<x:xmpmeta a=\"1\">&amp; t</x:xmpmeta>";
  message.assetMediaInfoList.push_back(DK::AssetMediaInfo::Create(DK::kAssetMediaType_MasterClip, {}, u"",
                                                                  DK::XMPPacket(new std::string(packet)), u"", u"m&n",
                                                                  u"", u"", u"", u"", u"", false));
  UTF16String unescaped;
  // One pass of unescaping turns the escaped CDATA wrapper into a real CDATA section.
  kiln::xml::utils::DecodeReservedCharacters(Encode(message), unescaped);
  ParsedDocument doc(unescaped);
  ASSERT_TRUE(doc.Ok()) << doc.Why() << Narrow(unescaped);
  const auto* metadata = AC::FindChildElement(
      AC::FindChildElement(AC::FindChildElement(doc.Root(), u"assetMediaInfoList"), u"assetMediaInfo"),
      u"fileMetadata");
  const auto* xmp = AC::FindChildElement(metadata, u"xmp");
  ASSERT_NE(xmp->getFirstChild(), nullptr);
  EXPECT_EQ(xmp->getFirstChild()->getNodeType(), xercesc::DOMNode::CDATA_SECTION_NODE);
  // The packet's own &amp; survives unchanged, because CDATA content is not entity-decoded.
  EXPECT_EQ(Narrow(xmp->getFirstChild()->getNodeValue()), packet);
  // The custom metadata was escaped twice, so after one pass it still parses to m&n.
  EXPECT_EQ(AC::ViewOf(AC::ChildText(metadata, u"customMetadata")), u"m&n") << "one level of escaping left";
}

// Root names and namespace property keys become element names, so an empty name or one with a
// space throws from the DOM.
TEST(Encoder, RefusesNamesThatAreNotXMLNames) {
  EXPECT_THROW(AC::ACMessageEncoder::EncoderACMessage(AC::ACMessage(), u""), xercesc::DOMException);
  EXPECT_THROW(AC::ACMessageEncoder::EncoderACMessage(AC::ACMessage(), u"two words"), xercesc::DOMException);
  AC::ACMessage message;
  boost::shared_ptr<DK::NamespaceMetadata> space(new DK::NamespaceMetadata());
  space->properties = {{u"bad name", u"v"}};
  message.customMetadata.minimumMetadata.namespaces.push_back(space);
  EXPECT_THROW(Encode(message), xercesc::DOMException);
}

TEST(Encoder, RefusesTextXMLCannotCarry) {
  AC::ACMessage message;
  // A bell control character cannot appear in XML text, so the encoder throws instead of writing
  // it.
  message.errorInfo = u"bell\u0007";
  EXPECT_THROW(Encode(message), std::invalid_argument);
}

// Each pass wraps the previous list as the children of a new item, so levels n gives a single
// chain n items deep; for example, 1 gives one leaf item.
DK::AssetItemList Chain(int levels) {
  DK::AssetItemList list;
  for (int i = 0; i < levels; ++i) list = {Item(kilnmedia::kTime_Invalid, kilnmedia::kTime_Invalid, list)};
  return list;
}

// The limit is inclusive: a chain of exactly kMaxAssetItemNesting items both encodes and decodes,
// while one level more throws.
TEST(Encoder, RefusesItemTreesDeeperThanTheLimit) {
  AC::ACMessage deepest;
  deepest.assetItemList = Chain(AC::kMaxAssetItemNesting);
  const UTF16String text = Encode(deepest);
  EXPECT_TRUE(codec_test::Decode(text).has_value()) << "the decoder takes the deepest tree the encoder writes";

  AC::ACMessage tooDeep;
  tooDeep.assetItemList = Chain(AC::kMaxAssetItemNesting + 1);
  EXPECT_THROW(Encode(tooDeep), std::length_error);
}

}  // namespace
