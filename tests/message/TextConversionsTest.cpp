// Numbers and flags read from and written to the UTF-16 text of message XML.
//
// The readers behave as the standard extraction of a wide character stream under
// the classic locale. On ASCII text that is exactly what a narrow std::istringstream
// does, so the narrow stream serves as the oracle here; a code unit outside ASCII
// is never part of a number, a sign, white space or a boolean word.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Message/TextConversions.h"

namespace {

using namespace std::string_literals;
using kiln::UTF16String;

UTF16String Widen(std::string_view ascii) {
  UTF16String wide;
  for (const char c : ascii) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return wide;
}

// Printable form of a text for failure messages: ASCII as is, the rest escaped.
std::string Describe(const UTF16String& text) {
  std::string out = "u\"";
  for (const char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F && unit != u'\\' && unit != u'"') {
      out.push_back(static_cast<char>(unit));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  if (out.size() > 80) out = out.substr(0, 60) + "...(" + std::to_string(text.size()) + " units)";
  return out + "\"";
}

// What the standard narrow extraction gives, failure read as the type's zero.
template <class T>
T NarrowStreamReads(const std::string& text, bool boolAlpha = false) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  if (boolAlpha) stream >> std::boolalpha;
  T value{};
  stream >> value;
  return stream.fail() ? T{} : value;
}

// Bit patterns, so that -0.0 and 0.0 differ and no tolerance hides a wrong digit.
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

UTF16String Units(std::initializer_list<char16_t> units) { return UTF16String(units); }

// ---------------------------------------------------------------------------
// ParseInt

struct IntCase {
  UTF16String text;
  int expected;
};

TEST(ParseInt, Table) {
  const IntCase cases[] = {
      {u"42", 42},
      {u"  42", 42},
      {u"42abc", 42},
      {u"abc", 0},
      {u"", 0},
      {u"2147483648", 0},  // one past the maximum: overflow fails
      {u"-7", -7},
      {u"-2147483648", INT_MIN},
      {u"2147483647", INT_MAX},
      {u"-2147483649", 0},
      {u"99999999999999999999", 0},
      {u"+5", 5},
      {u"\t\n 3", 3},
      {u"\v\f\r9", 9},
      {u" \t ", 0},
      {u"-", 0},
      {u"+", 0},
      {u"--1", 0},
      {u"+-1", 0},
      {u"- 1", 0},
      {u"0x1A", 0},  // decimal only: the 0 is read, the x stops it
      {u"007", 7},   // not octal
      {u"3.9", 3},
      {u"1,000", 1},  // no digit grouping
      {u"4 2", 4},
      {u"-0", 0},
      {Units({u'4', u'\0', u'2'}), 4},
      // Outside ASCII nothing is a digit, a sign or white space.
      {u"\uFF14\uFF12", 0},        // fullwidth 4 2
      {u"\u0664\u0662", 0},        // Arabic-Indic 4 2
      {u"\u0134\u0132", 0},        // low bytes are the ASCII digits 4 2
      {u"\u0F34", 0},              // low byte is the ASCII digit 4
      {u"4\u00A02", 4},            // no-break space ends the number
      {u"\u00A042", 0},            // and is not skipped as leading white space
      {u"\u300042", 0},            // ideographic space
      {u"\u22125", 0},             // minus sign
      {u"7\U0001F600", 7},         // surrogate pair after the number
      {Units({0xD834, u'4'}), 0},  // lone high surrogate first
      {Units({u'4', 0xDC00}), 4},  // lone low surrogate after
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(Describe(c.text));
    EXPECT_EQ(AC::ParseInt(c.text), c.expected);
  }
}

TEST(ParseInt, LongTexts) {
  EXPECT_EQ(AC::ParseInt(Widen(std::string(10000, '0') + "42")), 42);
  EXPECT_EQ(AC::ParseInt(Widen(std::string(10000, ' ') + "-42")), -42);
  EXPECT_EQ(AC::ParseInt(Widen("1" + std::string(10000, '0'))), 0);
}

// ---------------------------------------------------------------------------
// ParseLong, ParseUnsigned, ParseInt64

TEST(ParseLong, ThirtyTwoBitRangeOnEveryPlatform) {
  const struct {
    UTF16String text;
    long expected;
  } cases[] = {
      {u"2147483647", 2147483647L},
      {u"-2147483648", -2147483647L - 1},
      {u"2147483648", 0},
      {u"-2147483649", 0},
      {u"254016000000", 0},  // fits a 64-bit long, not the host's
      {u"9223372036854775808", 0},
      {u"-7", -7},
      {u"  12 monkeys", 12},
      {u"", 0},
      {u"abc", 0},
      {u"\u0131", 0},  // low byte is the ASCII digit 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.text));
    EXPECT_EQ(AC::ParseLong(c.text), c.expected);
  }
}

TEST(ParseUnsigned, Table) {
  const struct {
    UTF16String text;
    unsigned int expected;
  } cases[] = {
      {u"4294967295", 4294967295u},
      {u"4294967296", 0u},
      {u"+4294967295", 4294967295u},
      {u"0", 0u},
      {u"42", 42u},
      {u" 7x", 7u},
      {u"", 0u},
      {u"-", 0u},
      {u"-4294967296", 0u},  // magnitude overflows before the sign is applied
      {u"\uFF11", 0u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.text));
    EXPECT_EQ(AC::ParseUnsigned(c.text), c.expected);
  }
}

// A minus sign before an unsigned number is accepted by the standard extraction
// and wraps the value; the reader does what the narrow stream does, whatever
// that is.
TEST(ParseUnsigned, NegativeTextIsReadAsTheStandardUnsignedExtractionReadsIt) {
  for (const std::string text : {"-1", "-0", "-4294967295", "-2147483648", "  -5x"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(AC::ParseUnsigned(Widen(text)), NarrowStreamReads<unsigned int>(text));
  }
}

TEST(ParseInt64, Table) {
  const struct {
    UTF16String text;
    std::int64_t expected;
  } cases[] = {
      {u"254016000000", 254016000000LL},  // one second of ticks: beyond 32 bits
      {u"-254016000000", -254016000000LL},
      {u"9223372036854775807", INT64_MAX},
      {u"9223372036854775808", 0},
      {u"-9223372036854775808", INT64_MIN},
      {u"-9223372036854775809", 0},
      {u"18446744073709551616", 0},
      {u" \t-1", -1},
      {u"12abc", 12},
      {u"", 0},
      {u"x1", 0},
      {u"1\u00A0000", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.text));
    EXPECT_EQ(AC::ParseInt64(c.text), c.expected);
  }
}

// ---------------------------------------------------------------------------
// ParseBool

TEST(ParseBool, OnlyTheWordsTrueAndFalse) {
  const struct {
    UTF16String text;
    bool expected;
  } cases[] = {
      {u"true", true},        {u"false", false},
      {u"1", false},  // digits are not booleans here
      {u"0", false},          {u"TRUE", false},
      {u"True", false},       {u"", false},
      {u" ", false},          {u"tru", false},
      {u"t", false},          {u"yes", false},
      {u"\ttrue", true},      {u"\r\ntrue", true},
      {u"\u0174rue", false},                                         // low byte is the ASCII t
      {u"tru\u0165", false},                                         // low byte is the ASCII e
      {u"\u00A0true", false}, {u"\uFF54\uFF52\uFF55\uFF45", false},  // fullwidth letters
      {u"true\u00E9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.text));
    EXPECT_EQ(AC::ParseBool(c.text), c.expected);
  }
}

TEST(ParseBool, LeadingWhiteSpaceIsSkippedAsByTheNarrowStream) {
  ASSERT_TRUE(NarrowStreamReads<bool>(" true", true));
  EXPECT_TRUE(AC::ParseBool(u" true"));
  EXPECT_TRUE(AC::ParseBool(u" \t\n\v\f\rtrue"));
}

// The stream reads the word "true" and stops before the x; the text after it is
// ignored as after a number.
TEST(ParseBool, TrueFollowedByLettersReadsTrueAsByTheNarrowStream) {
  ASSERT_TRUE(NarrowStreamReads<bool>("truex", true));
  EXPECT_TRUE(AC::ParseBool(u"truex"));
  EXPECT_TRUE(AC::ParseBool(u"true false"));
  EXPECT_EQ(AC::ParseBool(u"falsex"), NarrowStreamReads<bool>("falsex", true));
}

// ---------------------------------------------------------------------------
// ParseDouble, ParseFloat

TEST(ParseDouble, Table) {
  const struct {
    UTF16String text;
    double expected;
  } cases[] = {
      {u"29.97", 29.97},
      {u"30000", 30000.0},
      {u"", 0.0},
      {u"1e3", 1000.0},
      {u"1E3", 1000.0},
      {u"2.5e-1", 0.25},
      {u"1e999", 0.0},  // overflow fails
      {u"-1e999", 0.0},
      {u"1.7976931348623157e308", DBL_MAX},
      {u"-0.5", -0.5},
      {u".5", 0.5},
      {u"5.", 5.0},
      {u"-.5", -0.5},
      {u"abc", 0.0},
      {u".", 0.0},
      {u"inf", 0.0},
      {u"nan", 0.0},
      {u"  23.976 fps", 23.976},
      {u"1,5", 1.0},
      {u"1\u012E5", 1.0},  // low byte is the ASCII point
      {u"1\u066B5", 1.0},  // Arabic decimal separator
      {u"\u0132.5", 0.0},  // low byte is the ASCII digit 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.text));
    EXPECT_EQ(Bits(AC::ParseDouble(c.text)), Bits(c.expected)) << AC::ParseDouble(c.text) << " vs " << c.expected;
  }
}

TEST(ParseFloat, Table) {
  const struct {
    UTF16String text;
    float expected;
  } cases[] = {
      {u"29.97", 29.97f},         {u"0.1", 0.1f},    {u"1.5", 1.5f}, {u"-2.25", -2.25f},
      {u"3.4028235e38", FLT_MAX}, {u"3.5e38", 0.0f},  // beyond float, though a double would hold it
      {u"-3.5e38", 0.0f},         {u"", 0.0f},       {u"abc", 0.0f}, {u"7\u00A0", 7.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.text));
    EXPECT_EQ(Bits(AC::ParseFloat(c.text)), Bits(c.expected)) << AC::ParseFloat(c.text) << " vs " << c.expected;
  }
}

// ---------------------------------------------------------------------------
// Every reader against the narrow stream, on ASCII text

void ExpectEveryReaderMatchesTheNarrowStream(const UTF16String& wide, const std::string& narrow) {
  EXPECT_EQ(AC::ParseBool(wide), NarrowStreamReads<bool>(narrow, true)) << "ParseBool";
  EXPECT_EQ(AC::ParseInt(wide), NarrowStreamReads<int>(narrow)) << "ParseInt";
  // The host's long is 32 bits wide.
  EXPECT_EQ(AC::ParseLong(wide), static_cast<long>(NarrowStreamReads<std::int32_t>(narrow))) << "ParseLong";
  EXPECT_EQ(AC::ParseUnsigned(wide), NarrowStreamReads<unsigned int>(narrow)) << "ParseUnsigned";
  EXPECT_EQ(AC::ParseInt64(wide), NarrowStreamReads<long long>(narrow)) << "ParseInt64";
  EXPECT_EQ(Bits(AC::ParseFloat(wide)), Bits(NarrowStreamReads<float>(narrow))) << "ParseFloat";
  EXPECT_EQ(Bits(AC::ParseDouble(wide)), Bits(NarrowStreamReads<double>(narrow))) << "ParseDouble";
}

TEST(TextReaders, EveryReaderMatchesTheNarrowStreamOnAsciiText) {
  const std::vector<std::string> inputs = {"",
                                           " ",
                                           "\t\n\v\f\r",
                                           "0",
                                           "00",
                                           "-0",
                                           "+0",
                                           "7",
                                           "42",
                                           "  42",
                                           "42  ",
                                           "4 2",
                                           "42abc",
                                           "abc",
                                           "-",
                                           "+",
                                           "--1",
                                           "+-1",
                                           "-+1",
                                           "1-",
                                           "1+1",
                                           "- 1",
                                           "0x1A",
                                           "0X1a",
                                           "0x",
                                           "012",
                                           "08",
                                           "1e3",
                                           "1E3",
                                           "1e",
                                           "1e+",
                                           "1e-",
                                           "1e-3",
                                           "1.5e3x",
                                           ".5",
                                           "5.",
                                           ".",
                                           "-.5",
                                           "+.5",
                                           "-.",
                                           "..5",
                                           "1.2.3",
                                           "1,000",
                                           "1_000",
                                           "2147483647",
                                           "2147483648",
                                           "-2147483648",
                                           "-2147483649",
                                           "4294967295",
                                           "4294967296",
                                           "-1",
                                           "-4294967295",
                                           "-4294967296",
                                           "9223372036854775807",
                                           "9223372036854775808",
                                           "-9223372036854775808",
                                           "-9223372036854775809",
                                           "18446744073709551615",
                                           "18446744073709551616",
                                           "99999999999999999999999999",
                                           "1e308",
                                           "1.7976931348623157e308",
                                           "1.8e308",
                                           "1e309",
                                           "-1e309",
                                           "4.9e-324",
                                           "1e-320",
                                           "1e-400",
                                           "-1e-400",
                                           "3.4028235e38",
                                           "3.5e38",
                                           "1e-40",
                                           "1e-46",
                                           "inf",
                                           "-inf",
                                           "nan",
                                           "infinity",
                                           "0x1p3",
                                           "true",
                                           "false",
                                           "TRUE",
                                           "True",
                                           "tru",
                                           "truex",
                                           "falsex",
                                           "fals",
                                           " true",
                                           "\ttrue",
                                           "\n\v\f\rfalse",
                                           "t",
                                           "f",
                                           "1",
                                           "yes",
                                           "true1",
                                           "1true",
                                           "\x7F"
                                           "1",
                                           "\x01"
                                           "1",
                                           "4\0"s + "2",
                                           "\0"s + "5",
                                           "29.97",
                                           "30000",
                                           "23.976",
                                           "254016000000",
                                           "-254016000000",
                                           std::string(400, '0') + "42",
                                           std::string(400, '9'),
                                           "0." + std::string(400, '0') + "1",
                                           std::string(300, '1') + ".5",
                                           std::string(1000, ' ') + "8",
                                           "1" + std::string(5000, '0'),
                                           "1e0000000000000000000003",
                                           "1e-99999999999999999999",
                                           "0e999999",
                                           "1e+1",
                                           "1e+-1",
                                           "+1e1",
                                           "-1E-1"};
  for (const std::string& narrow : inputs) {
    const UTF16String wide = Widen(narrow);
    SCOPED_TRACE(Describe(wide));
    ExpectEveryReaderMatchesTheNarrowStream(wide, narrow);
  }
}

// A code unit outside ASCII ends the value exactly as the end of the text would:
// every reader gives for the whole text what it gives for the part before that
// unit, and that part reads as on the narrow stream.
TEST(TextReaders, NonAsciiCodeUnitEndsTheValueLikeTheEndOfTheText) {
  const char16_t alphabet[] = {u'0',   u'1',   u'4',   u'9',   u'-',   u'+',   u'.',   u'e',   u'E',
                               u' ',   u'\t',  u'x',   u't',   u'r',   u'u',   u'f',   u'a',   u'l',
                               u's',   0x00A0, 0x0131, 0x0134, 0x012E, 0x0165, 0x0174, 0x0661, 0xFF11,
                               0x2212, 0x3000, 0xD83D, 0xDE00, 0xFFFF, 0x0100, 0x2E00};
  std::mt19937 random(20240611u);  // fixed seed: the same texts on every run
  int withNonAscii = 0;
  for (int round = 0; round < 3000; ++round) {
    UTF16String text;
    const std::size_t length = random() % 12;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % std::size(alphabet)]);
    // Start some texts with a whole word or number so that the tail matters.
    if (round % 3 == 0) text = u"true" + text;
    if (round % 3 == 1) text = u"12.5e1" + text;

    std::size_t end = 0;
    while (end < text.size() && text[end] < 0x80) ++end;
    if (end == text.size()) continue;
    ++withNonAscii;
    const UTF16String prefix = text.substr(0, end);
    std::string narrow;
    for (const char16_t unit : prefix) narrow.push_back(static_cast<char>(unit));

    SCOPED_TRACE(Describe(text));
    EXPECT_EQ(AC::ParseBool(text), AC::ParseBool(prefix));
    EXPECT_EQ(AC::ParseInt(text), AC::ParseInt(prefix));
    EXPECT_EQ(AC::ParseLong(text), AC::ParseLong(prefix));
    EXPECT_EQ(AC::ParseUnsigned(text), AC::ParseUnsigned(prefix));
    EXPECT_EQ(AC::ParseInt64(text), AC::ParseInt64(prefix));
    EXPECT_EQ(Bits(AC::ParseFloat(text)), Bits(AC::ParseFloat(prefix)));
    EXPECT_EQ(Bits(AC::ParseDouble(text)), Bits(AC::ParseDouble(prefix)));
    ExpectEveryReaderMatchesTheNarrowStream(prefix, narrow);
    if (HasFailure()) break;  // one reported text is enough
  }
  EXPECT_GT(withNonAscii, 1000);
}

// ---------------------------------------------------------------------------
// Writers

TEST(IntToText, Table) {
  const struct {
    int value;
    const char16_t* text;
  } cases[] = {
      {-5, u"-5"},
      {0, u"0"},
      {7, u"7"},
      {-1, u"-1"},
      {1000000, u"1000000"},  // no grouping
      {INT_MIN, u"-2147483648"},
      {INT_MAX, u"2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(AC::IntToText(c.value), UTF16String(c.text));
  }
}

TEST(Int64ToText, Table) {
  const struct {
    std::int64_t value;
    const char16_t* text;
  } cases[] = {
      {254016000000LL, u"254016000000"},
      {-254016000000LL, u"-254016000000"},
      {0, u"0"},
      {-1, u"-1"},
      {1234567, u"1234567"},  // no grouping
      {INT64_MIN, u"-9223372036854775808"},
      {INT64_MAX, u"9223372036854775807"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(AC::Int64ToText(c.value), UTF16String(c.text));
  }
}

TEST(BoolToText, Words) {
  EXPECT_EQ(AC::BoolToText(true), u"true");
  EXPECT_EQ(AC::BoolToText(false), u"false");
}

TEST(TextRoundTrip, WhatTheWritersWriteTheReadersReadBack) {
  for (const int value : {INT_MIN, INT_MIN + 1, -1000000, -1, 0, 1, 42, 1000000, INT_MAX - 1, INT_MAX}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(AC::ParseInt(AC::IntToText(value)), value);
    EXPECT_EQ(AC::ParseLong(AC::IntToText(value)), value);
    EXPECT_EQ(AC::ParseInt64(AC::IntToText(value)), value);
  }
  for (const std::int64_t value : std::initializer_list<std::int64_t>{INT64_MIN, INT64_MIN + 1, -254016000000LL, -1, 0,
                                                                      254016000000LL, 3 * 254016000000LL, INT64_MAX}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(AC::ParseInt64(AC::Int64ToText(value)), value);
  }
  for (const bool value : {false, true}) {
    EXPECT_EQ(AC::ParseBool(AC::BoolToText(value)), value);
  }
}

}  // namespace

// A host may set a global locale with "," as decimal point and "." as digit grouping;
// the texts of the message format must not follow it.
namespace {

struct GroupingPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
  std::string do_truename() const override { return "wahr"; }
  std::string do_falsename() const override { return "falsch"; }
};

class GlobalLocaleGuard {
 public:
  explicit GlobalLocaleGuard(const std::locale& locale) : mPrevious(std::locale::global(locale)) {}
  ~GlobalLocaleGuard() { std::locale::global(mPrevious); }

 private:
  std::locale mPrevious;
};

}  // namespace

TEST(TextConversionsLocale, IgnoreTheGlobalLocale) {
  GlobalLocaleGuard guard(std::locale(std::locale::classic(), new GroupingPunct));
  EXPECT_EQ(AC::Int64ToText(254016000000), u"254016000000");
  EXPECT_EQ(AC::BoolToText(true), u"true");
  EXPECT_DOUBLE_EQ(AC::ParseDouble(u"29.97"), 29.97);
  EXPECT_EQ(AC::ParseInt(u"1.000"), 1);
  EXPECT_TRUE(AC::ParseBool(u"true"));
}
