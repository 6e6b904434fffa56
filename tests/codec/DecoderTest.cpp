// What the decoder reads from a request document: tables of documents and the
// fields they give, the readers' rules for absent and odd values, and the host
// calls it makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "CodecTestSupport.h"
#include "Deck/Project.h"
#include "MessageEquality.h"
#include "fakes/PlatformScope.h"

namespace {

using codec_test::Decode;
using codec_test::Differences;
using codec_test::Narrow;
using kiln::UTF16String;
using kiln::utility::Guid;

// Every non-OK action result is expected to carry this code: the bit pattern 0x80000000 read as a
// signed 32-bit value, -2147483648.
constexpr std::int32_t kFailure = static_cast<std::int32_t>(0x80000000u);
const char16_t* const kGuidText = u"11111111-2222-3333-4444-555555555555";
// Parsed from kGuidText; the tests compare decoded GUID fields with it.
const Guid kGuid(kGuidText);

// Roots other than browserMessage decode the same way (see TheRootsNameDoesNotMatter), so this
// root name is only a convention of these tests.
UTF16String Wrap(const UTF16String& children) { return u"<browserMessage>" + children + u"</browserMessage>"; }

// Uses EXPECT rather than ASSERT: a failed decode is reported with the document in UTF-8, and the
// test goes on against a default message, so its field checks report too.
AC::ACMessage MustDecode(const UTF16String& text) {
  std::optional<AC::ACMessage> message = Decode(text);
  EXPECT_TRUE(message.has_value()) << Narrow(text);
  return message ? *message : AC::ACMessage();
}

// --- Documents that do not decode --------------------------------------------

TEST(Decoder, RejectedTextLeavesTheMessageUntouched) {
  // Each of these must be refused: empty text, blanks only, an unclosed root, mismatched tags,
  // non-XML, two roots and a missing end tag.
  const UTF16String texts[] = {
      u"", u"   ", u"<browserMessage>", u"<a><b></a>", u"not xml", u"<a/><b/>", u"<browserMessage><result>OK</result>"};
  for (const UTF16String& text : texts) {
    // A text, a number and a list hold non-default values, so any write made before the refusal
    // shows up in the comparison.
    AC::ACMessage message;
    message.result = u"kept";
    message.percentage = 9;
    message.fileList = {u"f"};
    const AC::ACMessage before = message;
    EXPECT_FALSE(AC::ACMessageDecoder::DecodeXMLString(text, message)) << Narrow(text);
    // Every whole-message comparison here expects an empty report from Differences::Between when
    // the messages are equal.
    EXPECT_EQ(Differences::Between(before, message), "") << Narrow(text);
  }
}

// --- Whole documents ----------------------------------------------------------

TEST(Decoder, TheRootsNameDoesNotMatter) {
  const UTF16String body = u"<browserID ID='panel'/><result>OK</result><fileList><filePath path='/a'/></fileList>";
  // The reference is decoded under the usual root and one of its fields is checked, so the
  // comparisons below cannot pass on two empty messages.
  const AC::ACMessage reference = MustDecode(u"<browserMessage>" + body + u"</browserMessage>");
  EXPECT_EQ(reference.result, u"OK");
  // The names include a prefixed one. Each literal is copied into root so that it can be joined to
  // the other strings.
  for (const UTF16String root : {u"hostNotification", u"x", u"ns:root"}) {
    EXPECT_EQ(Differences::Between(reference, MustDecode(u"<" + root + u">" + body + u"</" + root + u">")), "")
        << Narrow(root);
  }
}

TEST(Decoder, ALoneRootSetsTheDefaultsOfAbsentElements) {
  AC::ACMessage message;
  // The text fields start as 'old' so that their reset to empty can be seen.
  message.errorInfo = message.fileContent = message.result = u"old";
  message.percentage = 55;
  message.filePath = u"kept";
  message.msgID = kGuid;
  // For a bare root, the top-level flags and texts are expected to return to their defaults, while
  // percentage, filePath and msgID keep what they held.
  ASSERT_TRUE(AC::ACMessageDecoder::DecodeXMLString(u"<browserMessage/>", message));
  EXPECT_EQ(message.mediaUseLocalFile, AC::kACMessage_False);
  EXPECT_EQ(message.roughCutUseLocalFile, AC::kACMessage_False);
  EXPECT_EQ(message.deleteOnDisk, AC::kACMessage_False);
  EXPECT_EQ(message.allowExit, AC::kACMessage_False);
  EXPECT_EQ(message.errorInfo, u"");
  EXPECT_EQ(message.fileContent, u"");
  EXPECT_EQ(message.result, u"");
  EXPECT_EQ(message.percentage, 55) << "an absent percentage keeps the field";
  EXPECT_EQ(message.filePath, u"kept") << "an absent attribute keeps the field";
  EXPECT_EQ(message.msgID, kGuid) << "an absent GUID keeps the field";
  EXPECT_TRUE(message.assetItemList.empty());
  EXPECT_TRUE(message.actionResultList.empty());
}

// Decoding into a message that already holds lists is expected to append to them; no list is
// cleared first.
TEST(Decoder, DecodingTwiceAppendsEveryListTwice) {
  const UTF16String text =
      Wrap(u"<fileList><filePath path='/a'/></fileList><taskIDList><taskID ID='" + UTF16String(kGuidText) +
           u"'/></taskIDList><assetItemList><assetItem order='1'/></assetItemList>"
           u"<ingestItemList><ingestItem/></ingestItemList>");
  AC::ACMessage message;
  ASSERT_TRUE(AC::ACMessageDecoder::DecodeXMLString(text, message));
  // The same text goes a second time into the message the first decode filled.
  ASSERT_TRUE(AC::ACMessageDecoder::DecodeXMLString(text, message));
  EXPECT_EQ(message.fileList.size(), 2u);
  EXPECT_EQ(message.taskIDList.size(), 2u);
  EXPECT_EQ(message.assetItemList.size(), 2u);
  EXPECT_EQ(message.ingestItemList.size(), 2u);
}

// --- Scalars: one table of documents and the field each gives ------------------

struct ScalarCase {
  // CaseName turns this into the test's name, so it must stay a valid identifier and be unique.
  const char* label;
  // These child elements are wrapped under the root before decoding.
  const char16_t* children;
  std::function<void(const AC::ACMessage&)> check;
};

class Scalars : public ::testing::TestWithParam<ScalarCase> {};

// Each case decodes into a fresh message. So when an element gives nothing, the expected value is
// the message's default, which PercentageEmptyKeeps shows to be -1.
TEST_P(Scalars, ReadAsTheFormatSays) { GetParam().check(MustDecode(Wrap(GetParam().children))); }

std::string CaseName(const ::testing::TestParamInfo<ScalarCase>& info) { return info.param.label; }

// The flag readers differ. mediaUseLocalFile takes only the exact text 'true' and turns down
// 'TRUE', '1' and ' true', while deleteOnDisk accepts ' true' with its leading space. A percentage
// that is not a number, or that overflows, gives 0; an empty one keeps -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scalars,
    ::testing::Values(
        ScalarCase{"MediaUseLocalFileTrue", u"<mediaUseLocalFile>true</mediaUseLocalFile>",
                   [](const auto& m) { EXPECT_EQ(m.mediaUseLocalFile, 1); }},
        ScalarCase{"MediaUseLocalFileUpperCase", u"<mediaUseLocalFile>TRUE</mediaUseLocalFile>",
                   [](const auto& m) { EXPECT_EQ(m.mediaUseLocalFile, 0); }},
        ScalarCase{"MediaUseLocalFileDigit", u"<mediaUseLocalFile>1</mediaUseLocalFile>",
                   [](const auto& m) { EXPECT_EQ(m.mediaUseLocalFile, 0); }},
        ScalarCase{"MediaUseLocalFileLeadingSpace", u"<mediaUseLocalFile> true</mediaUseLocalFile>",
                   [](const auto& m) { EXPECT_EQ(m.mediaUseLocalFile, 0); }},
        ScalarCase{"RoughCutUseLocalFileTrue", u"<roughCutUseLocalFile>true</roughCutUseLocalFile>",
                   [](const auto& m) { EXPECT_EQ(m.roughCutUseLocalFile, 1); }},
        ScalarCase{"DeleteOnDiskTrue", u"<deleteOnDisk>true</deleteOnDisk>",
                   [](const auto& m) { EXPECT_EQ(m.deleteOnDisk, 1); }},
        ScalarCase{"DeleteOnDiskStreamSkipsSpace", u"<deleteOnDisk> true</deleteOnDisk>",
                   [](const auto& m) { EXPECT_EQ(m.deleteOnDisk, 1); }},
        ScalarCase{"DeleteOnDiskFalse", u"<deleteOnDisk>false</deleteOnDisk>",
                   [](const auto& m) { EXPECT_EQ(m.deleteOnDisk, 0); }},
        ScalarCase{"DeleteOnDiskYes", u"<deleteOnDisk>yes</deleteOnDisk>",
                   [](const auto& m) { EXPECT_EQ(m.deleteOnDisk, 0); }},
        ScalarCase{"AllowExitTrue", u"<allowExit>true</allowExit>", [](const auto& m) { EXPECT_EQ(m.allowExit, 1); }},
        ScalarCase{"AllowExitEmpty", u"<allowExit/>", [](const auto& m) { EXPECT_EQ(m.allowExit, 0); }},
        ScalarCase{"Percentage", u"<percentage>42</percentage>", [](const auto& m) { EXPECT_EQ(m.percentage, 42); }},
        ScalarCase{"PercentageNotANumber", u"<percentage>abc</percentage>",
                   [](const auto& m) { EXPECT_EQ(m.percentage, 0); }},
        ScalarCase{"PercentageEmptyKeeps", u"<percentage/>", [](const auto& m) { EXPECT_EQ(m.percentage, -1); }},
        ScalarCase{"PercentageOverflow", u"<percentage>99999999999</percentage>",
                   [](const auto& m) { EXPECT_EQ(m.percentage, 0); }},
        ScalarCase{"Texts",
                   u"<errorInfo>bad &amp; worse</errorInfo><fileContent><![CDATA[<rc/>]]></fileContent>"
                   u"<result>Dirty</result>",
                   [](const auto& m) {
                     // The XML read unescapes the &amp; reference, and a CDATA section is taken as
                     // plain text.
                     EXPECT_EQ(m.errorInfo, u"bad & worse");
                     EXPECT_EQ(m.fileContent, u"<rc/>");
                     EXPECT_EQ(m.result, u"Dirty");
                   }},
        ScalarCase{"FirstOfRepeatedElements", u"<result>first</result><result>second</result>",
                   [](const auto& m) { EXPECT_EQ(m.result, u"first"); }},
        ScalarCase{"FilePathAttribute", u"<filePath path='/x/\u00e9.mxf'/>",
                   [](const auto& m) { EXPECT_EQ(m.filePath, u"/x/\u00e9.mxf"); }},
        ScalarCase{"FilePathAsTextIsNotRead", u"<filePath>/x</filePath>",
                   [](const auto& m) { EXPECT_EQ(m.filePath, u""); }},
        ScalarCase{"ResultAsAttributeIsNotRead", u"<result ID='OK'/>", [](const auto& m) { EXPECT_EQ(m.result, u""); }},
        ScalarCase{"Header",
                   u"<browserID ID='panel-1'/><msgID ID='11111111-2222-3333-4444-555555555555'/>"
                   u"<taskID ID='{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}'/>",
                   [](const auto& m) {
                     // A braced, lower-case GUID is expected to equal the upper-case form without
                     // braces.
                     EXPECT_EQ(m.browserID, u"panel-1");
                     EXPECT_EQ(m.msgID, kGuid);
                     EXPECT_EQ(m.taskID, Guid(u"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
                   }},
        ScalarCase{"BrowserIDWithoutMsgID", u"<browserID ID='p'/><msgID ID=''/>",
                   [](const auto& m) {
                     EXPECT_EQ(m.browserID, u"p");
                     // An empty ID gives a null GUID rather than a failure, and browserID is still
                     // read.
                     EXPECT_TRUE(m.msgID.IsNull());
                   }},
        ScalarCase{"MalformedGuidIsNull", u"<taskItemID ID='not-a-guid'/>",
                   [](const auto& m) { EXPECT_TRUE(m.taskItemID.IsNull()); }},
        ScalarCase{"TaskItemID", u"<taskItemID ID='11111111-2222-3333-4444-555555555555'/>",
                   [](const auto& m) { EXPECT_EQ(m.taskItemID, kGuid); }},
        ScalarCase{"HostIsNeverRead", u"<host ID='h'/>", [](const auto& m) { EXPECT_EQ(m.host, u""); }},
        ScalarCase{"UnknownElementsAreIgnored", u"<mystery a='1'><result>no</result></mystery><result>yes</result>",
                   [](const auto& m) { EXPECT_EQ(m.result, u"yes"); }},
        ScalarCase{"Event",
                   u"<event><eventType>WARN</eventType><eventString>disk &lt; 1%</eventString>"
                   u"<showMessage>true</showMessage></event>",
                   [](const auto& m) {
                     // The event fields come from the children of event: &lt; is unescaped, and
                     // showMessage is set by 'true'.
                     EXPECT_EQ(m.event.eventType, u"WARN");
                     EXPECT_EQ(m.event.eventString, u"disk < 1%");
                     EXPECT_TRUE(m.event.showMessage);
                   }}),
    CaseName);

// Unlike the top-level flags in ALoneRootSetsTheDefaultsOfAbsentElements, these nested flags and
// the thumbnail start time keep their values when their element is empty or absent.
TEST(Decoder, FlagsWithoutTextKeepTheirField) {
  AC::ACMessage message;
  message.event.showMessage = true;
  message.customMetadata.minimumMetadata.storeEmptyInfo = true;
  // Seven ticks, so the check below can tell a kept time from one reset to 0 or to kTime_Invalid.
  message.thumbnailRequest.startTime = kilnmedia::TickTime::TicksToTime(7);
  ASSERT_TRUE(AC::ACMessageDecoder::DecodeXMLString(
      Wrap(u"<event><showMessage/></event><customMetadata><minimumMetadata/></customMetadata>"
           u"<thumbnailRequest><clipPath>/c</clipPath></thumbnailRequest>"),
      message));
  EXPECT_TRUE(message.event.showMessage);
  EXPECT_TRUE(message.customMetadata.minimumMetadata.storeEmptyInfo);
  EXPECT_EQ(message.thumbnailRequest.startTime.GetTicks(), 7) << "no startTime element keeps the time";
  EXPECT_EQ(message.thumbnailRequest.clipPath, u"/c");
}

// --- Lists --------------------------------------------------------------------

TEST(Decoder, SimpleListsSkipEmptyEntries) {
  // These entries are expected to be skipped: those with an empty or missing attribute, those with
  // another element name, and a command given as text. Ingest items are appended even when their
  // fields come out empty.
  const AC::ACMessage m = MustDecode(
      Wrap(u"<fileList><filePath path='/a'/><filePath path=''/><filePath/><other path='/x'/><filePath path='/b'/>"
           u"</fileList>"
           u"<taskIDList><taskID ID=''/><taskID ID='11111111-2222-3333-4444-555555555555'/><taskID/></taskIDList>"
           u"<commandList><command ID='open'/><command ID=''/><command>text</command></commandList>"
           u"<ingestItemList><ingestItem><aliasName>first</aliasName></ingestItem>"
           u"<ingestItem><filePath path='/i'/><aliasName name='attr'/></ingestItem></ingestItemList>"));
  EXPECT_EQ(m.fileList, (DK::StringList{u"/a", u"/b"}));
  EXPECT_EQ(m.taskIDList, (DK::GuidList{kGuid}));
  EXPECT_EQ(m.commandList, (DK::StringList{u"open"}));
  ASSERT_EQ(m.ingestItemList.size(), 2u);
  EXPECT_EQ(m.ingestItemList.front()->path, u"") << "an ingest item without filePath is still appended";
  EXPECT_EQ(m.ingestItemList.front()->aliasName, u"first");
  EXPECT_EQ(m.ingestItemList.back()->path, u"/i");
  EXPECT_EQ(m.ingestItemList.back()->aliasName, u"") << "the alias is text here, not the name attribute";
}

TEST(Decoder, ActionResultsMapOnlyOKToSuccess) {
  // Only the exact text OK gives 0. Other words, lower-case ok and an absent result all give
  // kFailure.
  const struct {
    const char16_t* result;
    std::int32_t code;
  } cases[] = {{u"<result>OK</result>", 0},
               {u"<result>ERROR</result>", kFailure},
               {u"<result>Ignore</result>", kFailure},
               {u"<result>UserCanceled</result>", kFailure},
               {u"", kFailure},
               {u"<result>ok</result>", kFailure}};
  for (const auto& c : cases) {
    const AC::ACMessage m = MustDecode(
        Wrap(u"<actionResultList><actionResult>" + UTF16String(c.result) + u"</actionResult></actionResultList>"));
    ASSERT_EQ(m.actionResultList.size(), 1u);
    EXPECT_EQ(m.actionResultList.front()->resultCode, c.code) << Narrow(c.result);
  }
  // Here the times come from libraryMetadata inside the action result. An empty actionResult is
  // still appended, with a null asset ID.
  const AC::ACMessage full = MustDecode(
      Wrap(u"<actionResultList><actionResult><assetID ID='11111111-2222-3333-4444-555555555555'/>"
           u"<filePath path='/p'/><errorMessage>e</errorMessage><libraryMetadata><fileCreationTime>c</fileCreationTime>"
           u"<fileLastModificationTime>m</fileLastModificationTime></libraryMetadata></actionResult>"
           u"<actionResult/></actionResultList>"));
  ASSERT_EQ(full.actionResultList.size(), 2u);
  const auto& r = *full.actionResultList.front();
  EXPECT_EQ(r.assetID, kGuid);
  EXPECT_EQ(r.path, u"/p");
  EXPECT_EQ(r.errorMessage, u"e");
  EXPECT_EQ(r.createTime, u"c");
  EXPECT_EQ(r.lastModifyTime, u"m");
  EXPECT_TRUE(full.actionResultList.back()->assetID.IsNull());
}

TEST(Decoder, FileInfosTakeTheirTimeFromADirectChild) {
  // The second fileInfo keeps its time inside libraryMetadata, where fileInfo does not look, so
  // its lastModifyTime stays empty.
  const AC::ACMessage m = MustDecode(
      Wrap(u"<fileInfoList><fileInfo><assetID ID='11111111-2222-3333-4444-555555555555'/><filePath path='/f'/>"
           u"<fileLastModificationTime>t1</fileLastModificationTime></fileInfo>"
           u"<fileInfo><libraryMetadata><fileLastModificationTime>t2</fileLastModificationTime></libraryMetadata>"
           u"</fileInfo></fileInfoList>"));
  ASSERT_EQ(m.fileInfoList.size(), 2u);
  EXPECT_EQ(m.fileInfoList.front()->assetID, kGuid);
  EXPECT_EQ(m.fileInfoList.front()->path, u"/f");
  EXPECT_EQ(m.fileInfoList.front()->lastModifyTime, u"t1");
  EXPECT_EQ(m.fileInfoList.back()->lastModifyTime, u"") << "not read from inside libraryMetadata";
}

TEST(Decoder, CustomMetadata) {
  // The first namespace holds a repeated rating, a prefixed element, an empty element, bare text
  // and a comment. The keywords repeat, differ in case and include an empty one.
  const AC::ACMessage m = MustDecode(
      Wrap(u"<customMetadata><minimumMetadata>"
           u"<namespace URI='http://ns/1/' prefix='ex'><rating>3</rating><x:other>o</x:other><rating>5</rating>"
           u"<empty/>text<!--c--></namespace>"
           u"<other/><namespace/>"
           u"<keywords><keyword>b</keyword><keyword>a</keyword><Keyword>c</Keyword><keyword>b</keyword><keyword/>"
           u"</keywords><storeEmptyInfo>true</storeEmptyInfo></minimumMetadata></customMetadata>"));
  const auto& minimum = m.customMetadata.minimumMetadata;
  ASSERT_EQ(minimum.namespaces.size(), 2u);
  const auto& first = *minimum.namespaces.front();
  EXPECT_EQ(first.uri, u"http://ns/1/");
  EXPECT_EQ(first.prefix, u"ex");
  // The first rating, 3, is kept over 5. Bare text and the comment add no property, and an empty
  // element gives an empty value.
  EXPECT_EQ(first.properties,
            (std::map<UTF16String, UTF16String>{{u"rating", u"3"}, {u"x:other", u"o"}, {u"empty", u""}}));
  EXPECT_TRUE(minimum.namespaces.back()->properties.empty());
  // Keywords form a set: sorted, and without the repeated b, the capitalised Keyword element or
  // the empty entry.
  EXPECT_EQ(minimum.keywords, (AC::UTF16StringSet{u"a", u"b"}));
  EXPECT_TRUE(minimum.storeEmptyInfo);
  EXPECT_TRUE(m.customMetadata.stringSet.empty());

  // A namespace placed directly under customMetadata, outside minimumMetadata, is not read.
  const AC::ACMessage noMinimum = MustDecode(Wrap(u"<customMetadata><namespace URI='u'/></customMetadata>"));
  EXPECT_TRUE(noMinimum.customMetadata.minimumMetadata.namespaces.empty());
}

// --- Asset items ----------------------------------------------------------------

std::vector<UTF16String> Names(const DK::AssetItemList& items) {
  // The asset names in list order, for comparing the order the decoder produced.
  std::vector<UTF16String> names;
  for (const auto& item : items) names.push_back(item->GetAssetName());
  return names;
}

TEST(Decoder, AssetItemsAreSortedByOrderAndTheFirstOfANumberWins) {
  // Expected names in list order. A repeated order number keeps its first item (b, not b2; one,
  // not again). An item without order comes first, order='x' lands after order -3, and other
  // elements in the list are skipped.
  const struct {
    const char16_t* items;
    std::vector<UTF16String> names;
  } cases[] = {
      {u"<assetItem order='2'><name>b</name></assetItem><assetItem order='1'><name>a</name></assetItem>"
       u"<assetItem order='2'><name>b2</name></assetItem>",
       {u"a", u"b"}},
      {u"<assetItem order='2'><name>two</name></assetItem><assetItem order='1'><name>one</name></assetItem>"
       u"<assetItem><name>none</name></assetItem><assetItem order='1'><name>again</name></assetItem>",
       {u"none", u"one", u"two"}},
      {u"<assetItem order='x'><name>text</name></assetItem><assetItem order='-3'><name>neg</name></assetItem>",
       {u"neg", u"text"}},
      {u"<assetItem order='1'><name>a</name></assetItem><other/><assetItem order='3'><name>c</name></assetItem>",
       {u"a", u"c"}},
  };
  for (const auto& c : cases) {
    const AC::ACMessage m = MustDecode(Wrap(u"<assetItemList>" + UTF16String(c.items) + u"</assetItemList>"));
    EXPECT_EQ(Names(m.assetItemList), c.names) << Narrow(c.items);
  }
}

TEST(Decoder, AssetItemFields) {
  // Each field comes from its own element: paths from a path attribute, GUIDs from an ID
  // attribute, and name and type from text. An empty or malformed ID gives a null GUID.
  const AC::ACMessage m = MustDecode(Wrap(
      u"<assetItemList><assetItem order='1'><filePath path='/m/a.mxf'/>"
      u"<mediaInfoID ID='11111111-2222-3333-4444-555555555555'/><parentAssetID ID=''/>"
      u"<assetID ID='AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE'/><clipItemID ID='11111111-2222-3333-4444-555555555555'/>"
      u"<markerID ID='bad'/><name>n</name><type>rcSubClip</type><relativePath path='rel/a'/>"
      u"<assetMetadata>a&amp;amp;b&amp;lt;</assetMetadata></assetItem></assetItemList>"));
  ASSERT_EQ(m.assetItemList.size(), 1u);
  const DK::AssetItem& item = *m.assetItemList.front();
  EXPECT_EQ(item.GetMediaPath(), u"/m/a.mxf");
  EXPECT_EQ(item.GetAssetMediaInfoGUID(), kGuid);
  EXPECT_TRUE(item.GetParentGUID().IsNull());
  EXPECT_EQ(item.GetAssetGUID(), Guid(u"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
  EXPECT_EQ(item.GetAssetClipItemGuid(), kGuid);
  EXPECT_TRUE(item.GetAssetMarkerGuid().IsNull());
  EXPECT_EQ(item.GetAssetName(), u"n");
  EXPECT_EQ(item.GetAssetMediaType(), DK::kAssetMediaType_RCSubClip);
  EXPECT_EQ(item.GetRelativePath(), u"rel/a");
  // The XML read turns a&amp;amp;b&amp;lt; into a&amp;b&lt;, and the decoder then unescapes that
  // once more.
  EXPECT_EQ(item.GetAssetMetadata(), u"a&b<") << "unescaped once more";
  // With no startTime or duration element, both times stay kTime_Invalid.
  EXPECT_EQ(item.GetInPoint(), kilnmedia::kTime_Invalid);
  EXPECT_EQ(item.GetDuration(), kilnmedia::kTime_Invalid);
}

TEST(Decoder, MediaTypeNames) {
  const struct {
    const char16_t* text;
    DK::AssetMediaType type;
  } cases[] = {{u"masterClip", DK::kAssetMediaType_MasterClip},
               {u"subClip", DK::kAssetMediaType_SubClip},
               {u"roughCut", DK::kAssetMediaType_RoughCut},
               {u"rcSubClip", DK::kAssetMediaType_RCSubClip},
               {u"unKnown", DK::kAssetMediaType_Unknown},
               {u"MasterClip", DK::kAssetMediaType_Unknown},
               {u"", DK::kAssetMediaType_Unknown}};
  for (const auto& c : cases) {
    const AC::ACMessage m = MustDecode(
        Wrap(u"<assetItemList><assetItem><type>" + UTF16String(c.text) + u"</type></assetItem></assetItemList>"));
    EXPECT_EQ(m.assetItemList.front()->GetAssetMediaType(), c.type) << Narrow(c.text);
  }
}

TEST(Decoder, NestedItemsAreReadOnlyWithoutRoughCutUseLocalFile) {
  const UTF16String items =
      u"<assetItemList><assetItem order='1'><name>top</name><assetItemList><assetItem order='1'><name>sub</name>"
      u"<assetItemList><assetItem><name>subsub</name></assetItem></assetItemList></assetItem></assetItemList>"
      u"</assetItem></assetItemList>";
  // Without the rough-cut flag, asset lists nested in an item are read at each depth, here two
  // levels down.
  const AC::ACMessage read = MustDecode(Wrap(items));
  ASSERT_EQ(read.assetItemList.size(), 1u);
  const auto& sub = read.assetItemList.front()->GetSubAssetItemList();
  ASSERT_EQ(Names(sub), (std::vector<UTF16String>{u"sub"}));
  EXPECT_EQ(Names(sub.front()->GetSubAssetItemList()), (std::vector<UTF16String>{u"subsub"}));

  // With roughCutUseLocalFile the top item still decodes, but its nested list is left empty.
  const AC::ACMessage notRead = MustDecode(Wrap(u"<roughCutUseLocalFile>true</roughCutUseLocalFile>" + items));
  ASSERT_EQ(notRead.assetItemList.size(), 1u);
  EXPECT_TRUE(notRead.assetItemList.front()->GetSubAssetItemList().empty());
}

kilnmedia::TickTime Ticks(std::int64_t ticks) { return kilnmedia::TickTime::TicksToTime(ticks); }

TEST(Decoder, TimesAreFrameCountsOfTheItemsRate) {
  // 254016000000 ticks divided by 30000/1001 fps rounds to 8467200 x 1001 = 8475667200 ticks per
  // frame.
  const std::int64_t ntscTicks = kilnmedia::FrameRate(30000.0 / 1001.0).GetTicksPerFrame();
  // startTime and duration are frame counts converted at frameRate, written as fN and sD (N frames
  // per D seconds) in either order: f25 gives 10160640000 ticks a frame, and s2f30 gives 15 fps. A
  // rate without f, with no number, with s0 or left empty falls back to one tick per frame. An
  // empty startTime or a non-numeric duration gives 0, while an absent one stays kTime_Invalid.
  const struct {
    const char16_t* children;
    kilnmedia::TickTime start;
    kilnmedia::TickTime duration;
  } cases[] = {
      {u"<startTime>100</startTime>", Ticks(100), kilnmedia::kTime_Invalid},
      {u"<startTime>30</startTime><frameRate>f30000s1001</frameRate>", Ticks(30 * ntscTicks), kilnmedia::kTime_Invalid},
      {u"<duration>2</duration><frameRate>f25</frameRate>", kilnmedia::kTime_Invalid,
       Ticks(2 * kilnmedia::FrameRate(25.0).GetTicksPerFrame())},
      {u"<duration>2</duration><frameRate>25</frameRate>", kilnmedia::kTime_Invalid, Ticks(2)},  // default rate
      {u"<duration>2</duration><frameRate>s2f30</frameRate>", kilnmedia::kTime_Invalid,
       Ticks(2 * kilnmedia::FrameRate(15.0).GetTicksPerFrame())},
      {u"<duration>2</duration><frameRate>f</frameRate>", kilnmedia::kTime_Invalid, Ticks(2)},
      {u"<duration>2</duration><frameRate>f30s0</frameRate>", kilnmedia::kTime_Invalid, Ticks(2)},
      {u"<duration>2</duration><frameRate/>", kilnmedia::kTime_Invalid, Ticks(2)},
      {u"<startTime/><duration>abc</duration>", Ticks(0), Ticks(0)},
      {u"<startTime>-4</startTime><duration>254016000000</duration><frameRate>f254016000000</frameRate>", Ticks(-4),
       Ticks(254016000000LL)},
      // Products beyond 64 bits wrap: 2^62 frames of 4 ticks is 2^64, which is 0.
      {u"<startTime>4611686018427387904</startTime><duration>-1</duration><frameRate>f63504000000</frameRate>",
       Ticks(0), Ticks(-4)},
      {u"<startTime>9223372036854775807</startTime><frameRate>f127008000000</frameRate>", Ticks(-2),
       kilnmedia::kTime_Invalid},
  };
  // 254016000000 / 63504000000 is exactly 4, and the wrapping cases rely on it. f127008000000
  // likewise gives 2, so 2^63 - 1 frames is 2^64 - 2 ticks, which wraps to -2.
  ASSERT_EQ(kilnmedia::FrameRate(63504000000.0).GetTicksPerFrame(), 4);
  for (const auto& c : cases) {
    // The same children go into an asset item and into a thumbnail request, and both are expected
    // to give the same start time.
    const AC::ACMessage m =
        MustDecode(Wrap(u"<assetItemList><assetItem>" + UTF16String(c.children) +
                        u"</assetItem></assetItemList><thumbnailRequest>" + c.children + u"</thumbnailRequest>"));
    const DK::AssetItem& item = *m.assetItemList.front();
    EXPECT_EQ(item.GetInPoint().GetTicks(), c.start.GetTicks()) << Narrow(c.children);
    EXPECT_EQ(item.GetDuration().GetTicks(), c.duration.GetTicks()) << Narrow(c.children);
    EXPECT_EQ(m.thumbnailRequest.startTime.GetTicks(), c.start.GetTicks()) << Narrow(c.children);
  }
}

TEST(Decoder, ThumbnailRequestTakesItsAssetIDAsText) {
  // Here the asset ID is read from element text; the ID-attribute form that other elements use
  // gives a null GUID.
  const AC::ACMessage m = MustDecode(
      Wrap(u"<thumbnailRequest><assetID>11111111-2222-3333-4444-555555555555</assetID><clipPath>/c</clipPath>"
           u"<thumbPath>/t.jpg</thumbPath></thumbnailRequest>"));
  EXPECT_EQ(m.thumbnailRequest.assetID, kGuid);
  EXPECT_EQ(m.thumbnailRequest.clipPath, u"/c");
  EXPECT_EQ(m.thumbnailRequest.thumbPath, u"/t.jpg");
  EXPECT_EQ(m.thumbnailRequest.startTime, kilnmedia::kTime_Invalid);

  const AC::ACMessage attribute =
      MustDecode(Wrap(u"<thumbnailRequest><assetID ID='11111111-2222-3333-4444-555555555555'/></thumbnailRequest>"));
  EXPECT_TRUE(attribute.thumbnailRequest.assetID.IsNull());
}

// --- Media infos ----------------------------------------------------------------

TEST(Decoder, XMPPacketsLoseTheirMarkers) {
  // Escaped CDATA markers around the packet are stripped, and the packet ends at the last end
  // marker (a]]>b). A real CDATA section is taken whole by the XML read. Text outside the markers
  // is dropped. An end marker before the start still lets the start be stripped, but with no end
  // marker at all the text is kept whole. The packet is stored as UTF-8, so é becomes C3 A9 and
  // U+1F600 becomes F0 9F 98 80.
  const struct {
    const char16_t* xmp;
    std::string packet;
  } cases[] = {
      {u"&lt;![CDATA[abc]]&gt;", "abc"},
      {u"abc", "abc"},
      {u"<![CDATA[<x:xmpmeta/>]]>", "<x:xmpmeta/>"},  // a real section: taken whole
      {u"&lt;![CDATA[a]]&gt;b]]&gt;", "a]]>b"},
      {u"]]&gt;&lt;![CDATA[abc", "abc"},
      {u"&lt;![CDATA[abc", "<![CDATA[abc"},
      {u"pre&lt;![CDATA[\u00e9\U0001F600]]&gt;post", "\xC3\xA9\xF0\x9F\x98\x80"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    const AC::ACMessage m =
        MustDecode(Wrap(u"<assetMediaInfoList><assetMediaInfo><fileMetadata><xmp>" + UTF16String(c.xmp) +
                        u"</xmp></fileMetadata></assetMediaInfo></assetMediaInfoList>"));
    ASSERT_EQ(m.assetMediaInfoList.size(), 1u);
    // Even an empty xmp element is expected to give a present, empty packet.
    ASSERT_TRUE(m.assetMediaInfoList.front()->GetXMPString());
    EXPECT_EQ(*m.assetMediaInfoList.front()->GetXMPString(), c.packet) << Narrow(c.xmp);
  }
}

TEST(Decoder, MediaInfoFields) {
  // Custom metadata is unescaped once more after the XML read, as asset metadata is; the rate and
  // library times stay as the text given.
  const AC::ACMessage m =
      MustDecode(Wrap(u"<assetMediaInfoList><assetMediaInfo><filePath path='/m/a.mxf'/><aliasName name='alias'/>"
                      u"<assetID ID='11111111-2222-3333-4444-555555555555'/><type>subClip</type>"
                      u"<fileMetadata><xmp>x</xmp><customMetadata>&amp;lt;m&amp;gt;</customMetadata></fileMetadata>"
                      u"<fileContent>fc</fileContent><rate><timebase>25</timebase><ntsc>true</ntsc></rate>"
                      u"<libraryMetadata><fileCreationTime>c</fileCreationTime>"
                      u"<fileLastModificationTime>m</fileLastModificationTime></libraryMetadata></assetMediaInfo>"
                      u"<assetMediaInfo/></assetMediaInfoList>"));
  ASSERT_EQ(m.assetMediaInfoList.size(), 2u);
  const DK::AssetMediaInfo& info = *m.assetMediaInfoList.front();
  EXPECT_EQ(info.GetMediaPath(), u"/m/a.mxf");
  EXPECT_EQ(info.GetAliasName(), u"alias");
  EXPECT_EQ(info.GetAssetMediaInfoGUID(), kGuid);
  EXPECT_EQ(info.GetAssetMediaType(), DK::kAssetMediaType_SubClip);
  EXPECT_EQ(info.GetCustomMetadata(), u"<m>");
  EXPECT_EQ(info.GetFileContent(), u"fc");
  EXPECT_EQ(info.GetRateTimeBase(), u"25");
  EXPECT_EQ(info.GetRateNtsc(), u"true");
  EXPECT_EQ(info.GetCreateTime(), u"c");
  EXPECT_EQ(info.GetLastModifyTime(), u"m");
  EXPECT_EQ(info.GetForceLoadFromLocalDisk(), -1) << "the flag only chooses whether the cache is read";
  // An empty assetMediaInfo is still appended, with Unknown type and an empty packet.
  const DK::AssetMediaInfo& bare = *m.assetMediaInfoList.back();
  EXPECT_EQ(bare.GetAssetMediaType(), DK::kAssetMediaType_Unknown);
  ASSERT_TRUE(bare.GetXMPString());
  EXPECT_EQ(*bare.GetXMPString(), "");
}

// Records the library-support calls that a decode makes.
class DecoderHostCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each library-support call is logged as its operation name, a space and the path in UTF-8.
    DK::QVLibrarySupport::SetCallObserver([this](const char* operation, const UTF16String& path) {
      mCalls.push_back(std::string(operation) + " " + Narrow(path));
    });
    // Named by process ID so that test processes running side by side each get their own
    // directory; TearDown removes it with its contents.
    mDirectory = std::filesystem::temp_directory_path() / ("codec-decoder-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mDirectory);
  }
  void TearDown() override { std::filesystem::remove_all(mDirectory); }

  // First, so that the stand-ins (the call observer too) are reset around the test.
  fakes::PlatformScope mPlatform;
  std::vector<std::string> mCalls;
  std::filesystem::path mDirectory;
};

TEST_F(DecoderHostCalls, TheCacheIsReadForForcedMasterClipsOnly) {
  const std::string media = (mDirectory / "clip.mxf").string();
  // The sidecar sits beside the media with the same stem and .xmp. A cache read is expected to
  // return its text in place of the inline packet.
  std::ofstream(mDirectory / "clip.xmp") << "<sidecar/>";
  auto info = [&](const char16_t* type, const UTF16String& force) {
    return u"<assetMediaInfo><filePath path='" + kiln::utility::UTF8to16(media) + u"'/><type>" + UTF16String(type) +
           u"</type>" + force + u"<fileMetadata><xmp>inline</xmp></fileMetadata></assetMediaInfo>";
  };
  // The cache is read only for masterClip items, when forceLoadFromLoalDisk is true, or when
  // mediaUseLocalFile is set and the item does not say false. The pre-check flag follows the list
  // flag that matches the type: mediaUseLocalFile for masterClip, roughCutUseLocalFile for
  // roughCut.
  const struct {
    UTF16String flags;
    UTF16String entry;
    bool cacheRead;
    bool preCheck;
  } cases[] = {
      {u"", info(u"masterClip", u"<forceLoadFromLoalDisk>true</forceLoadFromLoalDisk>"), true, false},
      {u"<mediaUseLocalFile>true</mediaUseLocalFile>", info(u"masterClip", u""), true, true},
      {u"<mediaUseLocalFile>true</mediaUseLocalFile>",
       info(u"masterClip", u"<forceLoadFromLoalDisk>false</forceLoadFromLoalDisk>"), false, true},
      {u"<mediaUseLocalFile>true</mediaUseLocalFile>", info(u"subClip", u""), false, false},
      {u"<roughCutUseLocalFile>true</roughCutUseLocalFile>", info(u"roughCut", u""), false, true},
      {u"<mediaUseLocalFile>true</mediaUseLocalFile>", info(u"roughCut", u""), false, false},
  };
  for (const auto& c : cases) {
    // Cleared for each case, since each decode should make at most the one call checked below.
    mCalls.clear();
    const AC::ACMessage m = MustDecode(Wrap(c.flags + u"<assetMediaInfoList>" + c.entry + u"</assetMediaInfoList>"));
    ASSERT_EQ(m.assetMediaInfoList.size(), 1u);
    const DK::AssetMediaInfo& decoded = *m.assetMediaInfoList.front();
    EXPECT_EQ(mCalls, c.cacheRead ? std::vector<std::string>{"ReadXMPFromCache " + media} : std::vector<std::string>{})
        << Narrow(c.flags + c.entry);
    // The sidecar text replaces the inline packet only when the cache is read.
    EXPECT_EQ(*decoded.GetXMPString(), c.cacheRead ? "<sidecar/>" : "inline") << Narrow(c.flags + c.entry);
    EXPECT_EQ(decoded.GetNeedSavePreCheck(), c.preCheck) << Narrow(c.flags + c.entry);
  }
}

TEST_F(DecoderHostCalls, RoughCutItemsAreSyncedInDocumentOrderWhenLocal) {
  const UTF16String items =
      u"<assetItemList><assetItem order='2'><filePath path='/b.rc'/><type>roughCut</type></assetItem>"
      u"<assetItem order='1'><filePath path='/a.rc'/><type>roughCut</type></assetItem>"
      u"<assetItem order='3'><filePath path='/c.mxf'/><type>masterClip</type></assetItem></assetItemList>";
  MustDecode(Wrap(items));
  EXPECT_TRUE(mCalls.empty());
  const AC::ACMessage m = MustDecode(Wrap(u"<roughCutUseLocalFile>true</roughCutUseLocalFile>" + items));
  // Sync calls follow document order, b before a, and only roughCut items get one. The list itself
  // is then sorted by order, so a comes first.
  EXPECT_EQ(mCalls, (std::vector<std::string>{"SyncRoughCutFileContent /b.rc", "SyncRoughCutFileContent /a.rc"}));
  ASSERT_EQ(m.assetItemList.size(), 3u);
  EXPECT_EQ(m.assetItemList.front()->GetMediaPath(), u"/a.rc");
}

TEST_F(DecoderHostCalls, ARejectedDocumentMakesNoCall) {
  AC::ACMessage message;
  // The unclosed element makes the document fail, although a masterClip info under
  // mediaUseLocalFile would otherwise read the cache. No host call may come before the refusal.
  EXPECT_FALSE(AC::ACMessageDecoder::DecodeXMLString(
      Wrap(u"<mediaUseLocalFile>true</mediaUseLocalFile><assetMediaInfoList><assetMediaInfo><type>masterClip</type>"
           u"</assetMediaInfo></assetMediaInfoList><unclosed>"),
      message));
  EXPECT_TRUE(mCalls.empty());
}

}  // namespace
