/*
 * Checks EncodeReservedCharacters and DecodeReservedCharacters, which write into a string the
 * caller passes. The Encode and Decode helpers fill that string with "left over" first, so the
 * expected values match only if each call replaces what was there. One suite checks pairs of plain
 * and encoded text in both directions, one checks that decoding undoes encoding for texts that
 * already look like references, and one checks that decoding turns back only the five named
 * references, spelled exactly and ending in ';', in a single pass.
 */
#include "kiln/XMLEscaping.h"

#include <gtest/gtest.h>

#include <string>

#include "kiln/UTFConversion.h"

namespace {

using kiln::UTF16String;

UTF16String Encode(const UTF16String& text) {
  // Filled first so that an appended result would not equal the expected value.
  UTF16String out = u"left over";
  kiln::xml::utils::EncodeReservedCharacters(text, out);
  return out;
}

UTF16String Decode(const UTF16String& text) {
  UTF16String out = u"left over";
  kiln::xml::utils::DecodeReservedCharacters(text, out);
  return out;
}

struct EscapeCase {
  const char* name;
  UTF16String plain;
  UTF16String encoded;
};

class XMLEscapingPairs : public testing::TestWithParam<EscapeCase> {};

TEST_P(XMLEscapingPairs, EncodeWritesEntitiesAndDecodeReadsThemBack) {
  EXPECT_EQ(Encode(GetParam().plain), GetParam().encoded);
  EXPECT_EQ(Decode(GetParam().encoded), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(XMLEscaping, XMLEscapingPairs,
                         testing::Values(EscapeCase{"Empty", u"", u""}, EscapeCase{"Plain", u"Clip 01", u"Clip 01"},
                                         EscapeCase{"Ampersand", u"&", u"&amp;"}, EscapeCase{"Less", u"<", u"&lt;"},
                                         EscapeCase{"Greater", u">", u"&gt;"}, EscapeCase{"Quote", u"\"", u"&quot;"},
                                         EscapeCase{"Apostrophe", u"'", u"&apos;"},
                                         EscapeCase{"AllFive", u"a<b>&\"c'", u"a&lt;b&gt;&amp;&quot;c&apos;"},
                                         EscapeCase{"NonAscii", u"\u00E9 & \U0001F600", u"\u00E9 &amp; \U0001F600"},
                                         EscapeCase{"Path", u"C:\\R&D\\<new>.mxf", u"C:\\R&amp;D\\&lt;new&gt;.mxf"}),
                         [](const auto& info) { return std::string(info.param.name); });

class XMLEscapingRoundTrip : public testing::TestWithParam<UTF16String> {};

// The inputs include texts that already look like references, unpaired surrogates around '&' and
// an embedded NUL, and each must come back unchanged after encoding and decoding.
TEST_P(XMLEscapingRoundTrip, DecodeUndoesEncode) {
  const UTF16String& text = GetParam();
  EXPECT_EQ(Decode(Encode(text)), text) << kiln::utility::UTF16to8(text);
}

// Texts that look like references already must come back as they were, not as the
// characters they would name.
INSTANTIATE_TEST_SUITE_P(XMLEscaping, XMLEscapingRoundTrip,
                         testing::Values(u"", u"plain", u"&amp;", u"&amp;amp;", u"&lt;&gt;&quot;&apos;", u"&am", u"&",
                                         u"&&", u"&;", u"a & b", u"&#38;", u"&#x3C;", u"&nbsp;", u"'\"<>&",
                                         u"\u00E9\u20AC\U0001F600", u"\xD800&\xDC00", UTF16String(u"a\0&b", 4)));

struct DecodeCase {
  const char* name;
  UTF16String encoded;
  UTF16String decoded;
};

class XMLEscapingDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(XMLEscapingDecode, TurnsOnlyTheFiveReferencesBack) { EXPECT_EQ(Decode(GetParam().encoded), GetParam().decoded); }

// Numeric references, other entity names, capitals and a missing ';' all stay as text. In "&&lt;"
// the first '&' starts no reference and is kept, then "&lt;" becomes '<'; "&amp;lt;" gives "&lt;"
// because the result is not decoded again.
INSTANTIATE_TEST_SUITE_P(XMLEscaping, XMLEscapingDecode,
                         testing::Values(DecodeCase{"DecimalReference", u"&#38;", u"&#38;"},
                                         DecodeCase{"HexReference", u"&#x26;", u"&#x26;"},
                                         DecodeCase{"OtherEntity", u"&nbsp;&copy;", u"&nbsp;&copy;"},
                                         DecodeCase{"UpperCaseName", u"&AMP;&Lt;", u"&AMP;&Lt;"},
                                         DecodeCase{"NoSemicolon", u"&amp &lt", u"&amp &lt"},
                                         DecodeCase{"Partial", u"&am", u"&am"},
                                         DecodeCase{"LoneAmpersandAtEnd", u"a&", u"a&"},
                                         DecodeCase{"AmpersandBeforeReference", u"&&lt;", u"&<"},
                                         // One pass only: the "&lt;" that decoding "&amp;lt;" leaves stays text.
                                         DecodeCase{"DoubleEncoded", u"&amp;lt;", u"&lt;"},
                                         DecodeCase{"Adjacent", u"&lt;&gt;&amp;&quot;&apos;", u"<>&\"'"},
                                         DecodeCase{"NonAsciiAround", u"\u00E9&quot;\u20AC", u"\u00E9\"\u20AC"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
