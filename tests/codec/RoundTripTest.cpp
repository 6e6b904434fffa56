// Records written by the encoder and read back by the decoder come back as the
// format carries them: every value, non-ASCII text and extreme numbers included.
#include <gtest/gtest.h>

#include <limits>

#include "AC/ACMessageEncoder.h"
#include "CodecTestSupport.h"
#include "MessageEquality.h"

namespace {

using codec_test::Differences;
using codec_test::Narrow;
using kiln::UTF16String;
using kiln::utility::Guid;

// Ticks turns a raw tick count into a TickTime, so the tests can use boundary values such as the
// int64 limits.
kilnmedia::TickTime Ticks(std::int64_t ticks) { return kilnmedia::TickTime::TicksToTime(ticks); }

boost::shared_ptr<DK::AssetItem> Item(const UTF16String& name, DK::AssetMediaType type, kilnmedia::TickTime in,
                                      kilnmedia::TickTime duration, DK::AssetItemList children = {}) {
  // Every GUID is fresh. The path, metadata and relative path mix in non-ASCII text and characters
  // that XML must escape, so each item exercises escaping.
  boost::shared_ptr<DK::AssetItem> item(new DK::AssetItem(type, u"/média/" + name + u".mxf", Guid::CreateUnique(),
                                                          Guid::CreateUnique(), Guid::CreateUnique(), name,
                                                          u"<meta a=\"1\">&amp; ' \u4e2d</meta>", in, duration,
                                                          Guid::CreateUnique(), Guid::CreateUnique(), u"rel/" + name));
  // With the default empty children, the item is a leaf.
  item->SetSubAssetItemList(children);
  return item;
}

// Every field set, with text that needs escaping and text outside ASCII.
AC::ACMessage FullMessage() {
  AC::ACMessage m;
  m.Set(Guid::CreateUnique(), Guid::CreateUnique(), u"panel \u00e9\u00e8 <1>");
  auto info = DK::AssetMediaInfo::Create(
      DK::kAssetMediaType_MasterClip, Guid::CreateUnique(), u"C:\\média\\clip 1.mxf",
      DK::XMPPacket(new std::string("<?xpacket begin=\"\xEF\xBB\xBF\"?><x:xmpmeta>\xE4\xB8\xAD &amp; ]]> "
                                    "<![CDATA[inner]]></x:xmpmeta>\r\n<?xpacket end=\"w\"?>")),
      u"file\r\ncontent\t\u00e9", u"custom & <metadata> \"q\" 'a'", u"2024-01-01T00:00:00Z", u"2024-02-02T00:00:00Z",
      u"30000", u"true", u"alias \U0001F600", false);
  info->SetForceLoadFromLocalDisk(0);
  m.assetMediaInfoList.push_back(info);
  // A rough cut with a null GUID, a null XMP packet and empty time and rate pairs. Its expected
  // form has an empty packet and both pairs empty.
  m.assetMediaInfoList.push_back(DK::AssetMediaInfo::Create(DK::kAssetMediaType_RoughCut, Guid(), u"/rc.prproj", {},
                                                            u"<xml/>", u"", u"", u"", u"", u"", u"", true));
  // "one" heads a three-level tree to test nesting. "two" has the out-of-range type 9, which is
  // expected back as Unknown, and extreme tick values.
  m.assetItemList = {
      Item(u"one", DK::kAssetMediaType_RoughCut, Ticks(0), Ticks(254016000000LL),
           {Item(u"sub", DK::kAssetMediaType_RCSubClip, Ticks(-1), kilnmedia::kTime_Invalid,
                 {Item(u"subsub", DK::kAssetMediaType_SubClip, kilnmedia::kTime_Invalid, Ticks(5))})}),
      Item(u"two", static_cast<DK::AssetMediaType>(9), Ticks(std::numeric_limits<std::int64_t>::max()),
           Ticks(std::numeric_limits<std::int64_t>::min() + 1)),
  };
  m.filePath = u"/path with spaces/&amp;.mxf";
  m.taskItemID = Guid::CreateUnique();
  m.errorInfo = u"error: \"quoted\" <tag> & \u00fc";
  m.fileContent = u"<roughcut>\n  <clip/>\n</roughcut>";
  m.mediaUseLocalFile = AC::kACMessage_True;
  m.roughCutUseLocalFile = AC::kACMessage_False;
  // 2 is neither true nor false, so it is expected back as false.
  m.deleteOnDisk = 2;
  m.result = AC::kACMessage_ResultUserCanceled;
  m.ingestItemList.push_back(boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{u"/in/\u00e9.mxf", u"alias <1>"}));
  // An empty ingest item is expected to survive, since only null entries are dropped.
  m.ingestItemList.push_back(boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{u"", u""}));
  m.fileList = {u"/a", u"", u"/\u00df"};
  m.percentage = 42;
  m.thumbnailRequest.assetID = Guid::CreateUnique();
  m.thumbnailRequest.clipPath = u"/clip.mxf";
  m.thumbnailRequest.thumbPath = u"/thumb \u00e9.jpg";
  m.thumbnailRequest.startTime = Ticks(123456789);
  m.allowExit = AC::kACMessage_True;
  // The null GUID in the middle is expected to be dropped.
  m.taskIDList = {Guid::CreateUnique(), Guid(), Guid::CreateUnique()};
  // Zero and several non-zero codes, including 0x80000000 itself, are all expected back as 0 or
  // 0x80000000. Code 5 also gets an empty lastModifyTime, so its createTime is expected cleared
  // too.
  for (std::uint32_t code : {0u, 0x80000000u, 0xA00F000Bu, 0xA00F0007u, 5u}) {
    boost::shared_ptr<DK::ActionResult> result(new DK::ActionResult());
    result->assetID = Guid::CreateUnique();
    result->path = u"/r/\u00e9";
    result->resultCode = static_cast<std::int32_t>(code);
    result->errorMessage = u"message & more";
    result->createTime = u"c";
    result->lastModifyTime = code == 5u ? u"" : u"m";
    m.actionResultList.push_back(result);
  }
  m.commandList = {u"open", u"", u"close \u00e9"};
  // host is set only to show that it does not come back.
  m.host = u"host id";
  // AsCarriedByXML never copies stringSet, so it is expected absent after the trip.
  m.customMetadata.stringSet = {u"only carried to the dispatcher"};
  boost::shared_ptr<DK::NamespaceMetadata> space(new DK::NamespaceMetadata());
  space->uri = u"http://ns.example.com/\u00e9/1.0/";
  space->prefix = u"ex";
  space->properties = {{u"rating", u"5"}, {u"ex:title", u"Title & <b>"}, {u"\u00e9l\u00e9ment", u"\u4e2d\u6587"}};
  m.customMetadata.minimumMetadata.namespaces.push_back(space);
  // An empty namespace, which the expected form keeps because it is not null.
  m.customMetadata.minimumMetadata.namespaces.push_back(
      boost::shared_ptr<DK::NamespaceMetadata>(new DK::NamespaceMetadata()));
  // The empty keyword is expected to be dropped, leaving three.
  m.customMetadata.minimumMetadata.keywords = {u"", u"z", u"a b", u"\u00e9"};
  m.customMetadata.minimumMetadata.storeEmptyInfo = true;
  return m;
}

AC::ACMessage RoundTrip(const AC::ACMessage& message) {
  // If decoding fails, the expectation prints the encoded text. A default message is then
  // returned, so the comparison reports a difference instead of dereferencing nothing.
  const UTF16String text = AC::ACMessageEncoder::EncoderACMessage(message, AC::kNotificationRoot);
  std::optional<AC::ACMessage> decoded = codec_test::Decode(text);
  EXPECT_TRUE(decoded.has_value()) << Narrow(text);
  return decoded ? *decoded : AC::ACMessage();
}

TEST(RoundTrip, EveryFieldComesBackAsTheFormatCarriesIt) {
  const AC::ACMessage original = FullMessage();
  const AC::ACMessage decoded = RoundTrip(original);
  // The decoded record is compared with the form the format carries, not with the original, since
  // the format loses some values by design.
  EXPECT_EQ(Differences::Between(codec_test::AsCarriedByXML(original), decoded), "");

  // The values that matter most, said outright.
  EXPECT_EQ(*decoded.assetMediaInfoList.front()->GetXMPString(), *original.assetMediaInfoList.front()->GetXMPString());
  // The int64 maximum in point of the last item survives the text form unchanged.
  EXPECT_EQ(decoded.assetItemList.back()->GetInPoint().GetTicks(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(decoded.assetItemList.front()->GetSubAssetItemList().front()->GetSubAssetItemList().front()->GetAssetName(),
            u"subsub");
  EXPECT_EQ(decoded.deleteOnDisk, AC::kACMessage_False) << "2 is written as false";
  // The last action result was written with code 5, which comes back as 0x80000000.
  EXPECT_EQ(decoded.actionResultList.back()->resultCode, static_cast<std::int32_t>(0x80000000u));
  EXPECT_EQ(decoded.host, u"") << "host is only written";
  EXPECT_EQ(decoded.customMetadata.minimumMetadata.namespaces.front()->properties,
            original.customMetadata.minimumMetadata.namespaces.front()->properties);
}

TEST(RoundTrip, DecodingTheEncodersTextIsStable) {
  // A decoded record is already in carried form. Encoding it again and decoding the result must
  // give the same record and byte-identical text.
  const UTF16String first = AC::ACMessageEncoder::EncoderACMessage(FullMessage(), AC::kNotificationRoot);
  const std::optional<AC::ACMessage> decoded = codec_test::Decode(first);
  ASSERT_TRUE(decoded.has_value());
  const UTF16String second = AC::ACMessageEncoder::EncoderACMessage(*decoded, AC::kNotificationRoot);
  const std::optional<AC::ACMessage> again = codec_test::Decode(second);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(Differences::Between(*decoded, *again), "");
  // Identical text, not just an equal record, shows the second encoding is a fixed point.
  EXPECT_EQ(AC::ACMessageEncoder::EncoderACMessage(*again, AC::kNotificationRoot), second);
}

TEST(RoundTrip, VariationsOfFlagsAndValues) {
  // Both flag values plus -1 and 2, which lie outside them.
  for (std::int32_t flag : {-1, 0, 1, 2}) {
    AC::ACMessage message = FullMessage();
    // The chained assignment sets all four tri-state flags to the same value.
    message.mediaUseLocalFile = message.roughCutUseLocalFile = message.deleteOnDisk = message.allowExit = flag;
    message.percentage = flag;
    message.assetMediaInfoList.front()->SetForceLoadFromLocalDisk(flag);
    const AC::ACMessage decoded = RoundTrip(message);
    EXPECT_EQ(Differences::Between(codec_test::AsCarriedByXML(message), decoded), "") << "flag " << flag;
    // With flag 1 the rough-cut flag is exactly true. The expected form then keeps no top-level
    // sub-items, and the decoder must agree.
    if (flag == 1) {
      EXPECT_TRUE(decoded.assetItemList.front()->GetSubAssetItemList().empty())
          << "a local rough cut's sub-items are not read";
    }
  }
}

TEST(RoundTrip, EmptyAndAbsentValues) {
  AC::ACMessage message;
  // A sub-clip info with every text empty and a null packet.
  message.assetMediaInfoList.push_back(DK::AssetMediaInfo::Create(DK::kAssetMediaType_SubClip, Guid(), u"", {}, u"",
                                                                  u"", u"", u"", u"", u"", u"", false));
  // A null item, which is expected to be dropped, then an item with an empty name and invalid
  // times.
  message.assetItemList.push_back(boost::shared_ptr<DK::AssetItem>());
  message.assetItemList.push_back(
      Item(u"", DK::kAssetMediaType_Unknown, kilnmedia::kTime_Invalid, kilnmedia::kTime_Invalid));
  message.customMetadata.minimumMetadata.keywords = {u""};
  // A thumbnail path alone is not enough for the request to be kept.
  message.thumbnailRequest.thumbPath = u"not enough for a request";
  EXPECT_EQ(Differences::Between(codec_test::AsCarriedByXML(message), RoundTrip(message)), "");
}

TEST(RoundTrip, TheDeepestItemTree) {
  DK::AssetItemList list;
  // The tree is built innermost first, and each pass wraps the previous list. With a limit of 3,
  // "l0" ends inside "l1", which is inside "l2".
  for (int level = 0; level < AC::kMaxAssetItemNesting; ++level) {
    list = {Item(u"l" + kiln::utility::UTF8to16(std::to_string(level)), DK::kAssetMediaType_SubClip, Ticks(level),
                 kilnmedia::kTime_Invalid, list)};
  }
  AC::ACMessage message;
  message.assetItemList = list;
  EXPECT_EQ(Differences::Between(codec_test::AsCarriedByXML(message), RoundTrip(message)), "");
}

}  // namespace
