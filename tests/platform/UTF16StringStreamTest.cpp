/*
 * Checks that the UTF-16 string streams read and write numbers and booleans. Parameterized suites
 * pass ReadCase or BoolCase rows to a test that builds an iUTF16StringStream over the row's text
 * and extracts one value, then compares fail() with the row and, only when it should not fail, the
 * value too. The rows cover signs, leading whitespace, the limits of each type, overflow, and code
 * units outside ASCII (fullwidth and Arabic-Indic digits, no-break and ideographic spaces) that
 * must end or refuse a number. The output tests check the written text, that written integers read
 * back unchanged, that narrow strings are taken as UTF-8, and that the exceptions mask is
 * honoured.
 */
#include "kiln/UTF16StringStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <limits>
#include <string>

#include "kiln/UTFConversion.h"

namespace {

using kiln::iUTF16StringStream;
using kiln::oUTF16StringStream;
using kiln::UTF16String;

// One input row. name becomes the gtest name through the lambda of each suite, and value is
// compared only when fails is false, so failing rows carry 0.
template <class T>
struct ReadCase {
  const char* name;
  UTF16String text;
  bool fails;
  T value;  // when it does not fail
};

template <class T>
void ExpectRead(const ReadCase<T>& c) {
  // The trace shows the input as UTF-8, so a failure names the text that caused it.
  SCOPED_TRACE(kiln::utility::UTF16to8(c.text));
  iUTF16StringStream in(c.text);
  // Value-initialized so the result does not depend on stack contents; after a failed read the
  // value is not checked at all.
  T value{};
  in >> value;
  // fail() is true when either failbit or badbit is set, so a read that breaks the stream also
  // counts as failing.
  EXPECT_EQ(in.fail(), c.fails);
  if (!c.fails) {
    EXPECT_EQ(value, c.value);
  }
}

// --- 32-bit integers --------------------------------------------------------

class ReadInt : public testing::TestWithParam<ReadCase<std::int32_t>> {};

TEST_P(ReadInt, AsA16BitWideStreamWould) { ExpectRead(GetParam()); }

// A code unit outside ASCII whose low byte is a digit (U+0134, U+0661, U+FF12)
// must stop parsing, not pass for that digit.
INSTANTIATE_TEST_SUITE_P(UTF16StringStream, ReadInt,
                         testing::Values(ReadCase<std::int32_t>{"Plain", u"42", false, 42},
                                         ReadCase<std::int32_t>{"Negative", u"-17", false, -17},
                                         ReadCase<std::int32_t>{"PlusSign", u"+5", false, 5},
                                         ReadCase<std::int32_t>{"LeadingSpaces", u"   42", false, 42},
                                         ReadCase<std::int32_t>{"LeadingTabsAndNewlines", u"\t\r\n\v\f42", false, 42},
                                         ReadCase<std::int32_t>{"TrailingLetters", u"42abc", false, 42},
                                         ReadCase<std::int32_t>{"TrailingSpaceAndDigits", u"42 7", false, 42},
                                         ReadCase<std::int32_t>{"TrailingDecimals", u"3.9", false, 3},
                                         ReadCase<std::int32_t>{"Max", u"2147483647", false, 2147483647},
                                         ReadCase<std::int32_t>{"Min", u"-2147483648", false,
                                                                std::numeric_limits<std::int32_t>::min()},
                                         ReadCase<std::int32_t>{"Overflow", u"2147483648", true, 0},
                                         ReadCase<std::int32_t>{"Underflow", u"-2147483649", true, 0},
                                         ReadCase<std::int32_t>{"Huge", u"99999999999999999999999", true, 0},
                                         ReadCase<std::int32_t>{"Empty", u"", true, 0},
                                         ReadCase<std::int32_t>{"OnlySpaces", u"   ", true, 0},
                                         ReadCase<std::int32_t>{"Letters", u"abc", true, 0},
                                         ReadCase<std::int32_t>{"SignOnly", u"-", true, 0},
                                         ReadCase<std::int32_t>{"ArabicIndicDigitAfter", u"42\u0661", false, 42},
                                         ReadCase<std::int32_t>{"LowByteDigitAfter", u"4\u0132", false, 4},
                                         ReadCase<std::int32_t>{"ArabicIndicDigitsOnly", u"\u0664\u0662", true, 0},
                                         ReadCase<std::int32_t>{"FullwidthDigits", u"\uFF14\uFF12", true, 0},
                                         ReadCase<std::int32_t>{"FullwidthMinus", u"\uFF0D5", true, 0},
                                         ReadCase<std::int32_t>{"NoBreakSpaceBefore", u"\u00A042", true, 0},
                                         ReadCase<std::int32_t>{"IdeographicSpaceBefore", u"\u300042", true, 0},
                                         ReadCase<std::int32_t>{"SurrogatePairAfter", u"7\U0001F600", false, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- 64-bit integers --------------------------------------------------------

class ReadInt64 : public testing::TestWithParam<ReadCase<std::int64_t>> {};

TEST_P(ReadInt64, AsA16BitWideStreamWould) { ExpectRead(GetParam()); }

// 64-bit rows cover both limits, one past each, and a tick count that needs more than 32 bits. In
// "NonAsciiAfter", U+00B3 after "12" must stop the read and leave 12.
INSTANTIATE_TEST_SUITE_P(UTF16StringStream, ReadInt64,
                         testing::Values(ReadCase<std::int64_t>{"Ticks", u" 254016000000", false, 254016000000LL},
                                         ReadCase<std::int64_t>{"Max", u"9223372036854775807", false,
                                                                std::numeric_limits<std::int64_t>::max()},
                                         ReadCase<std::int64_t>{"Min", u"-9223372036854775808", false,
                                                                std::numeric_limits<std::int64_t>::min()},
                                         ReadCase<std::int64_t>{"Overflow", u"9223372036854775808", true, 0},
                                         ReadCase<std::int64_t>{"Underflow", u"-9223372036854775809", true, 0},
                                         ReadCase<std::int64_t>{"NonAsciiAfter", u"12\u00B3", false, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Floating point -------------------------------------------------------

class ReadDouble : public testing::TestWithParam<ReadCase<double>> {};

TEST_P(ReadDouble, AsA16BitWideStreamWould) { ExpectRead(GetParam()); }

// "Exponent" must skip the leading space, take the exponent so -2.5e3 gives -2500, and stop at the
// x. "Overflow" fails because 1e400 is beyond the range of double, and a fullwidth digit at the
// start fails because it is not '1'.
INSTANTIATE_TEST_SUITE_P(UTF16StringStream, ReadDouble,
                         testing::Values(ReadCase<double>{"Plain", u"29.97", false, 29.97},
                                         ReadCase<double>{"Exponent", u" -2.5e3x", false, -2500.0},
                                         ReadCase<double>{"Integer", u"25", false, 25.0},
                                         ReadCase<double>{"NonAsciiAfter", u"1.5\u0662", false, 1.5},
                                         ReadCase<double>{"Overflow", u"1e400", true, 0.0},
                                         ReadCase<double>{"Letters", u"fps", true, 0.0},
                                         ReadCase<double>{"FullwidthDigit", u"\uFF11.5", true, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Booleans ---------------------------------------------------------------

struct BoolCase {
  const char* name;
  UTF16String text;
  // When true, the test sets std::boolalpha before reading, so words are read instead of 0 and 1.
  bool boolalpha;
  bool fails;
  bool value;
};

class ReadBool : public testing::TestWithParam<BoolCase> {};

TEST_P(ReadBool, ReadsWordsOnlyUnderBoolalpha) {
  const BoolCase& c = GetParam();
  iUTF16StringStream in(c.text);
  if (c.boolalpha) in >> std::boolalpha;
  // Starts as the opposite of the expected value, so a read that leaves it untouched cannot pass
  // by chance.
  bool value = !c.value;
  in >> value;
  EXPECT_EQ(in.fail(), c.fails);
  if (!c.fails) {
    EXPECT_EQ(value, c.value);
  }
}

// Without boolalpha only "0" and "1" are read, so "2" and the words fail. With it only the exact
// lowercase words are read, so "1", "TRUE", the prefix "tru" and a word with U+00FC in it fail.
INSTANTIATE_TEST_SUITE_P(UTF16StringStream, ReadBool,
                         testing::Values(BoolCase{"One", u"1", false, false, true},
                                         BoolCase{"Zero", u" 0", false, false, false},
                                         BoolCase{"Two", u"2", false, true, false},
                                         BoolCase{"TrueWithoutBoolalpha", u"true", false, true, false},
                                         BoolCase{"FalseWithoutBoolalpha", u"false", false, true, false},
                                         BoolCase{"True", u"true", true, false, true},
                                         BoolCase{"FalseAfterSpaces", u"  false", true, false, false},
                                         BoolCase{"OneUnderBoolalpha", u"1", true, true, false},
                                         BoolCase{"UpperCase", u"TRUE", true, true, false},
                                         BoolCase{"Prefix", u"tru", true, true, false},
                                         BoolCase{"NonAsciiInWord", u"tr\u00FCe", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each extraction skips the whitespace before its value, tab included, and the boolalpha
// manipulator in the chain applies only to the extraction after it.
TEST(UTF16StringStream, ReadsSeveralValuesInTurn) {
  iUTF16StringStream in(u" 1 -2\t3.5 true");
  int a = 0, b = 0;
  double c = 0;
  bool d = false;
  in >> a >> b >> c >> std::boolalpha >> d;
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(c, 3.5);
  EXPECT_TRUE(d);
  int more = 0;
  in >> more;
  EXPECT_TRUE(in.fail());
}

// --- Output ---------------------------------------------------------------

TEST(UTF16StringStream, WritesNumbersAndFlagsAsUTF16) {
  oUTF16StringStream out;
  // true is written before boolalpha and so shows as 1, while false comes after it and shows as
  // "false"; the int64 minimum must be written in full.
  out << 42 << ' ' << -7 << ' ' << std::numeric_limits<std::int64_t>::min() << ' ' << 29.97 << ' ' << true << ' '
      << std::boolalpha << false;
  EXPECT_EQ(out.str(), u"42 -7 -9223372036854775808 29.97 1 false");
  EXPECT_FALSE(out.bad());
}

TEST(UTF16StringStream, ReadsBackWhatItWrites) {
  // The values are 0, -1, a tick count past 32 bits and both int64 limits.
  for (const std::int64_t value :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{254016000000}, std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max()}) {
    oUTF16StringStream out;
    out << value;
    iUTF16StringStream in(out.str());
    std::int64_t back = 0;
    in >> back;
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(back, value);
  }
}

TEST(UTF16StringStream, WrittenUTF8TextBecomesUTF16) {
  oUTF16StringStream out;
  // A narrow string is taken as UTF-8: the bytes C3 A9 become the single code unit U+00E9.
  out << "caf\xC3\xA9 " << 1;
  EXPECT_EQ(out.str(), u"caf\u00E9 1");
}

TEST(UTF16StringStream, OutputExceptionsMaskIsHonoured) {
  // Inserting this null const char* is the failure both blocks provoke.
  const char* const nothing = nullptr;
  {
    // Without a mask a failed insertion only marks the stream.
    oUTF16StringStream out;
    EXPECT_NO_THROW(out << nothing);
    // The stream is left with badbit set and no exception is thrown.
    EXPECT_TRUE(out.bad());
  }
  {
    oUTF16StringStream out;
    // The mask is set before any output, so the null insertion below must throw
    // std::ios_base::failure.
    out.exceptions(std::ios_base::badbit | std::ios_base::failbit);
    out << 1;
    EXPECT_THROW(out << nothing, std::ios_base::failure);
    // What was written before the throw stays in the stream.
    EXPECT_EQ(out.str(), u"1");
  }
}

}  // namespace
