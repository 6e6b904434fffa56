// The connector's one-pass writer of the unescaped form against the two-pass
// reference (the encoder's plain text unescaped again, tests/panel/UnescapeOracle):
// the same bytes for every record, and the same refusal for a record XML cannot
// carry. Hostile values go into every field the encoder writes at once, so that each
// kind of place (element text, attribute value, escaped metadata, the packet, a
// namespace property's name and text) meets each of them.
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "AC/ACMessageEncoder.h"
#include "Panel/PanelText.h"
#include "PanelTestSupport.h"
#include "UnescapeOracle.h"

namespace {

using namespace paneltest;

// What one writer made of a record: the payload, or the refusal's message.
struct Outcome {
  std::string payload;
  std::string refused;
};

Outcome OnePass(const AC::ACMessage& m, const String& root) {
  try {
    return {AC::EncodeUnescapedForPanel(m, root), {}};
  } catch (const std::invalid_argument& e) {
    return {{}, e.what()};
  }
}

Outcome TwoPass(const AC::ACMessage& m, const String& root) {
  try {
    return {UnescapeForPanelAsUTF8(AC::ACMessageEncoder::EncoderACMessage(m, root)), {}};
  } catch (const std::invalid_argument& e) {
    return {{}, e.what()};
  }
}

// Checks the two writers agree; true when the record was written (not refused).
bool Agree(const AC::ACMessage& m, const String& root = AC::kNotificationRoot) {
  const Outcome one = OnePass(m, root);
  const Outcome two = TwoPass(m, root);
  EXPECT_EQ(one.payload, two.payload);
  EXPECT_EQ(one.refused, two.refused);
  return two.refused.empty();
}

boost::shared_ptr<DK::AssetMediaInfo> MediaInfo(const String& value) {
  return DK::AssetMediaInfo::Create(DK::kAssetMediaType_RoughCut, kInfo, value,
                                    DK::XMPPacket(new std::string(U8(value))), value, value, value, value, value, value,
                                    value, false);
}

boost::shared_ptr<DK::AssetItem> Item(const String& value, DK::AssetItemList subItems = {}) {
  auto item = boost::shared_ptr<DK::AssetItem>(new DK::AssetItem(
      DK::kAssetMediaType_MasterClip, value, kItem, Guid(), kInfo, value, value, kilnmedia::TickTime::TicksToTime(25),
      kilnmedia::TickTime::TicksToTime(50), Guid(), Guid(), value));
  item->SetSubAssetItemList(subItems);
  return item;
}

// The value in every field the encoder writes as text or attribute; `packet` goes
// into the XMP packets alone, so that packets can differ from the rest.
AC::ACMessage Everywhere(const String& value, const std::string& packet) {
  AC::ACMessage m;
  m.Set(kTask, kMsg, value);
  auto info = MediaInfo(value);
  info->SetXMPString(DK::XMPPacket(new std::string(packet)));
  m.assetMediaInfoList = {info, MediaInfo(value)};
  m.assetItemList = {Item(value, {Item(value)})};
  m.filePath = value;
  m.errorInfo = value;
  m.fileContent = value;
  m.result = value;
  m.host = value;
  m.ingestItemList = {boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{value, value})};
  m.fileList = {value, value};
  m.thumbnailRequest = {kAsset, value, value, kilnmedia::TickTime::TicksToTime(5)};
  auto result = boost::shared_ptr<DK::ActionResult>(new DK::ActionResult{kAsset, value, 0, value, value, value});
  m.actionResultList = {result};
  m.commandList = {value};
  auto space = boost::shared_ptr<DK::NamespaceMetadata>(new DK::NamespaceMetadata{value, value, {{u"title", value}}});
  m.customMetadata.minimumMetadata.namespaces = {space};
  m.customMetadata.minimumMetadata.keywords = {value};
  return m;
}

struct Case {
  std::string label;
  String value;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

class HostileRecordTest : public testing::TestWithParam<Case> {};

TEST_P(HostileRecordTest, OnePassEqualsTwoPass) {
  const String& value = GetParam().value;
  // The value in the packet as well, and a packet of its own beside it.
  for (const std::string& packet : {U8(value), std::string("<x:xmpmeta>\r\n") + U8(value) + "\r\n]]>\r</x:xmpmeta>"}) {
    Agree(Everywhere(value, packet));
  }
}

// Each group: line ends, CDATA markers, references, markup with and without its
// namespaces, quotes, what XML refuses, and the empty value.
INSTANTIATE_TEST_SUITE_P(
    Values, HostileRecordTest,
    testing::Values(Case{"Empty", u""}, Case{"Plain", u"clip 1"}, Case{"CR", u"a\rb"}, Case{"CRLF", u"a\r\nb"},
                    Case{"LoneLF", u"\n"}, Case{"Tab", u"a\tb"}, Case{"CROnly", u"\r"}, Case{"CDataEnd", u"a]]>b"},
                    Case{"CDataEndTwice", u"]]>]]>"}, Case{"Brackets", u"]]]]>>"}, Case{"CDataEndThenCR", u"]]>\r"},
                    Case{"CRInsideCDataEnd", u"]]\r>"}, Case{"CDataSection", u"<![CDATA[x]]>"},
                    Case{"CDataSectionWithCR", u"<![CDATA[a\rb]]>"}, Case{"UnclosedCData", u"<![CDATA[x"},
                    Case{"EscapedAmpersand", u"&amp;"}, Case{"DoubleEscaped", u"&amp;amp;"}, Case{"Ampersand", u"R&D"},
                    Case{"NamedReferences", u"&lt;&gt;&quot;&apos;"}, Case{"CharacterReference", u"&#65;&#x42;"},
                    Case{"CRReference", u"&#xD;"}, Case{"BadReference", u"&#0;&#xD800;"},
                    Case{"UndefinedEntity", u"&nbsp;"}, Case{"UndeclaredPrefix", u"<rc:cut/>"},
                    Case{"UndeclaredPrefixWithText", u"<b:i>x</b:i>"},
                    Case{"DeclaredPrefix", u"<b:i xmlns:b=\"urn:b\">x</b:i>"}, Case{"Element", u"<b>x</b>"},
                    Case{"ElementWithCR", u"<b>x\ry</b>"}, Case{"AttributeWithCR", u"<b c=\"\r\"/>"},
                    Case{"Unbalanced", u"<a>b"}, Case{"CloseAndReopen", u"a</errorInfo><errorInfo>b"},
                    Case{"Comment", u"<!-- c -->"}, Case{"CommentWithCR", u"<!-- \r -->"},
                    Case{"BadComment", u"<!-- a -- b -->"}, Case{"ProcessingInstruction", u"<?p x?>"},
                    Case{"Declaration", u"<?xml version=\"1.0\"?>"}, Case{"Doctype", u"<!DOCTYPE x>"},
                    Case{"Quote", u"say \"hi\""}, Case{"Apostrophe", u"it's"}, Case{"BothQuotes", u"\"it's\""},
                    Case{"LessThan", u"a<b"}, Case{"GreaterThan", u"a>b"}, Case{"Accents", u"caf\u00e9 \u00d7"},
                    Case{"Surrogates", u"\U0001F3AC and \U00010000"}, Case{"SurrogateInName", u"<a\U00010000/>"},
                    Case{"MetadataMarkup", u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"},
                    Case{"EscapedMetadata", u"&lt;dc:title&gt;a &amp;amp; b&lt;/dc:title&gt;"},
                    Case{"CDataMarkersInAName", u"<a><![CDATA[<]]></a>"}, Case{"NonCharacterBeforeFFFE", u"\uFFFD"}));

// Characters XML refuses: both writers refuse the record with the same message.
INSTANTIATE_TEST_SUITE_P(Refused, HostileRecordTest,
                         testing::Values(Case{"Nul", String(u"a\0b", 3)}, Case{"Control", u"\x01"},
                                         Case{"FFFE", u"\uFFFE"}, Case{"FFFF", u"\uFFFF"},
                                         Case{"LoneHighSurrogate", u"a\xD800"}, Case{"LoneLowSurrogate", u"\xDC00z"},
                                         Case{"SwappedPair", u"\xDC00\xD800"}));

TEST(OnePassWriter, RefusesWhatTheHostWriterRefuses) {
  for (const String& value : {String(u"\x01"), String(u"a\xD800"), String(u"\uFFFF")}) {
    AC::ACMessage m;
    m.errorInfo = value;
    EXPECT_FALSE(Agree(m)) << "the record was meant to be refused";
  }
}

// The packet is found by the tags before it; names and roots that imitate those
// tags elsewhere keep the other values as they are.
TEST(OnePassWriter, OnlyTheRealPacketBecomesCData) {
  AC::ACMessage m;
  auto space = boost::shared_ptr<DK::NamespaceMetadata>(
      new DK::NamespaceMetadata{u"urn:a", u"a", {{u"fileMetadata", u"<![CDATA[]]>]]>"}, {u"xmp", u"<![CDATA[\r]]>"}}});
  m.customMetadata.minimumMetadata.namespaces = {space};
  m.fileContent = u"<![CDATA[]]>]]>";
  ASSERT_TRUE(Agree(m));
  for (const String& root : {String(u"fileMetadata"), String(u"xmp")}) Agree(m, root);
  m.assetMediaInfoList = {MediaInfo(u"<![CDATA[]]>")};
  Agree(m, u"fileMetadata");
  const std::string sent = OnePass(m, AC::kNotificationRoot).payload;
  EXPECT_NE(sent.find("<xmp><![CDATA[<![CDATA[]]]]><![CDATA[>]]></xmp>"), std::string::npos) << sent;
}

// Values assembled at random from the pieces that trouble either writer.
TEST(OnePassWriter, RandomRecordsEqualTheTwoPassForm) {
  const std::vector<String> pieces = {u"&",         u"<",      u">",
                                      u"\"",        u"'",      u"]]>",
                                      u"<![CDATA[", u"&amp;",  u"&lt;",
                                      u"&#0;",      u"&#65;",  u"&#xD;",
                                      u"<a>",       u"</a>",   u"<b/>",
                                      u"<?p x?>",   u"<!--",   u"-->",
                                      u"\r",        u"\r\n",   u"\n",
                                      u"\t",        u"\u00e9", u"\U0001F3AC",
                                      u"a",         u" ",      u"=",
                                      u"<p:q>",     u"</p:q>", u"xmlns:p=\"urn:p\"",
                                      u"]",         u"\uFFFD", u"<c d='&#xD;'/>"};
  std::mt19937 random(1213);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 7);
  auto value = [&] {
    String v;
    for (int n = length(random); n > 0; --n) v += pieces[pick(random)];
    return v;
  };
  int written = 0;
  for (int round = 0; round < 800; ++round) {
    AC::ACMessage m = Everywhere(value(), U8(value()));
    m.errorInfo = value();
    m.assetMediaInfoList.push_back(MediaInfo(value()));
    if (Agree(m)) ++written;
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(written, 800);  // every piece is text XML can carry
}

}  // namespace
