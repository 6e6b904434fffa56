/*
 * Checks the conversions between UTF-8 and UTF-16 and their Relay::MakeString and MakeStdString
 * wrappers against the same rows. Valid text at the boundary of each UTF-8 length and around the
 * surrogate range must convert without loss both ways, and every scalar value from 0 to U+10FFFF
 * must round trip with the expected byte count. Invalid UTF-8 must give one U+FFFD per maximal
 * subpart, and each lone surrogate in UTF-16 must give one replacement while the code units around
 * it still convert. A further test puts one non-ASCII code unit at every place of texts up to 40
 * long, so the multi-unit ASCII path is covered in every lane and in the tail.
 */
#include "kiln/UTFConversion.h"

#include <gtest/gtest.h>

#include <string>

#include "Relay/StringUtils.h"

namespace {

using kiln::utility::AsciiToUTF16;
using kiln::utility::UTF16to8;
using kiln::utility::UTF8to16;

// U+FFFD as one UTF-16 code unit; kFFFD8 below is the same character in its three UTF-8 bytes.
constexpr char16_t kFFFD = 0xFFFD;
const std::string kFFFD8 = "\xEF\xBF\xBD";

// --- Valid text, both ways ----------------------------------------------------

struct ValidCase {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

class UTFConversionValid : public testing::TestWithParam<ValidCase> {};

// Each row is checked in both directions and through both pairs of functions, so they cannot
// disagree on valid text.
TEST_P(UTFConversionValid, ConvertsWithoutLossBothWays) {
  const ValidCase& c = GetParam();
  EXPECT_EQ(UTF8to16(c.utf8), c.utf16);
  EXPECT_EQ(UTF16to8(c.utf16), c.utf8);
  EXPECT_EQ(Relay::MakeString(c.utf8), c.utf16);
  EXPECT_EQ(Relay::MakeStdString(c.utf16), c.utf8);
}

// The boundaries of each UTF-8 length and of the surrogate range.
INSTANTIATE_TEST_SUITE_P(
    UTFConversion, UTFConversionValid,
    testing::Values(ValidCase{"Empty", "", u""}, ValidCase{"Ascii", "Clip 01.mxf", u"Clip 01.mxf"},
                    ValidCase{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                    ValidCase{"U007F", "\x7F", u"\u007F"}, ValidCase{"U0080", "\xC2\x80", u"\u0080"},
                    ValidCase{"EAcute", "caf\xC3\xA9", u"caf\u00E9"}, ValidCase{"U07FF", "\xDF\xBF", u"\u07FF"},
                    ValidCase{"U0800", "\xE0\xA0\x80", u"\u0800"}, ValidCase{"Euro", "\xE2\x82\xAC", u"\u20AC"},
                    ValidCase{"UD7FF", "\xED\x9F\xBF", u"\uD7FF"}, ValidCase{"UE000", "\xEE\x80\x80", u"\uE000"},
                    ValidCase{"UFFFD", "\xEF\xBF\xBD", u"\uFFFD"}, ValidCase{"UFFFF", "\xEF\xBF\xBF", u"\uFFFF"},
                    ValidCase{"U10000", "\xF0\x90\x80\x80", u"\U00010000"},
                    ValidCase{"GClef", "\xF0\x9D\x84\x9E", u"\U0001D11E"},
                    ValidCase{"Emoji", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    ValidCase{"U10FFFF", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                    ValidCase{"Mixed", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80Z", u"A\u00E9\u20AC\U0001F600Z"},
                    ValidCase{"Japanese", "\xE7\xB4\xA0\xE6\x9D\x90", u"\u7D20\u6750"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UTFConversion, SurrogatePairsAreTheCodePointsTheyName) {
  // U+1F600 minus 0x10000 is 0xF600, and 0xF600 shifted right by 10 is 0x3D, giving the high unit
  // 0xD83D; the low 10 bits are 0x200, giving 0xDE00.
  const std::u16string pair = UTF8to16("\xF0\x9F\x98\x80");
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_EQ(pair[0], 0xD83D);
  EXPECT_EQ(pair[1], 0xDE00);
  EXPECT_EQ(UTF16to8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
}

// Every scalar value survives the round trip and takes the UTF-8 length its range
// calls for.
TEST(UTFConversion, EveryScalarValueRoundTrips) {
  std::u16string all;
  std::size_t expectedLength = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // U+D800 to U+DFFF are not scalar values and cannot be encoded alone, so they are skipped.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      // U+10FFFF, for example, gives 0xFFFFF: its high 10 bits 0x3FF make 0xDBFF and its low 10
      // bits make 0xDFFF.
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    // One byte below 0x80, two below 0x800, three below 0x10000 and four above, summed over every
    // code point, gives the exact UTF-8 size the conversion must produce.
    expectedLength += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  }
  const std::string utf8 = UTF16to8(all);
  EXPECT_EQ(utf8.size(), expectedLength);
  EXPECT_EQ(UTF8to16(utf8), all);
}

TEST(UTFConversion, AsciiToUTF16KeepsAsciiAndReadsOtherBytesAsUTF8) {
  EXPECT_EQ(AsciiToUTF16("AC.Station.MCAssetConnector"), u"AC.Station.MCAssetConnector");
  // Bytes above 0x7F are decoded as UTF-8, so C3 A9 becomes U+00E9.
  EXPECT_EQ(AsciiToUTF16("caf\xC3\xA9"), u"caf\u00E9");
  // A Latin-1 byte is not UTF-8: it must show as U+FFFD, not vanish.
  EXPECT_EQ(AsciiToUTF16("caf\xE9!"), u"caf\uFFFD!");
}

// Runs of ASCII go several code units at a time: one other code unit anywhere in a
// block or in the tail after it must end the run there, also one whose low byte
// alone is ASCII (U+0141, U+2028) or that is a byte of another character when
// narrowed (U+0080, U+00FF).
TEST(UTFConversion, AsciiRunsEndAtTheFirstOtherCodeUnitWhereverItIs) {
  const struct {
    char16_t unit;
    std::string utf8;
  } others[] = {{u'\u0080', "\xC2\x80"}, {u'\u00FF', "\xC3\xBF"}, {u'\u0141', "\xC5\x81"}, {u'\u2028', "\xE2\x80\xA8"}};
  for (const auto& other : others) {
    for (std::size_t length = 1; length <= 40; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::u16string text;
        std::string expected;
        for (std::size_t i = 0; i < length; ++i) {
          // Cycles through all 94 printable ASCII characters from '!' to '~'; 7 and 94 share no
          // factor, so i = 0, 1, 2 give '!', '(', '/' and no character repeats within 94 places.
          const char ascii = static_cast<char>('!' + (i * 7) % 94);
          text.push_back(i == at ? other.unit : static_cast<char16_t>(ascii));
          expected += i == at ? other.utf8 : std::string(1, ascii);
        }
        // ASSERT ends the loops at the first mismatch and reports the length and the place.
        ASSERT_EQ(UTF16to8(text), expected) << "length " << length << ", other at " << at;
      }
    }
  }
}

// --- Invalid UTF-8 ---------------------------------------------------------

struct InvalidUTF8Case {
  const char* name;
  std::string utf8;
  std::u16string expected;
};

class UTFConversionInvalidUTF8 : public testing::TestWithParam<InvalidUTF8Case> {};

// A maximal subpart is the longest run of bytes that could still begin a valid sequence. In
// "\xE0\x80\xAF" the E0 needs a second byte from A0 to BF, so E0, 80 and AF each give one U+FFFD;
// in "\xF0\x9F\x98\xC3\xA9" the first three bytes are a cut-off sequence giving one U+FFFD, and C3
// A9 still decodes to U+00E9.
TEST_P(UTFConversionInvalidUTF8, GivesOneReplacementPerMaximalSubpart) {
  const InvalidUTF8Case& c = GetParam();
  EXPECT_EQ(UTF8to16(c.utf8), c.expected);
  EXPECT_EQ(Relay::MakeString(c.utf8), c.expected);
}

// A one-code-unit U+FFFD used to build the expected strings.
const std::u16string R(1, kFFFD);

INSTANTIATE_TEST_SUITE_P(
    UTFConversion, UTFConversionInvalidUTF8,
    testing::Values(InvalidUTF8Case{"LoneContinuation", "a\x80z", u"a" + R + u"z"},
                    InvalidUTF8Case{"TwoContinuations", "\x80\xBF", R + R},
                    InvalidUTF8Case{"LeadFF", "a\xFFz", u"a" + R + u"z"}, InvalidUTF8Case{"LeadFE", "\xFE", R},
                    InvalidUTF8Case{"LeadF5", "\xF5\x80\x80\x80", R + R + R + R},
                    InvalidUTF8Case{"FiveByteForm", "\xF8\x88\x80\x80\x80", R + R + R + R + R},
                    InvalidUTF8Case{"OverlongSlashC0", "\xC0\xAF/", R + R + u"/"},
                    InvalidUTF8Case{"OverlongC1", "\xC1\xBF", R + R},
                    InvalidUTF8Case{"OverlongThreeBytes", "\xE0\x80\xAF", R + R + R},
                    InvalidUTF8Case{"OverlongFourBytes", "\xF0\x80\x80\xAF", R + R + R + R},
                    InvalidUTF8Case{"EncodedHighSurrogate", "\xED\xA0\x80", R + R + R},
                    InvalidUTF8Case{"EncodedLowSurrogate", "\xED\xBF\xBF", R + R + R},
                    InvalidUTF8Case{"EncodedSurrogatePair", "\xED\xA0\xBD\xED\xB8\x80", R + R + R + R + R + R},
                    InvalidUTF8Case{"AboveU10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
                    InvalidUTF8Case{"TruncatedTwoAtEnd", "ab\xC3", u"ab" + R},
                    InvalidUTF8Case{"TruncatedThreeAtEnd", "ab\xE2\x82", u"ab" + R},
                    InvalidUTF8Case{"TruncatedFourAtEnd", "ab\xF0\x9F\x98", u"ab" + R},
                    InvalidUTF8Case{"TruncatedThenAscii", "\xE2\x82z", R + u"z"},
                    InvalidUTF8Case{"TruncatedThenValid", "\xF0\x9F\x98\xC3\xA9", R + u"\u00E9"},
                    InvalidUTF8Case{"TruncatedThenTruncated", "\xE2\xE2\x82\xAC", R + u"\u20AC"},
                    InvalidUTF8Case{"LeadThenLead", "\xC3\xC3", R + R},
                    // The example of the Unicode standard's section on U+FFFD substitution.
                    InvalidUTF8Case{"StandardExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                                    u"a" + R + R + R + u"b" + R + u"c" + R + R + u"d"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Invalid UTF-16 --------------------------------------------------------

struct InvalidUTF16Case {
  const char* name;
  std::u16string utf16;
  std::string expected;
};

class UTFConversionInvalidUTF16 : public testing::TestWithParam<InvalidUTF16Case> {};

// A lone high or low surrogate, a reversed pair, or a high one at the end each become EF BF BD,
// and the unit after a lone high surrogate is still converted: D800 D83D DE00 gives a replacement
// and then the emoji.
TEST_P(UTFConversionInvalidUTF16, LoneSurrogatesBecomeReplacementCharacters) {
  const InvalidUTF16Case& c = GetParam();
  EXPECT_EQ(UTF16to8(c.utf16), c.expected);
  EXPECT_EQ(Relay::MakeStdString(c.utf16), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    UTFConversion, UTFConversionInvalidUTF16,
    testing::Values(InvalidUTF16Case{"LoneHigh", u"\xD800", kFFFD8}, InvalidUTF16Case{"LoneLow", u"\xDC00", kFFFD8},
                    InvalidUTF16Case{"HighBetweenAscii", u"a\xDBFFz", "a" + kFFFD8 + "z"},
                    InvalidUTF16Case{"LowBetweenAscii", u"a\xDFFFz", "a" + kFFFD8 + "z"},
                    InvalidUTF16Case{"PairReversed", u"\xDC00\xD800", kFFFD8 + kFFFD8},
                    InvalidUTF16Case{"TwoHighsThenLow", u"\xD800\xD83D\xDE00", kFFFD8 + "\xF0\x9F\x98\x80"},
                    InvalidUTF16Case{"HighThenNonAscii", u"\xD800\u00E9", kFFFD8 + "\xC3\xA9"},
                    InvalidUTF16Case{"HighAtEnd", u"ok\xD83D", "ok" + kFFFD8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
