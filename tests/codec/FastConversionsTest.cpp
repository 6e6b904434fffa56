// The quick number and flag readers give exactly what the stream readers give.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "Codec/FastConversions.h"
#include "Message/TextConversions.h"
#include "kiln/UTFConversion.h"

namespace {

using kiln::UTF16String;

// Copies the double's bytes into an integer so EXPECT_EQ compares bit patterns: -0.0 differs from
// 0.0, and two NaN results with the same pattern compare equal, which == on doubles would call
// unequal.
std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Compares all four readers on one text; the doubles to the bit.
void ExpectSameAsStream(const UTF16String& text) {
  // UTF-8 copy of the text, streamed after each expectation so a failure names the input that
  // caused it.
  const std::string shown = kiln::utility::UTF16to8(text);
  EXPECT_EQ(AC::FastParseBool(text), AC::ParseBool(text)) << shown;
  EXPECT_EQ(AC::FastParseInt(text), AC::ParseInt(text)) << shown;
  EXPECT_EQ(AC::FastParseInt64(text), AC::ParseInt64(text)) << shown;
  EXPECT_EQ(Bits(AC::FastParseDouble(text)), Bits(AC::ParseDouble(text))) << shown;
}

TEST(FastConversions, AgreeWithTheStreamReadersOnEdgeCases) {
  const UTF16String texts[] = {
      u"",
      u"0",
      u"-0",
      u"+0",
      u"42",
      u"  42",
      u"42abc",
      u"abc",
      u"-",
      u"--1",
      u"-7",
      u"007",
      u"2147483647",
      u"2147483648",
      u"-2147483648",
      u"-2147483649",
      u"999999999999999999",
      u"-999999999999999999",
      u"1000000000000000000",
      u"9223372036854775807",
      u"9223372036854775808",
      u"-9223372036854775808",
      u"-9223372036854775809",
      u"254016000000",
      u"1.",
      u".5",
      u"1.5",
      u"-1.5",
      u"29.97",
      u"30000",
      u"0.1",
      u"0.30000000000000004",
      u"12345678901234567890",
      u"1234567890.123456789",
      u"0.000000000000000001",
      u"1e308",
      u"1e309",
      u"-1e309",
      u"1e-400",
      u"4.9e-324",
      u"2.4e-324",
      u"inf",
      u"nan",
      u"0x10",
      u"1,000",
      u"true",
      u"false",
      u"True",
      u"TRUE",
      u"truex",
      u"true ",
      u" true",
      u"fals",
      u"t",
      u"1",
      u"\u0661\u0662",
      u"4\u00b2",
      u"\uff14\uff12",
      u"12\u00a0",
      u"\t\n 5",
      u"5\u2009",
  };
  // Each text is checked on its own, so one failing case does not hide the others.
  for (const UTF16String& text : texts) ExpectSameAsStream(text);
}

// Random texts over the characters that matter to number reading, including
// lengths around the quick readers' limits (18 digits, 20 characters).
TEST(FastConversions, AgreeWithTheStreamReadersOnRandomText) {
  // The run of extra 9s weights the alphabet toward digits; the last two characters are a
  // non-ASCII digit and a Latin letter that a reader must not take as ASCII.
  static constexpr char16_t kAlphabet[] = u"0123456789999999-+.eE tfrualsx\u0660\u00e9";
  std::mt19937_64 random(20240611);
  // The literal ends in a NUL, so size minus 2 is the last real character and the NUL is never
  // picked.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kAlphabet) - 2);
  std::uniform_int_distribution<int> length(0, 24);
  std::bernoulli_distribution digitsOnly(0.5);
  for (int i = 0; i < 100000; ++i) {
    UTF16String text;
    const int size = length(random);
    const bool plain = digitsOnly(random);
    for (int j = 0; j < size; ++j) {
      // In digit-only texts the picked index is reduced modulo 10 to a digit, so plain texts hold
      // nothing but ASCII digits.
      text.push_back(plain ? char16_t(u'0' + pick(random) % 10) : kAlphabet[pick(random)]);
    }
    // Every third digit-only text gets a leading minus and every fifth with more than two digits a
    // point in the middle, e.g. size 7 puts the point at index 3.
    if (plain && size > 0 && i % 3 == 0) text[0] = u'-';
    if (plain && size > 2 && i % 5 == 0) text[static_cast<std::size_t>(size / 2)] = u'.';
    ExpectSameAsStream(text);
    // Stops at the first mismatch so one fault does not print up to 100000 failures.
    if (HasFailure()) break;
  }
}

}  // namespace
