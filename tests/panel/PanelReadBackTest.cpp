// The unescaped notifications as a browser reads them: parsed from their UTF-8
// bytes by a parser with namespaces (Xerces with namespaces on, and libxml2's
// xmllint, the parser of a browser), every value read back and compared byte for
// byte with the record's. A value arrives either as text, read back exactly as
// the element's text, or as markup, read back as the nodes the value itself
// parses into; the XMP packet and the metadata always arrive as text.
#include <random>
#include <string>
#include <vector>

#include "AC/ACMessageEncoder.h"
#include "Panel/PanelText.h"
#include "PanelTestSupport.h"
#include "UnescapeOracle.h"

namespace {

using namespace paneltest;

enum class Arrives { kText, kMarkup };

struct ReadBackCase {
  std::string label;
  String value;
  Arrives text;      // how element texts (an error, a file's content, a name) arrive
  String attribute;  // what an attribute (a path, an alias) reads back as
};
void PrintTo(const ReadBackCase& c, std::ostream* out) { *out << c.label; }

ReadBackCase Same(std::string label, String value, Arrives text) { return {std::move(label), value, text, value}; }

boost::shared_ptr<DK::AssetMediaInfo> MediaInfo(const String& value) {
  return DK::AssetMediaInfo::Create(DK::kAssetMediaType_RoughCut, kInfo, value,
                                    DK::XMPPacket(new std::string(U8(value))), value, value, u"2001-02-03T04:05:06Z",
                                    u"2002-03-04T05:06:07Z", u"25", u"FALSE", value, false);
}
boost::shared_ptr<DK::AssetItem> Item(const String& value) {
  return boost::shared_ptr<DK::AssetItem>(new DK::AssetItem(
      DK::kAssetMediaType_MasterClip, value, kItem, Guid(), kInfo, value, value, kilnmedia::TickTime::TicksToTime(25),
      kilnmedia::TickTime::TicksToTime(50), Guid(), Guid(), value));
}

// The value in every place an unescaped notification carries one.
AC::ACMessage Everywhere(const String& value) {
  AC::ACMessage m;
  m.Set(kTask, kMsg, u"panel-1");
  m.errorInfo = value;
  m.assetMediaInfoList = {MediaInfo(value)};
  m.assetItemList = {Item(value)};
  return m;
}

// What the connector sends, which must be the two-pass reference's bytes as well.
std::string Unescaped(const AC::ACMessage& m) {
  const std::string sent = AC::EncodeUnescapedForPanel(m, AC::kNotificationRoot);
  EXPECT_EQ(sent, UnescapeForPanelAsUTF8(AC::ACMessageEncoder::EncoderACMessage(m, AC::kNotificationRoot)));
  return sent;
}

// The nodes the value parses into on its own, where it stands as markup. A carriage
// return is written as the reference that carries it, as the notification does.
std::string ValueAsMarkup(const String& value) {
  String referenced;
  for (char16_t c : value) referenced += c == u'\r' ? String(u"&#xD;") : String(1, c);
  NamespaceParsed parsed("<v>" + U8(referenced) + "</v>");
  EXPECT_TRUE(parsed.Ok()) << "the value is meant to be markup: " << parsed.Why();
  return DescribeChildren(parsed.Root());
}

void ExpectText(const xercesc::DOMElement* element, const String& value, const char* where) {
  ASSERT_TRUE(element) << where;
  EXPECT_TRUE(HoldsOnlyText(element)) << where << "\n" << DescribeChildren(element);
  EXPECT_EQ(TextContent(element), U8(value)) << where;
}

void ExpectReadBack(const std::string& payload, const ReadBackCase& c) {
  NamespaceParsed parsed(payload);
  ASSERT_TRUE(parsed.Ok()) << parsed.Why() << "\n" << payload;
  const auto* root = parsed.Root();
  const auto* info = Child(Child(root, "assetMediaInfoList"), "assetMediaInfo");
  const auto* item = Child(Child(root, "assetItemList"), "assetItem");
  ASSERT_TRUE(info && item) << payload;

  // Always text, always exact.
  ExpectText(Child(Child(info, "fileMetadata"), "xmp"), c.value, "packet");
  ExpectText(Child(Child(info, "fileMetadata"), "customMetadata"), c.value, "custom metadata");
  ExpectText(Child(item, "assetMetadata"), c.value, "asset metadata");

  // Texts: the value as text, or the value's own markup.
  for (const auto* element : {Child(root, "errorInfo"), Child(info, "fileContent"), Child(item, "name")}) {
    ASSERT_TRUE(element) << payload;
    const std::string where = U8(String(element->getNodeName()));
    if (c.text == Arrives::kText) {
      ExpectText(element, c.value, where.c_str());
    } else {
      EXPECT_EQ(DescribeChildren(element), ValueAsMarkup(c.value)) << where;
    }
  }

  // Attributes.
  EXPECT_EQ(Attribute(Child(info, "filePath"), "path"), U8(c.attribute));
  EXPECT_EQ(Attribute(Child(info, "aliasName"), "name"), U8(c.attribute));
  EXPECT_EQ(Attribute(Child(item, "filePath"), "path"), U8(c.attribute));
  EXPECT_EQ(Attribute(Child(item, "relativePath"), "path"), U8(c.attribute));
}

class ReadBackTest : public testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBackTest, EveryValueReadsBackInAParserWithNamespaces) {
  const std::string payload = Unescaped(Everywhere(GetParam().value));
  ExpectReadBack(payload, GetParam());
  if (const auto report = XmllintReport({payload})) {
    EXPECT_EQ(*report, "") << payload;
  }
}

// Line ends: each carriage return leaves the packet's CDATA section as a reference,
// next to a split "]]>" too; elsewhere it stays the reference it was.
INSTANTIATE_TEST_SUITE_P(LineEnds, ReadBackTest,
                         testing::Values(Same("CR", u"a\rb", Arrives::kText),
                                         Same("CRLF", u"line 1\r\nline 2\r\n", Arrives::kText),
                                         Same("OnlyCR", u"\r", Arrives::kText),
                                         Same("CRCR", u"\r\r\n\n", Arrives::kText),
                                         Same("CRAfterCDataEnd", u"a]]>\rb", Arrives::kText),
                                         Same("CRBeforeCDataEnd", u"a\r]]>b", Arrives::kText),
                                         Same("CRInsideCDataEnd", u"]]\r>", Arrives::kText),
                                         Same("CDataEndsAroundCRLF", u"]]>\r\n]]>", Arrives::kText),
                                         Same("CRInCDataOfTheValue", u"<![CDATA[a\r\nb]]>", Arrives::kText),
                                         Same("CRInACommentOfTheValue", u"<!-- a\rb -->", Arrives::kText),
                                         Same("CRInAProcessingInstruction", u"<?p a\rb?>", Arrives::kText),
                                         Same("CRInATag", u"<b\rc=\"1\"/>", Arrives::kText),
                                         Same("CRInMarkupText", u"<b>a\r\nb</b>", Arrives::kMarkup),
                                         Same("CRInAnAttributeOfTheValue", u"<b c=\"x\ry\"/>", Arrives::kMarkup),
                                         Same("Tab", u"a\tb\n", Arrives::kText)),
                         [](const testing::TestParamInfo<ReadBackCase>& info) { return info.param.label; });

// Prefixes: markup stays markup only where every prefix is declared in the value
// and the declarations are ones a parser with namespaces takes.
INSTANTIATE_TEST_SUITE_P(
    Namespaces, ReadBackTest,
    testing::Values(
        Same("UndeclaredElementPrefix", u"<rc:cut/>", Arrives::kText),
        Same("UndeclaredPrefixInAName", u"<b:i>x</b:i>", Arrives::kText),
        Same("UndeclaredAttributePrefix", u"<a p:x=\"1\"/>", Arrives::kText),
        Same("DeclaredPrefix", u"<rc:cut xmlns:rc=\"urn:x\"/>", Arrives::kMarkup),
        Same("DeclaredOnTheParent", u"<a xmlns:p=\"urn:x\"><p:b p:c=\"1\"/></a>", Arrives::kMarkup),
        Same("PrefixOutOfScope", u"<a xmlns:p=\"urn:x\"/><p:b/>", Arrives::kText),
        Same("DeclaredAfterUse", u"<p:a/><b xmlns:p=\"urn:x\"/>", Arrives::kText),
        Same("EmptyPrefixDeclaration", u"<p:a xmlns:p=\"\"/>", Arrives::kText),
        Same("DefaultNamespace", u"<a xmlns=\"urn:x\"><b/></a>", Arrives::kMarkup),
        Same("DefaultUndeclared", u"<a xmlns=\"\"/>", Arrives::kMarkup),
        Same("XmlPrefixRebound", u"<a xmlns:xml=\"urn:x\"/>", Arrives::kText),
        Same("XmlPrefixDeclaredRightly", u"<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>", Arrives::kMarkup),
        Same("XmlnsPrefixDeclared", u"<a xmlns:xmlns=\"urn:x\"/>", Arrives::kText),
        Same("XmlnsPrefixOnAnElement", u"<xmlns:a/>", Arrives::kText),
        Same("XmlnsNamespaceBound", u"<a xmlns:p=\"http://www.w3.org/2000/xmlns/\"/>", Arrives::kText),
        Same("XmlNamespaceBoundToAnother", u"<a xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>", Arrives::kText),
        Same("XmlNamespaceAsDefault", u"<a xmlns=\"http://www.w3.org/XML/1998/namespace\"/>", Arrives::kText),
        Same("XmlLang", u"<a xml:lang=\"en\">x</a>", Arrives::kMarkup),
        Same("XmlId", u"<a xml:id=\"1 2\"/>", Arrives::kText), Same("ColonFirst", u"<:a/>", Arrives::kText),
        Same("ColonLast", u"<a:/>", Arrives::kText), Same("TwoColons", u"<a:b:c xmlns:a=\"urn:x\"/>", Arrives::kText),
        Same("ColonStartsAnAttribute", u"<a :b=\"1\"/>", Arrives::kText),
        Same("LocalPartStartsWithADigit", u"<p:1 xmlns:p=\"urn:x\"/>", Arrives::kText),
        Same("ColonInAProcessingInstruction", u"<?a:b x?>", Arrives::kText),
        Same("OneAttributeByTwoPrefixes", u"<a xmlns:p=\"urn:x\" xmlns:q=\"urn:x\" p:b=\"1\" q:b=\"2\"/>",
             Arrives::kText),
        Same("TwoNamespacesOneLocalName", u"<a xmlns:p=\"urn:x\" xmlns:q=\"urn:y\" p:b=\"1\" q:b=\"2\"/>",
             Arrives::kMarkup),
        Same("NamespaceThatIsNoURI", u"<p:a xmlns:p=\"a b\"/>", Arrives::kText),
        Same("NamespaceWithABadPort", u"<p:a xmlns:p=\"http://h:x/\"/>", Arrives::kText),
        Same("NamespaceByReference", u"<p:a xmlns:p=\"urn:&#x78;&amp;y\"/>", Arrives::kMarkup),
        Same(
            "XmpAsUsuallySaved",
            u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            u"<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>",
            Arrives::kMarkup)),
    [](const testing::TestParamInfo<ReadBackCase>& info) { return info.param.label; });

// References and characters: a value is unescaped once, so a reference in it
// arrives as its character, in texts and attributes alike.
INSTANTIATE_TEST_SUITE_P(
    References, ReadBackTest,
    testing::Values(ReadBackCase{"EscapedAmpersand", u"a&amp;b", Arrives::kMarkup, u"a&b"},
                    ReadBackCase{"NumericReference", u"a&#65;b", Arrives::kMarkup, u"aAb"},
                    ReadBackCase{"CarriageReturnReference", u"a&#xD;b", Arrives::kMarkup, u"a\rb"},
                    Same("BareAmpersand", u"R&D", Arrives::kText), Same("LessThan", u"a<b", Arrives::kText),
                    Same("CDataEnd", u"a]]>b", Arrives::kText), Same("NonBMP", u"\U0001F3AC caf\u00e9", Arrives::kText),
                    Same("NonBMPName", u"<p:\U00010000 xmlns:p=\"urn:x\">\U0001F3AC</p:\U00010000>", Arrives::kText),
                    ReadBackCase{"EscapedMarkup", u"&lt;rc:cut/&gt;", Arrives::kMarkup, u"<rc:cut/>"}),
    [](const testing::TestParamInfo<ReadBackCase>& info) { return info.param.label; });

// The parsers used above refuse what a browser refuses.
TEST(ReadBack, TheParsersRefuseWhatABrowserRefuses) {
  const std::vector<std::string> refused = {"<r><rc:cut/></r>",
                                            "<r><a p:x=\"1\"/></r>",
                                            "<r><a xmlns:p=\"\"/></r>",
                                            "<r><a xmlns:xmlns=\"urn:x\"/></r>",
                                            "<r><a xmlns:xml=\"urn:x\"/></r>",
                                            "<r><:a/></r>",
                                            "<r><xmp><![CDATA[a]]>b]]></xmp></r>"};
  for (const std::string& document : refused) {
    EXPECT_FALSE(NamespaceParsed(document).Ok()) << document;
    if (const auto report = XmllintReport({document})) {
      EXPECT_NE(*report, "") << document;
    }
  }
  EXPECT_TRUE(NamespaceParsed("<r><p:a xmlns:p=\"urn:x\"/></r>").Ok());
  // A carriage return in a CDATA section reads back as a line feed.
  NamespaceParsed parsed("<r><![CDATA[a\r\nb\rc]]></r>");
  ASSERT_TRUE(parsed.Ok());
  EXPECT_EQ(TextContent(parsed.Root()), "a\nb\nc");
}

// The same through the connector: what SaveAsset hands the extension manager.
class ReadBackThroughTheConnector : public PanelTest {};

TEST_F(ReadBackThroughTheConnector, SaveAssetReadsBackInAParserWithNamespaces) {
  for (const ReadBackCase& c :
       {Same("CRLF", u"a\r\nb]]>\r\n", Arrives::kText), Same("Prefixed", u"<rc:cut/>", Arrives::kText),
        Same("Declared", u"<rc:cut xmlns:rc=\"urn:x\"/>", Arrives::kMarkup)}) {
    mEvents.clear();
    Notifier().NotifySaveAsset(kTask, kMsg, Item(c.value), MediaInfo(c.value));
    ASSERT_EQ(mEvents.size(), 1u);
    EXPECT_EQ(mEvents.front().name, kHost + "SaveAsset");
    NamespaceParsed parsed(mEvents.front().payload);
    ASSERT_TRUE(parsed.Ok()) << c.label << ": " << parsed.Why() << "\n" << mEvents.front().payload;
    const auto* info = Child(Child(parsed.Root(), "assetMediaInfoList"), "assetMediaInfo");
    ExpectText(Child(Child(info, "fileMetadata"), "xmp"), c.value, c.label.c_str());
    const auto* name = Child(Child(Child(parsed.Root(), "assetItemList"), "assetItem"), "name");
    if (c.text == Arrives::kText) {
      ExpectText(name, c.value, c.label.c_str());
    } else {
      EXPECT_EQ(DescribeChildren(name), ValueAsMarkup(c.value)) << c.label;
    }
  }
}

// Values assembled at random from pieces that trouble a parser with namespaces:
// every notification parses in both parsers and the packet and metadata read back.
TEST(ReadBack, RandomValuesParseWithNamespaces) {
  const std::vector<String> pieces = {u"\r",
                                      u"\r\n",
                                      u"\n",
                                      u"]]>",
                                      u"]",
                                      u"<![CDATA[",
                                      u"&amp;",
                                      u"&#xD;",
                                      u"<p:a>",
                                      u"</p:a>",
                                      u"<a>",
                                      u"</a>",
                                      u"<p:b/>",
                                      u"<b p:c='1'/>",
                                      u" xmlns:p='urn:x'",
                                      u"<c xmlns:p='urn:x'>",
                                      u"</c>",
                                      u"<d xmlns:p=''/>",
                                      u"<?p:q x?>",
                                      u"<!-- c -->",
                                      u":",
                                      u"x",
                                      u"&",
                                      u"<",
                                      u"\U0001F3AC",
                                      u"\t",
                                      u"<e xmlns='urn:y'/>"};
  std::mt19937 random(20251213);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 7);
  std::vector<std::string> payloads;
  for (int round = 0; round < 600; ++round) {
    String value;
    for (int n = length(random); n > 0; --n) value += pieces[pick(random)];
    const std::string payload = Unescaped(Everywhere(value));
    NamespaceParsed parsed(payload);
    ASSERT_TRUE(parsed.Ok()) << parsed.Why() << "\n" << payload;
    const auto* info = Child(Child(parsed.Root(), "assetMediaInfoList"), "assetMediaInfo");
    ASSERT_EQ(TextContent(Child(Child(info, "fileMetadata"), "xmp")), U8(value)) << payload;
    ASSERT_EQ(TextContent(Child(Child(info, "fileMetadata"), "customMetadata")), U8(value)) << payload;
    // A text without markup or references arrives whole.
    if (value.find_first_of(u"&<") == String::npos) {
      ASSERT_EQ(TextContent(Child(parsed.Root(), "errorInfo")), U8(value)) << payload;
    }
    payloads.push_back(payload);
  }
  if (const auto report = XmllintReport(payloads)) {
    EXPECT_EQ(*report, "");
  }
}

}  // namespace
