// The texts the panel connector writes itself: the unescaped form of a
// notification (the same as unescaping the whole text wherever that is well-formed,
// well-formed and faithful for any field content otherwise), the start-up document
// and the extension identifier's extraction. Every record here is written by the
// connector's one-pass writer and checked against the two-pass reference as well.
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <expat.h>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLChar.hpp>

#include "AC/ACMessageEncoder.h"
#include "Panel/PanelText.h"
#include "PanelTestSupport.h"
#include "UnescapeOracle.h"
#include "kiln/UTFConversion.h"
#include "kiln/XMLEscaping.h"

namespace {

using namespace paneltest;

String Plain(const AC::ACMessage& message) {
  return AC::ACMessageEncoder::EncoderACMessage(message, AC::kNotificationRoot);
}
// The unescaped form the connector sends for the record, as UTF-16 for the checks
// below; it must be the two-pass reference's, byte for byte.
String Unescaped(const AC::ACMessage& message) {
  const std::string sent = AC::EncodeUnescapedForPanel(message, AC::kNotificationRoot);
  EXPECT_EQ(sent, UnescapeForPanelAsUTF8(Plain(message)));
  return kiln::utility::UTF8to16(sent);
}
String WholeTextUnescaped(const String& plain) {
  String unescaped;
  kiln::xml::utils::DecodeReservedCharacters(plain, unescaped);
  return unescaped;
}

boost::shared_ptr<DK::AssetMediaInfo> MediaInfo(const String& path, const std::string& xmp, const String& custom = u"",
                                                const String& content = u"", const String& alias = u"alias") {
  return DK::AssetMediaInfo::Create(DK::kAssetMediaType_MasterClip, kInfo, path, DK::XMPPacket(new std::string(xmp)),
                                    content, custom, u"2001-02-03T04:05:06Z", u"2002-03-04T05:06:07Z", u"25", u"FALSE",
                                    alias, false);
}
boost::shared_ptr<DK::AssetItem> Item(const String& path, const String& name, const String& metadata = u"") {
  return boost::shared_ptr<DK::AssetItem>(new DK::AssetItem(
      DK::kAssetMediaType_MasterClip, path, kItem, Guid(), kInfo, name, metadata, kilnmedia::TickTime::TicksToTime(25),
      kilnmedia::TickTime::TicksToTime(50), Guid(), Guid(), u"rel"));
}

AC::ACMessage Header() {
  AC::ACMessage m;
  m.Set(kTask, kMsg, u"panel-1");
  return m;
}

// --- Records whose whole-text unescaping is well-formed: the unescaped form is
// exactly that text.

struct Record {
  std::string label;
  std::function<AC::ACMessage()> make;
};
void PrintTo(const Record& r, std::ostream* out) { *out << r.label; }

std::vector<Record> WellFormedRecords() {
  return {
      {"PlainXmp",
       [] {
         AC::ACMessage m = Header();
         m.assetMediaInfoList = {
             MediaInfo(u"clips/a.mxf",
                       "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
                       "xmlns:x=\"urn:example:xmp-meta/\">"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>"
                       "<?xpacket end=\"w\"?>")};
         return m;
       }},
      {"XmpWithAmpersandAndLessThan",
       [] {
         AC::ACMessage m = Header();
         m.assetMediaInfoList = {MediaInfo(u"clips/a.mxf",
                                           "<x:xmpmeta><dc:title a=\"&quot;x&quot;\">R&amp;D &lt;draft&gt;</dc:title>"
                                           "</x:xmpmeta>"),
                                 MediaInfo(u"clips/b.mxf", "not XML: a & b < c > d \"e\" 'f'")};
         return m;
       }},
      {"MetadataWithEscapes",
       [] {
         AC::ACMessage m = Header();
         m.assetMediaInfoList = {MediaInfo(u"clips/a.mxf", "<x/>", u"Take & <notes> \"q\" 'a'")};
         m.assetItemList = {Item(u"clips/a.mxf", u"Anchor", u"<note a='1'>&amp;</note>")};
         return m;
       }},
      {"RoughCutContentThatIsXml",
       [] {
         AC::ACMessage m = Header();
         m.assetMediaInfoList = {
             MediaInfo(u"cuts/b.rcut", "<x/>", u"",
                       u"<roughCut version=\"1\"><!-- cut --><?app keep?><clip name=\"a &amp; b\" in='0'/>"
                       u"<![CDATA[x < y]]><text>&lt;</text></roughCut>")};
         return m;
       }},
      {"TextsAndAttributesWithoutReservedCharacters",
       [] {
         AC::ACMessage m = Header();
         m.filePath = u"clips/b \u00e9t\u00e9 \u6771\u4eac.mxf";
         m.errorInfo = u"x > y, it's fine";
         m.fileList = {u"a\tb", u"it's"};
         m.result = u"OK";
         m.assetItemList = {Item(u"clips/a\r\nb.mxf", u"line\rbreak")};
         return m;
       }},
      {"EverythingAtOnce",
       [] {
         AC::ACMessage m = Header();
         m.taskItemID = kTaskItem;
         m.assetMediaInfoList = {MediaInfo(u"clips/a.mxf", "<x:xmpmeta>&amp;</x:xmpmeta>", u"1 < 2"),
                                 MediaInfo(u"cuts/b.rcut", "", u"", u"<roughCut/>")};
         m.assetItemList = {Item(u"clips/a.mxf", u"One", u"<m/>")};
         m.actionResultList.emplace_back(new DK::ActionResult{kAsset, u"clips/a.mxf", 0, u"done", u"", u""});
         m.customMetadata.minimumMetadata.keywords = {u"news"};
         m.result = u"OK";
         return m;
       }},
  };
}

class WellFormedRecordTest : public testing::TestWithParam<Record> {};

TEST_P(WellFormedRecordTest, TheUnescapedFormIsTheWholeTextUnescaped) {
  const AC::ACMessage m = GetParam().make();
  const String whole = WholeTextUnescaped(Plain(m));
  ParsedDocument parsed(whole);
  ASSERT_TRUE(parsed.Ok()) << "the record is meant to unescape well-formed: " << parsed.Why();
  EXPECT_EQ(U8(Unescaped(m)), U8(whole));
}

INSTANTIATE_TEST_SUITE_P(Records, WellFormedRecordTest, testing::ValuesIn(WellFormedRecords()),
                         [](const testing::TestParamInfo<Record>& info) { return info.param.label; });

// --- Hostile field contents: whole-text unescaping would break the document; the
// unescaped form stays well-formed and reads back every value exactly.

struct Hostile {
  std::string label;
  String value;
};
void PrintTo(const Hostile& h, std::ostream* out) { *out << h.label; }

// The value in every kind of place: element texts, attribute values, metadata and
// the packet.
AC::ACMessage EverywhereRecord(const String& value) {
  AC::ACMessage m = Header();
  m.errorInfo = value;
  m.filePath = value;
  m.fileList = {value};
  m.assetMediaInfoList = {MediaInfo(value, U8(value), value, u"", value)};
  m.assetItemList = {Item(value, value, value)};
  return m;
}

std::string XmpText(const ParsedDocument& parsed) {
  const auto* info = Child(Child(parsed.Root(), "assetMediaInfoList"), "assetMediaInfo");
  return TextContent(Child(Child(info, "fileMetadata"), "xmp"));
}

class HostileValueTest : public testing::TestWithParam<Hostile> {};

TEST_P(HostileValueTest, StaysWellFormedAndReadsBackExactly) {
  const String& value = GetParam().value;
  const String unescaped = Unescaped(EverywhereRecord(value));
  ParsedDocument parsed(unescaped);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why() << "\n" << U8(unescaped);

  // The packet is read as the panel reads it: the element's whole text.
  EXPECT_EQ(XmpText(parsed), U8(value));
  const std::optional<AC::ACMessage> m = Decode(unescaped);
  ASSERT_TRUE(m);
  EXPECT_EQ(U8(m->errorInfo), U8(value));
  EXPECT_EQ(U8(m->filePath), U8(value));
  ASSERT_EQ(m->fileList.size(), 1u);
  EXPECT_EQ(U8(m->fileList.front()), U8(value));
  ASSERT_EQ(m->assetMediaInfoList.size(), 1u);
  EXPECT_EQ(U8(m->assetMediaInfoList.front()->GetMediaPath()), U8(value));
  EXPECT_EQ(U8(m->assetMediaInfoList.front()->GetAliasName()), U8(value));
  EXPECT_EQ(U8(m->assetMediaInfoList.front()->GetCustomMetadata()), U8(value));
  ASSERT_EQ(m->assetItemList.size(), 1u);
  EXPECT_EQ(U8(m->assetItemList.front()->GetMediaPath()), U8(value));
  EXPECT_EQ(U8(m->assetItemList.front()->GetAssetName()), U8(value));
  EXPECT_EQ(U8(m->assetItemList.front()->GetAssetMetadata()), U8(value));
}

INSTANTIATE_TEST_SUITE_P(
    Values, HostileValueTest,
    testing::Values(Hostile{"Ampersand", u"R&D"}, Hostile{"AmpersandAtEnd", u"a &"}, Hostile{"LessThan", u"a<b"},
                    Hostile{"UnclosedTag", u"<draft"}, Hostile{"UnbalancedElement", u"<a>b"},
                    Hostile{"Quote", u"say \"hi\""}, Hostile{"QuoteAndApostrophe", u"\"it's\""},
                    Hostile{"AllThree", u"\"R&D\" <x"}, Hostile{"CDataEnd", u"a]]>b"}, Hostile{"OnlyCDataEnd", u"]]>"},
                    Hostile{"CDataEndTwice", u"]]>]]>"}, Hostile{"BracketsAroundCDataEnd", u"]]]]>>"},
                    Hostile{"UnclosedCData", u"<![CDATA[x"}, Hostile{"CDataShapedWithCDataEnd", u"<![CDATA[a]]>b]]>"},
                    Hostile{"CDataEndBeforeCDataStart", u"x]]>a<![CDATA[y"},
                    Hostile{"CloseAndReopen", u"a</errorInfo><errorInfo>b"},
                    Hostile{"DoubleHyphenComment", u"<!-- a -- b -->"}, Hostile{"UndefinedEntity", u"&nbsp;"},
                    Hostile{"Doctype", u"<!DOCTYPE x>"}),
    [](const testing::TestParamInfo<Hostile>& info) { return info.param.label; });

// Character references and names that look right to a quick scan but that XML
// does not allow: references to characters outside XML's range, names that start
// or go on with characters XML's names exclude, and processing instructions that
// XML reserves or cannot read.
INSTANTIATE_TEST_SUITE_P(
    NearMisses, HostileValueTest,
    testing::Values(Hostile{"NulReference", u"a&#0;b"}, Hostile{"ControlReference", u"&#x1;"},
                    Hostile{"SurrogateReference", u"&#xD800;"}, Hostile{"NonCharacterReference", u"&#xFFFE;"},
                    Hostile{"BeyondUnicodeReference", u"&#x110000;"},
                    Hostile{"OverflowingReference", u"&#99999999999999999999999;"},
                    Hostile{"OverflowingHexReference", u"&#x100000000000000041;"},
                    Hostile{"MiddleDotStartsAName", u"<\u00b7/>"}, Hostile{"TimesSignInAName", u"<a\u00d7/>"},
                    Hostile{"SpaceCharacterName", u"<\u2000/>"}, Hostile{"CombiningMarkStartsAName", u"<\u0300/>"},
                    Hostile{"GreekQuestionMarkInAName", u"<a\u037e/>"},
                    Hostile{"AttributeValueReference", u"<a b=\"&#0;\"/>"},
                    Hostile{"XmlDeclarationInside", u"<?xml version=\"1.0\"?>"},
                    Hostile{"ReservedTarget", u"<?XmL x?>"}, Hostile{"TargetWithoutSpace", u"<?a<b?>"},
                    Hostile{"TargetThenQuote", u"<?a\"?>"}),
    [](const testing::TestParamInfo<Hostile>& info) { return info.param.label; });

// A rough-cut file as it is usually saved begins with an XML declaration, which may
// not stand inside a document: the content keeps its escaped form, the rest of the
// notification is unescaped, and the panel reads the file's text back whole.
TEST(UnescapeForPanel, ARoughCutFileWithADeclarationStaysText) {
  const String content = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<roughCut><clip name=\"a\"/></roughCut>";
  AC::ACMessage m = Header();
  m.assetMediaInfoList = {MediaInfo(u"cuts/b.rcut", "<x:xmpmeta/>", u"", content)};
  const String unescaped = Unescaped(m);
  ParsedDocument parsed(unescaped);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why() << "\n" << U8(unescaped);
  const auto* info = Child(Child(parsed.Root(), "assetMediaInfoList"), "assetMediaInfo");
  EXPECT_EQ(TextContent(Child(info, "fileContent")), U8(content));
  EXPECT_NE(U8(unescaped).find("<xmp><![CDATA[<x:xmpmeta/>]]></xmp>"), std::string::npos) << U8(unescaped);
}

// Whether expat, the parser Firefox reads XML with, takes the text as a document.
bool ExpatReads(const String& text) {
  const std::string bytes = U8(text);
  const XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
  const bool read = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return read;
}

// Names by every character of the basic plane, against the own rules of the host's
// parser and of Firefox's: a field "<N/>" or "<aN/>" becomes an element exactly
// when both take N to start or go on a name, and stays text otherwise.
TEST(UnescapeForPanel, NameCharactersFollowTheParsers) {
  std::size_t checked = 0;
  std::size_t onlyXerces = 0;
  for (char32_t c = 1; c <= 0xFFFD; ++c) {
    const char16_t unit = static_cast<char16_t>(c);
    if (!xercesc::XMLChar1_0::isXMLChar(unit) || (c >= 0xD800 && c <= 0xDFFF)) continue;
    if (c == u'<' || c == u'&' || c == u'>' || c == u'/' || c == u'"' || c == u'\'' || c == u'\r') continue;
    for (const bool first : {true, false}) {
      const String name = first ? String(1, unit) : String(u"a") + unit;
      // A colon is a name character, but a name that starts or ends with one is no
      // qualified name, and the panel's parser has namespaces.
      const bool xerces =
          c != u':' && (first ? xercesc::XMLChar1_0::isFirstNameChar(unit)
                              : xercesc::XMLChar1_0::isNameChar(unit) || xercesc::XMLChar1_0::isWhitespace(unit));
      const bool valid = xerces && ExpatReads(u"<" + name + u"/>");
      onlyXerces += xerces && !valid;
      String escaped;
      kiln::xml::utils::EncodeReservedCharacters(u"<" + name + u"/>", escaped);
      const String plain = u"<hostNotification><errorInfo>" + escaped + u"</errorInfo></hostNotification>";
      const String out = UnescapeForPanel(plain);
      const String expected = valid ? WholeTextUnescaped(plain) : plain;
      ASSERT_EQ(U8(out), U8(expected)) << "U+" << std::hex << static_cast<unsigned>(c) << (first ? " first" : "");
      ++checked;
    }
  }
  EXPECT_GT(checked, 120000u);
  EXPECT_GT(onlyXerces, 0u) << "the two parsers' names no longer differ: the table may be widened";
  // A few of them through the parser itself: names that both parsers take become
  // markup; those beyond the basic plane or added by the fifth edition stay text.
  const std::pair<String, bool> kNames[] = {{u"a\u00b7", true},  {u"\u0100", true},      {u"\u0660", false},
                                            {u"a\u0132", false}, {u"\U00010000", false}, {u"a\U000EFFFF", false}};
  for (const auto& [name, markup] : kNames) {
    AC::ACMessage m = Header();
    m.errorInfo = u"<" + name + u"/>";
    const String out = Unescaped(m);
    EXPECT_EQ(U8(out), U8(markup ? WholeTextUnescaped(Plain(m)) : Plain(m))) << U8(name);
    EXPECT_TRUE(ParsedDocument(out).Ok()) << U8(out);
    EXPECT_TRUE(ExpatReads(out)) << U8(out);
  }
}

// Character references that name allowed characters are references still.
TEST(UnescapeForPanel, ReferencesToAllowedCharactersAreUnescapedLikeTheWholeText) {
  for (const String& value : {String(u"&#9;&#xA;&#13;"), String(u"&#x20;&#55295;&#xE000;&#xFFFD;"),
                              String(u"&#x10000;&#1114111;&#x10FFFF;"), String(u"&#0000000065;")}) {
    AC::ACMessage m = Header();
    m.errorInfo = value;
    m.filePath = value;
    const String plain = Plain(m);
    const String out = Unescaped(m);
    EXPECT_EQ(U8(out), U8(WholeTextUnescaped(plain)));
    EXPECT_TRUE(ParsedDocument(out).Ok()) << U8(out);
  }
}

// Field values assembled at random from the pieces that trouble XML, in every kind
// of place at once: the unescaped form always parses, and the panel reads the
// packet back whole.
TEST(UnescapeForPanel, RandomHostileRecordsStayWellFormed) {
  const std::vector<String> pieces = {u"&",     u"<",       u">",       u"\"",    u"'",    u"]]>",    u"<![CDATA[",
                                      u"&amp;", u"&lt;",    u"&#0;",    u"&#65;", u"&#x;", u"<a>",    u"</a>",
                                      u"<b/>",  u"<?p x?>", u"<?xml?>", u"<!--",  u"-->",  u"\u00e9", u"\u00d7",
                                      u"a",     u" ",       u"=",       u"/",     u"\t",   u"&nbsp;", u"]"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 6);
  auto value = [&] {
    String v;
    for (int n = length(random); n > 0; --n) v += pieces[pick(random)];
    return v;
  };
  for (int round = 0; round < 1500; ++round) {
    AC::ACMessage m = Header();
    const std::vector<String> values = {value(), value(), value(), value(), value(), value(), value(), value()};
    m.errorInfo = values[0];
    m.filePath = values[1];
    m.fileList = {values[2]};
    m.assetMediaInfoList = {MediaInfo(values[3], U8(values[4]), values[5], values[6], values[7])};
    m.assetItemList = {Item(values[1], values[0], values[5])};
    const String out = Unescaped(m);
    ParsedDocument parsed(out);
    ASSERT_TRUE(parsed.Ok()) << parsed.Why() << "\n" << U8(out);
    ASSERT_EQ(XmpText(parsed), U8(values[4]));
  }
}

// Records whose values are text in attributes and well-formed content in element
// texts, at random: whole-text unescaping parses, and the unescaped form is that
// text byte for byte.
TEST(UnescapeForPanel, RandomRecordsThatUnescapeWellFormedAreUnescapedWhole) {
  const std::vector<String> attribute = {u"a", u" ", u"\u00e9", u"&amp;", u"&lt;", u">", u"'", u"&#65;", u"\t", u"]]>"};
  const std::vector<String> content = {
      u"a",          u" ",  u"\u00e9",       u"&amp;",   u"<b/>",       u"<c>x</c>", u">",
      u"'",          u"\"", u"&#65;",        u"<?p x?>", u"<!-- c -->", u"&lt;",     u"<![CDATA[<]]>",
      u"<d e='1'/>", u"\t", u"<![CDATA[&]]>"};
  std::mt19937 random(612);
  std::uniform_int_distribution<int> length(0, 5);
  auto value = [&](const std::vector<String>& from) {
    std::uniform_int_distribution<std::size_t> pick(0, from.size() - 1);
    String v;
    for (int n = length(random); n > 0; --n) v += from[pick(random)];
    return v;
  };
  for (int round = 0; round < 1500; ++round) {
    AC::ACMessage m = Header();
    m.errorInfo = value(content);
    m.filePath = value(attribute);
    m.fileList = {value(attribute)};
    String packet = value(content);
    // A packet holding "]]>" is the case where the two differ (see above).
    for (std::size_t at; (at = packet.find(u"]]>")) != String::npos;) packet.erase(at, 3);
    m.assetMediaInfoList = {MediaInfo(value(attribute), U8(packet), value(content), value(content), value(attribute))};
    m.assetItemList = {Item(value(attribute), value(content), value(content))};
    const String plain = Plain(m);
    const String whole = WholeTextUnescaped(plain);
    ParsedDocument parsed(whole);
    ASSERT_TRUE(parsed.Ok()) << parsed.Why() << "\n" << U8(whole);
    ASSERT_EQ(U8(Unescaped(m)), U8(whole));
  }
}

// Content that is well-formed once unescaped is let through unescaped, as whole-text
// unescaping would; the panel then reads markup where the field had text.
TEST(UnescapeForPanel, WellFormedMarkupInAFieldIsUnescapedLikeTheWholeText) {
  AC::ACMessage m = Header();
  m.errorInfo = u"<b>bold</b> &amp; <?pi x?><!-- c --><![CDATA[<]]>";
  const String plain = Plain(m);
  EXPECT_EQ(U8(Unescaped(m)), U8(WholeTextUnescaped(plain)));
  EXPECT_TRUE(ParsedDocument(Unescaped(m)).Ok());
}

// Text that is not a document the encoder wrote comes back as it was given.
TEST(UnescapeForPanel, TextThatIsNoEncoderDocumentIsReturnedUnchanged) {
  for (const String& text :
       {String(u""), String(u"no markup &amp; at all"), String(u"<a"), String(u"<a b=\"unclosed>x</a>")}) {
    const String out = UnescapeForPanel(text);
    EXPECT_TRUE(out == text || out == WholeTextUnescaped(text)) << U8(text) << " -> " << U8(out);
  }
}

// --- The start-up document and the identifier, as texts.

TEST(InitInfoDocument, PlainValuesStandAsTheyAre) {
  EXPECT_EQ(U8(AC::BuildInitInfoDocument(u"com.example", u"/p/RAD", u"/opt/t", u"/j\\bin\\")),
            "<hostNotification><Id>com.example</Id><preferences directory=\"/p/RAD\"/>"
            "<application directory=\"/opt/t\"/><java homePath=\"/j\\bin\\\"/></hostNotification>");
  EXPECT_EQ(U8(AC::BuildInitInfoDocument(u"", u"", u"", u"")),
            "<hostNotification><Id></Id><preferences directory=\"\"/><application directory=\"\"/>"
            "<java homePath=\"\"/></hostNotification>");
}

TEST(InitInfoDocument, ReservedCharactersAreEscapedInEveryValue) {
  const String hostile = u"a\"b'c&d<e>f&amp;";
  const String document = AC::BuildInitInfoDocument(hostile, hostile, hostile, hostile);
  ParsedDocument parsed(document);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why();
  EXPECT_EQ(ChildNames(parsed.Root()), (std::vector<std::string>{"Id", "preferences", "application", "java"}));
  EXPECT_EQ(TextContent(Child(parsed.Root(), "Id")), U8(hostile));
  EXPECT_EQ(Attribute(Child(parsed.Root(), "preferences"), "directory"), U8(hostile));
  EXPECT_EQ(Attribute(Child(parsed.Root(), "application"), "directory"), U8(hostile));
  EXPECT_EQ(Attribute(Child(parsed.Root(), "java"), "homePath"), U8(hostile));
}

// What a parser with namespaces reads of the start-up document, from its UTF-8.
struct StartupValues {
  std::string why;
  std::vector<std::string> values;  // Id, then the three directories
};
StartupValues ReadStartup(const String& document) {
  NamespaceParsed parsed(U8(document));
  if (!parsed.Ok()) return {parsed.Why(), {}};
  EXPECT_EQ(ChildNames(parsed.Root()), (std::vector<std::string>{"Id", "preferences", "application", "java"}));
  return {"",
          {TextContent(Child(parsed.Root(), "Id")), Attribute(Child(parsed.Root(), "preferences"), "directory"),
           Attribute(Child(parsed.Root(), "application"), "directory"),
           Attribute(Child(parsed.Root(), "java"), "homePath")}};
}

struct StartupValue {
  std::string label;
  String value;
  String readBack;  // the value, or U+FFFD where XML cannot carry a character
};
void PrintTo(const StartupValue& v, std::ostream* out) { *out << v.label; }

class InitInfoValueTest : public testing::TestWithParam<StartupValue> {};

// Every value reads back exactly in each of the four places, whatever white space
// it holds; a character XML cannot carry reads back as U+FFFD and nothing else
// changes.
TEST_P(InitInfoValueTest, ReadsBackInEveryPlace) {
  const StartupValue& v = GetParam();
  const String document = AC::BuildInitInfoDocument(v.value, v.value, v.value, v.value);
  const StartupValues read = ReadStartup(document);
  ASSERT_EQ(read.why, "") << U8(document);
  EXPECT_EQ(read.values, std::vector<std::string>(4, U8(v.readBack))) << U8(document);
  // The host's own parser reads it alike.
  ParsedDocument host(document);
  ASSERT_TRUE(host.Ok()) << host.Why();
  EXPECT_EQ(TextContent(Child(host.Root(), "Id")), U8(v.readBack));
  EXPECT_EQ(Attribute(Child(host.Root(), "java"), "homePath"), U8(v.readBack));
  if (const auto report = XmllintReport({U8(document)})) {
    EXPECT_EQ(*report, "") << U8(document);
  }
}

INSTANTIATE_TEST_SUITE_P(Carried, InitInfoValueTest,
                         testing::Values(StartupValue{"Tab", u"a\tb", u"a\tb"},
                                         StartupValue{"LineFeed", u"a\nb", u"a\nb"},
                                         StartupValue{"CarriageReturn", u"a\rb", u"a\rb"},
                                         StartupValue{"CRLF", u"C:\\x\r\n\\bin\\", u"C:\\x\r\n\\bin\\"},
                                         StartupValue{"WhiteSpaceOnly", u" \t\r\n ", u" \t\r\n "},
                                         StartupValue{"Reserved", u"\"a'&amp;<b>]]>", u"\"a'&amp;<b>]]>"},
                                         StartupValue{"NonBMP", u"/home/\U0001F3AC/\u00e9", u"/home/\U0001F3AC/\u00e9"},
                                         StartupValue{"LastCharacters", u"\uFFFD\U0010FFFF", u"\uFFFD\U0010FFFF"}),
                         [](const testing::TestParamInfo<StartupValue>& info) { return info.param.label; });

INSTANTIATE_TEST_SUITE_P(
    NotCarried, InitInfoValueTest,
    testing::Values(StartupValue{"Nul", String(u"a") + u'\0' + u"b", u"a\uFFFDb"},
                    StartupValue{"Controls", u"\x01\x08\x0B\x0C\x0E\x1F", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
                    StartupValue{"NonCharacters", u"a\uFFFE\uFFFF", u"a\uFFFD\uFFFD"},
                    StartupValue{"LoneHighSurrogate", String(u"a") + char16_t(0xD83C) + u"b", u"a\uFFFDb"},
                    StartupValue{"LoneLowSurrogate", String(1, char16_t(0xDFAC)) + u"\t", u"\uFFFD\t"},
                    StartupValue{"SwappedPair", String{char16_t(0xDFAC), char16_t(0xD83C)}, u"\uFFFD\uFFFD"},
                    StartupValue{"HighAtTheEnd", String(u"x") + char16_t(0xDBFF), u"x\uFFFD"}),
    [](const testing::TestParamInfo<StartupValue>& info) { return info.param.label; });

// The references stand only where a parser would otherwise change the value.
TEST(InitInfoDocument, WhiteSpaceIsReferencedOnlyWhereAParserWouldChangeIt) {
  EXPECT_EQ(U8(AC::BuildInitInfoDocument(u"a\tb\nc\rd", u"a\tb\nc\rd", u"", u"")),
            "<hostNotification><Id>a\tb\nc&#xD;d</Id><preferences directory=\"a&#x9;b&#xA;c&#xD;d\"/>"
            "<application directory=\"\"/><java homePath=\"\"/></hostNotification>");
}

TEST(ExtensionId, IsTakenBetweenTheFirstOpeningAndTheFirstClosingTag) {
  EXPECT_EQ(U8(AC::FindExtensionID(u"<extensionID>a</extensionID>")), "a");
  EXPECT_EQ(U8(AC::FindExtensionID(u"x<extensionID><extensionID>a</extensionID></extensionID>")), "<extensionID>a");
  EXPECT_EQ(U8(AC::FindExtensionID(u"<extensionID></extensionID>")), "");
  EXPECT_EQ(U8(AC::FindExtensionID(u"</extensionID><extensionID>")), "");
  EXPECT_EQ(U8(AC::FindExtensionID(u"<extensionID></extensionID")), "");
  // The closing tag overlapping the opening one's end encloses nothing.
  EXPECT_EQ(U8(AC::FindExtensionID(u"<extensionID</extensionID>>")), "");
}

}  // namespace
