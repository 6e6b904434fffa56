// The DOM reading and writing conventions of message XML, and the project model's
// document text: serialisation, parsing, and what a failed parse leaves behind.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <stdexcept>

#include <xercesc/dom/DOMCDATASection.hpp>
#include <xercesc/dom/DOMComment.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "Codec/XMLUtilities.h"
#include "CodecTestSupport.h"
#include "Deck/HardenedSAXParser.h"

namespace {

using codec_test::Narrow;
using fakes::ParsedDocument;
using kiln::UTF16String;

// --- Finding elements ----------------------------------------------------------

TEST(FindChildElement, TakesTheFirstDirectChildOfThatExactName) {
  // Text, a comment and a prefixed "x:a" come before the first plain <a>, so the lookup must skip
  // non-elements and other names. The second <a> with n='2' is never reached.
  ParsedDocument doc(u"<r><x:a n='p'/>text<!--c--><a n='1'/><b/><a n='2'/><c><d/></c></r>");
  ASSERT_TRUE(doc.Ok()) << doc.Why();
  UTF16String n;
  // GetAttributeValue writes n only when the element and attribute exist, so "1" proves the right
  // element was found.
  AC::GetAttributeValue(AC::FindChildElement(doc.Root(), u"a"), u"n", n);
  EXPECT_EQ(n, u"1");
  EXPECT_EQ(AC::FindChildElement(doc.Root(), u"d"), nullptr) << "a grandchild is not a child";
  EXPECT_EQ(AC::FindChildElement(doc.Root(), u"A"), nullptr) << "names compare case-sensitively";
  EXPECT_EQ(AC::FindChildElement(nullptr, u"a"), nullptr);
  EXPECT_NE(AC::FindChildElement(doc.Root(), u"x:a"), nullptr) << "the prefix is part of the name";
}

// Children read once find what a walk of the DOM finds, name for name.
TEST(ChildElements, FindsWhatFindChildElementFinds) {
  ParsedDocument doc(u"<r><x:a n='p'/>text<!--c--><a n='1'/><b/><a n='2'/><c><d/></c><?pi a?></r>");
  ASSERT_TRUE(doc.Ok()) << doc.Why();
  // Each name is looked up both ways, including absent, empty and case-different names and the
  // instruction target "pi", which is not an element.
  const AC::ChildElements children(doc.Root());
  for (const char16_t* name : {u"a", u"x:a", u"b", u"c", u"d", u"A", u"pi", u"", u"missing"}) {
    EXPECT_EQ(children.Find(name), AC::FindChildElement(doc.Root(), name)) << "name " << codec_test::Narrow(name);
  }
  // A null parent gives a set in which every lookup finds nothing.
  const AC::ChildElements none(nullptr);
  EXPECT_EQ(none.Find(u"a"), nullptr);
  // More children than it holds in place.
  UTF16String many = u"<r>";
  // Names repeat with i % 20, so "e19" appears at i = 19 and again at i = 39. The value "19" shows
  // the first one wins.
  for (int i = 0; i < 40; ++i)
    many += u"<e" + kiln::utility::UTF8to16(std::to_string(i % 20)) + u" i='" +
            kiln::utility::UTF8to16(std::to_string(i)) + u"'/>";
  ParsedDocument crowded(many + u"</r>");
  ASSERT_TRUE(crowded.Ok()) << crowded.Why();
  UTF16String i;
  AC::GetAttributeValue(AC::ChildElements(crowded.Root()).Find(u"e19"), u"i", i);
  EXPECT_EQ(i, u"19") << "the first of two alike";
}

TEST(FindNextSiblingElement, ListsItemsInDocumentOrderSkippingOthers) {
  // The <item> nested in <x> is not a sibling, and text and <other> are skipped, so only n='1' and
  // n='2' are listed.
  ParsedDocument doc(u"<list><item n='1'/><other/><x><item n='nested'/></x>text<item n='2'/><other/></list>");
  ASSERT_TRUE(doc.Ok()) << doc.Why();
  std::vector<UTF16String> seen;
  for (auto* item = AC::FindChildElement(doc.Root(), u"item"); item; item = AC::FindNextSiblingElement(item, u"item")) {
    UTF16String n;
    AC::GetAttributeValue(item, u"n", n);
    seen.push_back(n);
  }
  EXPECT_EQ(seen, (std::vector<UTF16String>{u"1", u"2"}));
  EXPECT_EQ(AC::FindNextSiblingElement(nullptr, u"item"), nullptr);
}

// --- Reading text ----------------------------------------------------------------

struct TextCase {
  const char* label;
  const char16_t* document;
  bool hasText;
  const char16_t* text;  // when hasText
};

class ChildText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ChildText, FollowsTheFirstChildNodeRule) {
  const TextCase& c = GetParam();
  ParsedDocument doc(c.document);
  ASSERT_TRUE(doc.Ok()) << doc.Why();

  // "before" shows whether ReadChildText clears the target when there is no text.
  UTF16String text = u"before";
  AC::ReadChildText(doc.Root(), u"v", text);
  EXPECT_EQ(text, c.hasText ? UTF16String(c.text) : UTF16String()) << "ReadChildText clears without text";

  // 77 and true below are sentinels that only matter in cases without text.
  int number = 77;
  AC::ReadChildInt(doc.Root(), u"v", number);
  if (!c.hasText) {
    EXPECT_EQ(number, 77) << "ReadChildInt leaves the target without text";
  }

  bool flag = true;
  AC::ReadChildBool(doc.Root(), u"v", flag);
  if (!c.hasText) {
    EXPECT_TRUE(flag) << "ReadChildBool leaves the target without text";
  }

  // The view takes its length from the node, not from the terminator.
  const AC::ChildElements children(doc.Root());
  EXPECT_EQ(AC::ChildTextView(children, u"v"), c.hasText ? std::u16string_view(c.text) : std::u16string_view());
  // The view and the owned text must agree for every case.
  EXPECT_EQ(AC::ChildTextView(children, u"v"), AC::ViewOf(AC::ChildText(children, u"v")));
}

// Text is the first child node's value, whatever kind of node it is. A comment or instruction
// gives its text, an element first gives none, and CDATA after text is ignored.
INSTANTIATE_TEST_SUITE_P(Cases, ChildText,
                         ::testing::Values(TextCase{"absent", u"<r><w>1</w></r>", false, nullptr},
                                           TextCase{"empty element", u"<r><v/></r>", false, nullptr},
                                           TextCase{"plain", u"<r><v>abc</v></r>", true, u"abc"},
                                           TextCase{"entities merge into one text",
                                                    u"<r><v>a&amp;b&lt;c&#x20AC;</v></r>", true, u"a&b<c\u20AC"},
                                           TextCase{"cdata", u"<r><v><![CDATA[<x>]]></v></r>", true, u"<x>"},
                                           TextCase{"text then cdata: first node only",
                                                    u"<r><v>ab<![CDATA[cd]]></v></r>", true, u"ab"},
                                           TextCase{"comment first", u"<r><v><!--note-->text</v></r>", true, u"note"},
                                           TextCase{"element first", u"<r><v><e>t</e>tail</v></r>", false, nullptr},
                                           TextCase{"first of two", u"<r><v>one</v><v>two</v></r>", true, u"one"},
                                           TextCase{"whitespace kept", u"<r><v>  x </v></r>", true, u"  x "},
                                           TextCase{"instruction first", u"<r><v><?pi data?>t</v></r>", true, u"data"}),
                         [](const auto& info) {
                           // Labels become test names, with every non-alphanumeric character
                           // replaced by '_'. For example, "first of two" becomes "first_of_two".
                           std::string name = info.param.label;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(IsChildTextTrue, OnlyTheExactWordIsTrue) {
  const struct {
    const char16_t* document;
    bool expected;
  } cases[] = {
      {u"<r><v>true</v></r>", true},   {u"<r><v>True</v></r>", false},
      {u"<r><v>TRUE</v></r>", false},  {u"<r><v>true </v></r>", false},
      {u"<r><v> true</v></r>", false}, {u"<r><v>1</v></r>", false},
      {u"<r><v/></r>", false},         {u"<r/>", false},
  };
  for (const auto& c : cases) {
    ParsedDocument doc(c.document);
    ASSERT_TRUE(doc.Ok()) << doc.Why();
    // The value starts opposite to the expected one, so a call that does not write it fails the
    // check.
    bool value = !c.expected;
    AC::IsChildTextTrue(doc.Root(), u"v", value);
    EXPECT_EQ(value, c.expected) << Narrow(c.document);
  }
}

TEST(TypedChildReaders, ConvertTheTextLikeTheStreamReaders) {
  ParsedDocument doc(
      u"<r><i>42abc</i><bad>abc</bad><big>2147483648</big><l>-7</l><u>4294967295</u><q>254016000000</q>"
      u"<f>29.5</f><b>true</b><nb>1</nb></r>");
  ASSERT_TRUE(doc.Ok()) << doc.Why();
  // -1 is overwritten by the leading digits of "42abc". Then "abc", with no digits, reads as 0.
  int i = -1;
  AC::ReadChildInt(doc.Root(), u"i", i);
  EXPECT_EQ(i, 42);
  AC::ReadChildInt(doc.Root(), u"bad", i);
  EXPECT_EQ(i, 0);
  // 5 first, so the 0 read from 2147483648, one past the int maximum, is visibly written.
  i = 5;
  AC::ReadChildInt(doc.Root(), u"big", i);
  EXPECT_EQ(i, 0) << "overflow reads as 0";
  long l = 0;
  AC::ReadChildLong(doc.Root(), u"l", l);
  EXPECT_EQ(l, -7);
  unsigned u = 0;
  AC::ReadChildUnsigned(doc.Root(), u"u", u);
  // The full unsigned 32-bit maximum.
  EXPECT_EQ(u, 4294967295u);
  std::int64_t q = 0;
  AC::ReadChildInt64(doc.Root(), u"q", q);
  // A value too large for 32 bits, so the reader must really be 64-bit.
  EXPECT_EQ(q, 254016000000LL);
  float f = 0;
  AC::ReadChildFloat(doc.Root(), u"f", f);
  EXPECT_FLOAT_EQ(f, 29.5f);
  bool b = false;
  AC::ReadChildBool(doc.Root(), u"b", b);
  EXPECT_TRUE(b);
  // b was true, so reading "1" as false is a visible write.
  AC::ReadChildBool(doc.Root(), u"nb", b);
  EXPECT_FALSE(b) << "digits are not a flag";
}

TEST(AttributeReaders, LeaveTheTargetWhenTheAttributeOrNodeIsMissing) {
  ParsedDocument doc(u"<r a='x' e='' n='12' s=' 7' m='-3'/>");
  ASSERT_TRUE(doc.Ok()) << doc.Why();
  // "kept" is overwritten only when both the node and the attribute exist.
  UTF16String value = u"kept";
  AC::GetAttributeValue(nullptr, u"a", value);
  EXPECT_EQ(value, u"kept");
  AC::GetAttributeValue(doc.Root(), u"missing", value);
  EXPECT_EQ(value, u"kept");
  AC::GetAttributeValue(doc.Root(), u"a", value);
  EXPECT_EQ(value, u"x");
  AC::GetAttributeValue(doc.Root(), u"e", value);
  EXPECT_EQ(value, u"") << "an empty attribute is present";

  int number = -1;
  AC::ReadIntAttribute(doc.Root(), u"missing", number);
  EXPECT_EQ(number, -1);
  AC::ReadIntAttribute(doc.Root(), u"n", number);
  EXPECT_EQ(number, 12);
  AC::ReadIntAttribute(doc.Root(), u"s", number);
  EXPECT_EQ(number, 7) << "leading white space is skipped";
  AC::ReadIntAttribute(doc.Root(), u"a", number);
  // "x" has no digits and reads as 0, replacing the 7.
  EXPECT_EQ(number, 0);
  unsigned unsignedNumber = 9;
  // A null node leaves the 9 in place.
  AC::ReadUnsignedAttribute(nullptr, u"n", unsignedNumber);
  EXPECT_EQ(unsignedNumber, 9u);
  AC::ReadUnsignedAttribute(doc.Root(), u"n", unsignedNumber);
  EXPECT_EQ(unsignedNumber, 12u);
}

// --- Adding elements --------------------------------------------------------------

TEST(AddChildElement, AppendsWithOptionalTextAndIgnoresANullParent) {
  DK::DOMDocumentPtr document = DK::XMLUtilities::CreateDomDocument();
  // Adding to the document itself creates its root element.
  xercesc::DOMElement* root = AC::AddChildElement(document.get(), u"root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(document->getDocumentElement(), root);

  xercesc::DOMElement* bare = AC::AddChildElement(root, u"bare");
  xercesc::DOMElement* empty = AC::AddChildElement(root, u"empty", u"");
  xercesc::DOMElement* text = AC::AddChildElement(root, u"text", u"a<b");
  // With no text there is no child node. Empty text still makes a text node, which is why it
  // serialises as <empty></empty> and not <empty/>.
  EXPECT_EQ(bare->getFirstChild(), nullptr);
  ASSERT_NE(empty->getFirstChild(), nullptr);
  EXPECT_EQ(empty->getFirstChild()->getNodeType(), xercesc::DOMNode::TEXT_NODE);
  EXPECT_EQ(root->getLastChild(), text);
  EXPECT_EQ(AC::AddChildElement(nullptr, u"x", u"y"), nullptr);
  EXPECT_EQ(DK::XMLUtilities::ConvertDomToXMLString(document.get()),
            u"<root><bare/><empty></empty><text>a&lt;b</text></root>");
  // A name with a space is rejected by the DOM with an exception rather than a null.
  EXPECT_THROW(AC::AddChildElement(root, u"bad name"), xercesc::DOMException);
}

// --- Document text ------------------------------------------------------------------

TEST(ConvertDomToXMLString, WritesNoDeclarationAndEscapesTextAndAttributes) {
  DK::DOMDocumentPtr document = DK::XMLUtilities::CreateDomDocument();
  xercesc::DOMElement* root = AC::AddChildElement(document.get(), u"r");
  // In attributes, tab, newline and carriage return are written as character references so a
  // parser does not normalise them to spaces. In text only the carriage return is, plus > so that
  // "]]>" becomes "]]&gt;". The apostrophe stays as is inside double quotes.
  root->setAttribute(u"a", u"<&>\"'\t\n\r");
  AC::AddChildElement(root, u"t", u"<&>\"'\t\n\r]]>");
  EXPECT_EQ(DK::XMLUtilities::ConvertDomToXMLString(document.get()),
            u"<r a=\"&lt;&amp;&gt;&quot;'&#x9;&#xA;&#xD;\"><t>&lt;&amp;&gt;\"'\t\n&#xD;]]&gt;</t></r>");
}

// Whatever a value holds, the parser reads back exactly what was written.
TEST(ConvertDomToXMLString, EveryCarriableValueSurvivesAParse) {
  const UTF16String values[] = {
      u"",
      u"plain",
      u"<![CDATA[x]]>",
      u"a\r\nb\rc\nd\te",
      u"  leading and trailing  ",
      u"&amp; &lt; not references",
      u"\u00e9\u4e2d\U0001F600\uFFFD",
      u"quote\" apostrophe' ]]> end",
  };
  for (const UTF16String& value : values) {
    DK::DOMDocumentPtr document = DK::XMLUtilities::CreateDomDocument();
    xercesc::DOMElement* root = AC::AddChildElement(document.get(), u"r");
    root->setAttribute(u"a", value.c_str());
    AC::AddChildElement(root, u"t", value.c_str());
    // The same value goes into an attribute, a text, a CDATA section, a comment and an element
    // with a non-ASCII name.
    xercesc::DOMCDATASection* section = document->createCDATASection(value.c_str());
    AC::AddChildElement(root, u"c")->appendChild(section);
    document->getDocumentElement()->appendChild(document->createComment(value.c_str()));
    AC::AddChildElement(root, u"n\u00e9\u4e2d", value.c_str());
    const UTF16String text = DK::XMLUtilities::ConvertDomToXMLString(document.get());
    // The UTF-8 writer gives the same text, byte for byte, in one pass.
    EXPECT_EQ(DK::XMLUtilities::ConvertDomToUTF8String(document.get()), kiln::utility::UTF16to8(text)) << Narrow(text);

    ParsedDocument parsed(text);
    ASSERT_TRUE(parsed.Ok()) << parsed.Why() << " in " << Narrow(text);
    UTF16String attribute, element;
    AC::GetAttributeValue(parsed.Root(), u"a", attribute);
    AC::ReadChildText(parsed.Root(), u"t", element);
    EXPECT_EQ(attribute, value) << Narrow(text);
    EXPECT_EQ(element, value) << Narrow(text);
    // A CDATA section holding "]]>" is split in two; together they hold the value,
    // less carriage returns, which no reader keeps unescaped.
    UTF16String sections, expected;
    // Builds the CDATA expectation. Carriage returns are removed, and a lone one becomes a
    // newline. For example, "a\r\nb\rc" gives "a\nb\nc".
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] != u'\r') {
        expected += value[i];
      } else if (i + 1 == value.size() || value[i + 1] != u'\n') {
        expected += u'\n';
      }
    }
    // The pieces under <c> are joined, since a CDATA section containing "]]>" is written as more
    // than one node.
    for (auto* node = AC::FindChildElement(parsed.Root(), u"c")->getFirstChild(); node; node = node->getNextSibling()) {
      sections += node->getNodeValue();
    }
    EXPECT_EQ(sections, expected) << Narrow(text);
  }
}

TEST(ConvertDomToXMLString, RefusesWhatXMLCannotCarry) {
  // Control characters, the two noncharacters FFFE and FFFF, and unpaired high and low surrogates.
  // XML can carry none of these.
  const UTF16String values[] = {
      UTF16String(1, u'\x01'),
      u"a\x1F",
      u"\uFFFE",
      u"\uFFFF",
      UTF16String(1, char16_t(0xD800)),
      UTF16String(1, char16_t(0xDC00)) + u"x",
  };
  for (const UTF16String& value : values) {
    DK::DOMDocumentPtr text = DK::XMLUtilities::CreateDomDocument();
    AC::AddChildElement(AC::AddChildElement(text.get(), u"r"), u"t", value.c_str());
    // Both writers must refuse, in text and in attributes alike.
    EXPECT_THROW(DK::XMLUtilities::ConvertDomToXMLString(text.get()), std::invalid_argument);
    EXPECT_THROW(DK::XMLUtilities::ConvertDomToUTF8String(text.get()), std::invalid_argument);

    DK::DOMDocumentPtr attribute = DK::XMLUtilities::CreateDomDocument();
    AC::AddChildElement(attribute.get(), u"r")->setAttribute(u"a", value.c_str());
    EXPECT_THROW(DK::XMLUtilities::ConvertDomToXMLString(attribute.get()), std::invalid_argument);
    EXPECT_THROW(DK::XMLUtilities::ConvertDomToUTF8String(attribute.get()), std::invalid_argument);
  }
  DK::DOMDocumentPtr comment = DK::XMLUtilities::CreateDomDocument();
  // A comment containing "--" cannot be written.
  AC::AddChildElement(comment.get(), u"r")->appendChild(comment->createComment(u"a--b"));
  EXPECT_THROW(DK::XMLUtilities::ConvertDomToXMLString(comment.get()), std::invalid_argument);
}

TEST(ConvertDomToXMLString, WritesDeepDocumentsWithoutRecursion) {
  // 100000 nested elements, more than a writer that recurses per level is expected to handle.
  constexpr int kDepth = 100000;
  DK::DOMDocumentPtr document = DK::XMLUtilities::CreateDomDocument();
  xercesc::DOMNode* parent = document.get();
  for (int i = 0; i < kDepth; ++i) parent = AC::AddChildElement(parent, u"d");
  const UTF16String text = DK::XMLUtilities::ConvertDomToXMLString(document.get());
  // Depth 3 gives "<d><d><d/></d></d>", which is 2 * 7 + 4 = 18 characters.
  EXPECT_EQ(text.size(), static_cast<std::size_t>(kDepth - 1) * 7 + 4);  // <d>..</d> pairs, one <d/>
}

// --- Parsing --------------------------------------------------------------------------

TEST(GetDOMDocument, GivesTheDocumentOnlyForAnErrorFreeParse) {
  const struct {
    const char16_t* text;
    bool parses;
  } cases[] = {
      {u"<r/>", true},
      {u"<?xml version='1.0' encoding='UTF-16'?><r/>", true},
      {u"<?xml version='1.0' encoding='ISO-8859-1'?><r>\u00e9</r>", true},  // the text is UTF-16 whatever it says
      {u"\uFEFF<r/>", true},
      {u"", false},
      {u"   ", false},
      {u"<r>", false},
      {u"<r><a></r>", false},
      {u"<r/><s/>", false},
      {u"<r>&undefined;</r>", false},
      {u"<r a='1' a='2'/>", false},
      {u"<r>\u0001</r>", false},
      {u"<r>&#1;</r>", false},
      {u"text", false},
  };
  for (const auto& c : cases) {
    DK::HardenedDOMParser parser;
    // A non-null sentinel, so a failed parse must actively set the output to null.
    xercesc::DOMDocument* document = reinterpret_cast<xercesc::DOMDocument*>(&parser);  // must be overwritten
    std::string why;
    const bool parsed = DK::XMLUtilities::GetDOMDocument(parser, c.text, &document, &why);
    EXPECT_EQ(parsed, c.parses) << Narrow(c.text) << ": " << why;
    if (parsed) {
      ASSERT_NE(document, nullptr);
      EXPECT_NE(document->getDocumentElement(), nullptr);
    } else {
      EXPECT_EQ(document, nullptr) << "no partial document is handed out";
      // Every failed parse must explain itself in why.
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(GetDOMDocument, SaysWhereTheTextWentWrong) {
  DK::HardenedDOMParser parser;
  xercesc::DOMDocument* document = nullptr;
  std::string why;
  EXPECT_FALSE(DK::XMLUtilities::GetDOMDocument(parser, u"<r>\n  <a></b>\n</r>", &document, &why));
  EXPECT_NE(why.find("line 2"), std::string::npos) << why;
  EXPECT_NE(why.find("column"), std::string::npos) << why;
}

TEST(GetDOMDocument, APlainParserGetsTheSameRulesAndKeepsItsErrorHandler) {
  // A plain XercesDOMParser is accepted too. The call installs its own error handler and removes
  // it afterwards.
  xercesc::XercesDOMParser parser;
  xercesc::DOMDocument* document = nullptr;
  EXPECT_TRUE(DK::XMLUtilities::GetDOMDocument(parser, u"<r><a>1</a></r>", &document));
  EXPECT_NE(document, nullptr);
  // After a successful parse, a failed one still resets document to null.
  EXPECT_FALSE(DK::XMLUtilities::GetDOMDocument(parser, u"<r><a>1</r>", &document));
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(parser.getErrorHandler(), nullptr) << "the call's own handler is removed again";
  // A DOCTYPE is refused for the plain parser too.
  EXPECT_FALSE(DK::XMLUtilities::GetDOMDocument(parser, u"<!DOCTYPE r><r/>", &document));
  EXPECT_EQ(document, nullptr);
}

// depth <e> elements and the empty <leaf/>: depth + 1 levels.
UTF16String Nested(int depth) {
  // For example, Nested(2) is "<e><e><leaf/></e></e>", three levels.
  UTF16String text;
  for (int i = 0; i < depth; ++i) text += u"<e>";
  text += u"<leaf/>";
  for (int i = 0; i < depth; ++i) text += u"</e>";
  return text;
}

TEST(HardenedDOMParser, RefusesElementsBeyondItsDepth) {
  // With a limit of 9, Nested(8) has 9 levels and parses, Nested(9) has 10 and is refused, and 7
  // parses. A fresh parser is used each time.
  for (const auto& [depth, parses] : {std::pair{8, true}, std::pair{9, false}, std::pair{7, true}}) {
    DK::HardenedDOMParser parser(9);
    xercesc::DOMDocument* document = nullptr;
    EXPECT_EQ(DK::XMLUtilities::GetDOMDocument(parser, Nested(depth), &document), parses) << depth;
  }
}

// The parser that builds no document stops where the DOM parser stops, and one
// parser goes on to the next text after a refusal, its count of open elements
// started afresh.
TEST(HardenedSAXParser, StopsWhereTheDOMParserStops) {
  const struct {
    const char* label;
    UTF16String text;
    bool parses;
  } cases[] = {
      {"a plain document", u"<r><e a='1'/>text</r>", true},
      {"nine levels under a limit of nine", Nested(8), true},
      {"ten levels", Nested(9), false},
      {"nine levels again", Nested(8), true},
      {"a DOCTYPE with an internal subset", u"<!DOCTYPE r [<!ENTITY x 'y'>]><r>&x;</r>", false},
      {"a DOCTYPE naming an external DTD", u"<!DOCTYPE r SYSTEM 'file:///etc/passwd'><r/>", false},
      {"an undeclared entity", u"<r>&x;</r>", false},
      {"not well-formed", u"<r><a></r>", false},
      {"a plain document after all that", u"<r/>", true},
  };
  // One parser serves every case, so a refusal must leave nothing behind. "nine levels again"
  // after "ten levels" checks this.
  DK::HardenedSAXParser parser(9);
  for (const auto& c : cases) {
    // The buffer holds UTF-16 code units and its size is given in bytes. false means the source
    // does not adopt, and so does not free, the string's memory.
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(c.text.data()), c.text.size() * sizeof(char16_t),
                                      u"case", false);
    // The bytes are declared as XMLCh's own encoding, so they are read as native UTF-16.
    source.setEncoding(xercesc::XMLUni::fgXMLChEncodingString);
    bool parsed = false;
    // A refusal may surface as XMLParseRejected, as a SAXParseException, or as a non-zero error
    // count. Each one counts as not parsed.
    try {
      parser.parse(source);
      parsed = parser.getErrorCount() == 0;
    } catch (const DK::XMLParseRejected&) {
    } catch (const xercesc::SAXParseException&) {
    }
    EXPECT_EQ(parsed, c.parses) << c.label;
  }
}

}  // namespace
