/*
 * Checks the Guid value type: reading its text form, writing it back, comparing, and making new
 * unique GUIDs. Well-formed texts in either case, with or without one pair of braces, must read
 * the same through the UTF-16 and the 8-bit constructors and write back as upper case without
 * braces. Malformed texts give the null GUID, whose text is empty. The CreateUnique tests check
 * that the results are distinct, also across threads, and carry the version 4 bits. They also
 * check that SeedUniqueSequence makes the sequence repeatable, with std::nullopt going back to
 * random; the fixture resets the seed after each test.
 */
#include "kiln/Guid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using kiln::utility::Guid;

// The canonical text that every well-formed case must write back as.
constexpr char16_t kUpper[] = u"0123ABCD-4567-89EF-AB01-23456789ABCD";

// Keeps only the low byte of each code unit, so it is faithful for ASCII alone; U+0141 would come
// out as 'A'.
std::string Narrow(std::u16string_view text) {
  std::string narrow;
  for (char16_t c : text) narrow.push_back(static_cast<char>(c));
  return narrow;
}

// Guards the narrow check below, since narrowing non-ASCII text could turn a bad character into a
// valid digit or hyphen.
bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// --- Reading well-formed texts --------------------------------------------

struct ReadCase {
  const char* name;
  std::u16string text;
};

class GuidReadsWellFormedText : public testing::TestWithParam<ReadCase> {};

TEST_P(GuidReadsWellFormedText, AndWritesItBackInUpperCaseWithoutBraces) {
  const std::u16string& text = GetParam().text;
  const Guid fromWide(text);
  const Guid fromNarrow(Narrow(text));
  EXPECT_FALSE(fromWide.IsNull());
  // Writing back always gives upper case and drops the braces, whatever the input used.
  EXPECT_EQ(fromWide.AsString(), kUpper);
  EXPECT_EQ(fromWide.AsStdString(), Narrow(kUpper));
  // Both constructors must read the same value, not merely both succeed.
  EXPECT_EQ(fromNarrow, fromWide);
}

INSTANTIATE_TEST_SUITE_P(Guid, GuidReadsWellFormedText,
                         testing::Values(ReadCase{"Upper", u"0123ABCD-4567-89EF-AB01-23456789ABCD"},
                                         ReadCase{"Lower", u"0123abcd-4567-89ef-ab01-23456789abcd"},
                                         ReadCase{"Mixed", u"0123aBcD-4567-89eF-Ab01-23456789AbCd"},
                                         ReadCase{"UpperInBraces", u"{0123ABCD-4567-89EF-AB01-23456789ABCD}"},
                                         ReadCase{"LowerInBraces", u"{0123abcd-4567-89ef-ab01-23456789abcd}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Guid, TextListsTheBytesInOrder) {
  const Guid guid(
      Guid::Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xEF, 0xF0});
  // Bytes 0 to 15 appear in array order, two digits each, with no group byte-swapped.
  EXPECT_EQ(guid.AsString(), u"01020304-0506-0708-090A-0B0C0D0EEFF0");
  // Reading the written text back gives the same 16 bytes.
  EXPECT_EQ(Guid(guid.AsString()).GetBytes(), guid.GetBytes());
}

TEST(Guid, NullGuidHasEmptyText) {
  const Guid null;
  EXPECT_TRUE(null.IsNull());
  // The null GUID has empty text, not a string of zeros.
  EXPECT_EQ(null.AsString(), u"");
  EXPECT_EQ(null.AsStdString(), "");
  // The all-zero text names the null GUID, which writes back as empty text.
  const Guid zero(u"00000000-0000-0000-0000-000000000000");
  EXPECT_TRUE(zero.IsNull());
  EXPECT_EQ(zero, null);
  EXPECT_EQ(zero.AsString(), u"");
}

TEST(Guid, CopiesCompareEqualAndDifferentGuidsDoNot) {
  const Guid a(kUpper);
  const Guid b(u"0123ABCD-4567-89EF-AB01-23456789ABCE");
  Guid copy;
  copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_FALSE(copy != a);
  EXPECT_NE(a, b);
  // operator< must separate two GUIDs that differ only in the last digit, since std::set relies on
  // it to tell them apart.
  EXPECT_TRUE(a < b || b < a);
}

// --- Malformed texts --------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::u16string text;
};

class GuidRejectsMalformedText : public testing::TestWithParam<MalformedCase> {};

TEST_P(GuidRejectsMalformedText, GivingTheNullGuid) {
  const std::u16string& text = GetParam().text;
  // A malformed text does not throw; it leaves the null GUID.
  EXPECT_TRUE(Guid(text).IsNull());
  EXPECT_EQ(Guid(text).AsString(), u"");
  // Only ASCII rows run through the narrow constructor, because Narrow would turn U+0141 into 'A'
  // and hand it a valid text.
  if (IsAscii(text)) {
    EXPECT_TRUE(Guid(Narrow(text)).IsNull());
  }
}

// A code unit whose low byte is a hex digit or a hyphen must not pass for one
// (U+0141 has the low byte of 'A', U+012D that of '-').
INSTANTIATE_TEST_SUITE_P(
    Guid, GuidRejectsMalformedText,
    testing::Values(MalformedCase{"Empty", u""}, MalformedCase{"OneShort", u"0123ABCD-4567-89EF-AB01-23456789ABC"},
                    MalformedCase{"OneLong", u"0123ABCD-4567-89EF-AB01-23456789ABCDE"},
                    MalformedCase{"NoHyphens", u"0123ABCD456789EFAB0123456789ABCD"},
                    MalformedCase{"HyphenShifted", u"0123ABC-D4567-89EF-AB01-23456789ABCD"},
                    MalformedCase{"HyphenAsDigit", u"0123ABCD-4567-89EF-AB01-23456789AB-D"},
                    MalformedCase{"DigitAsHyphen", u"0123ABCD-4567-89EF0AB01-23456789ABCD"},
                    MalformedCase{"UnderscoresForHyphens", u"0123ABCD_4567_89EF_AB01_23456789ABCD"},
                    MalformedCase{"LetterG", u"0123ABCG-4567-89EF-AB01-23456789ABCD"},
                    MalformedCase{"Space", u"0123ABC -4567-89EF-AB01-23456789ABCD"},
                    MalformedCase{"LeadingSpace", u" 0123ABCD-4567-89EF-AB01-23456789ABCD"},
                    MalformedCase{"TrailingNewline", u"0123ABCD-4567-89EF-AB01-23456789ABCD\n"},
                    MalformedCase{"OpeningBraceOnly", u"{0123ABCD-4567-89EF-AB01-23456789ABCD"},
                    MalformedCase{"ClosingBraceOnly", u"0123ABCD-4567-89EF-AB01-23456789ABCD}"},
                    MalformedCase{"Parentheses", u"(0123ABCD-4567-89EF-AB01-23456789ABCD)"},
                    MalformedCase{"BracesReversed", u"}0123ABCD-4567-89EF-AB01-23456789ABCD{"},
                    MalformedCase{"TwoPairsOfBraces", u"{{0123ABCD-4567-89EF-AB01-23456789ABCD}}"},
                    MalformedCase{"EmptyBraces", u"{}"},
                    MalformedCase{"EmbeddedNul", std::u16string(u"0123ABCD-4567-89EF-AB01-23456789ABC\0", 36)},
                    MalformedCase{"FullwidthDigit", u"\uFF10123ABCD-4567-89EF-AB01-23456789ABCD"},
                    MalformedCase{"ArabicIndicDigit", u"\u0661123ABCD-4567-89EF-AB01-23456789ABCD"},
                    MalformedCase{"LowByteIsHexLetter", u"0123\u0141BCD-4567-89EF-AB01-23456789ABCD"},
                    MalformedCase{"LowByteIsHyphen", u"0123ABCD\u012D4567-89EF-AB01-23456789ABCD"},
                    MalformedCase{"LoneSurrogate", u"0123ABCD-4567-89EF-AB01-23456789ABC\xD800"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Guid, RejectsEightBitTextWithBytesOutsideAscii) {
  // 0xC1 and 0xAD are 'A' and '-' with the top bit set; the UTF-8 form of a
  // non-ASCII digit also changes the length.
  for (const std::string& text : {std::string("0123\xC1"
                                              "BCD-4567-89EF-AB01-23456789ABCD"),
                                  std::string("0123ABCD\xAD"
                                              "4567-89EF-AB01-23456789ABCD"),
                                  std::string("\xEF\xBC\x90"
                                              "123ABCD-4567-89EF-AB01-23456789ABCD"),
                                  std::string("0123ABCD-4567-89EF-AB01-23456789AB\xC3\x89")}) {
    EXPECT_TRUE(Guid(text).IsNull()) << text;
  }
}

// --- Unique GUIDs -----------------------------------------------------------

class GuidUnique : public testing::Test {
 protected:
  // Clearing the seed after each test keeps a seeded sequence from carrying into later tests.
  void TearDown() override { Guid::SeedUniqueSequence(std::nullopt); }

  // Calls CreateUnique count times in order, so with a fixed seed the result is a fixed sequence.
  static std::vector<Guid> Take(std::size_t count) {
    std::vector<Guid> guids;
    for (std::size_t i = 0; i < count; ++i) guids.push_back(Guid::CreateUnique());
    return guids;
  }

  static void ExpectVersion4(const Guid& guid) {
    const Guid::Bytes& bytes = guid.GetBytes();
    // The top four bits of byte 6 hold version 4, and the top two bits of byte 8 must be 10.
    EXPECT_EQ(bytes[6] >> 4, 4) << testing::PrintToString(guid.AsStdString());
    EXPECT_EQ(bytes[8] & 0xC0, 0x80) << testing::PrintToString(guid.AsStdString());
    const std::string text = guid.AsStdString();
    // ASSERT stops the test before text[14] and text[19] are read past the end of a short string.
    ASSERT_EQ(text.size(), 36u);
    // Index 14 is 8 digits + hyphen + 4 digits + hyphen, the first digit of the third group, which
    // is the high nibble of byte 6.
    EXPECT_EQ(text[14], '4');
    // Index 19 is the first digit of the fourth group, the high nibble of byte 8. With top bits 10
    // that nibble is 8 to B.
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
  }
};

TEST_F(GuidUnique, GivesDistinctVersion4Guids) {
  const std::vector<Guid> guids = Take(2000);
  // std::set orders through operator<, so duplicates collapse and the size shows how many were
  // distinct.
  const std::set<Guid> distinct(guids.begin(), guids.end());
  EXPECT_EQ(distinct.size(), guids.size());
  for (const Guid& guid : guids) {
    EXPECT_FALSE(guid.IsNull());
    ExpectVersion4(guid);
    // Each generated GUID must also survive a round trip through its text.
    EXPECT_EQ(Guid(guid.AsString()), guid);
  }
}

TEST_F(GuidUnique, GivesDistinctGuidsAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  // Sized before the threads start, and each thread writes only its own slot, so no slot is shared
  // and no reallocation happens while they run.
  std::vector<std::vector<Guid>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&made, t] { made[t] = Take(kEach); });
  // All threads are joined before made is read, so every result is complete.
  for (std::thread& thread : threads) thread.join();
  std::set<Guid> distinct;
  for (const auto& guids : made) distinct.insert(guids.begin(), guids.end());
  // 4 threads of 500 give 2000 GUIDs, all of which must differ.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(GuidUnique, SeedMakesTheSequenceRepeatableAndNulloptReturnsToRandom) {
  Guid::SeedUniqueSequence(42);
  const std::vector<Guid> first = Take(5);
  Guid::SeedUniqueSequence(42);
  const std::vector<Guid> again = Take(5);
  // The same seed gives the same five GUIDs in the same order.
  EXPECT_EQ(again, first);
  EXPECT_EQ(std::set<Guid>(first.begin(), first.end()).size(), first.size());
  // Seeded GUIDs must still carry the version 4 bits.
  for (const Guid& guid : first) ExpectVersion4(guid);

  Guid::SeedUniqueSequence(43);
  const std::vector<Guid> otherSeed = Take(5);
  // A different seed must share no GUID with the first sequence.
  for (const Guid& guid : otherSeed) EXPECT_EQ(std::count(first.begin(), first.end(), guid), 0);

  // Back to random: two unseeded runs neither repeat the seeded sequence nor each other.
  Guid::SeedUniqueSequence(std::nullopt);
  const std::vector<Guid> randomA = Take(5);
  Guid::SeedUniqueSequence(std::nullopt);
  const std::vector<Guid> randomB = Take(5);
  // Both random runs follow a reset to std::nullopt, so neither may replay the seed-42 sequence.
  EXPECT_NE(randomA, first);
  EXPECT_NE(randomA, randomB);
  for (const Guid& guid : randomB) ExpectVersion4(guid);
}

}  // namespace
