// The searches over UTF-16 text go several code units at a time: a match in any
// lane of a block, in the tail after the last whole block, or found only in the
// other of two characters must be found at its first place, and a code unit that
// shares one byte with the one sought must not be taken for it.
#include "kiln/TextScan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using View = std::u16string_view;

// What the fast searches must give, one code unit at a time.
std::size_t SlowFindEither(View text, std::size_t from, char16_t a, char16_t b) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == a || text[i] == b) return i;
  }
  return View::npos;
}

// Texts of every length up to a few blocks, with one match at every place, and the
// search started at every place before it.
TEST(TextScan, FindsTheFirstMatchAtEveryPlaceAndLength) {
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      // Filler that shares a byte with '<' (U+3C3C, U+013C) or differs from it in one bit.
      std::u16string text(length, u'\u3C3C');
      for (std::size_t i = 0; i < length; i += 3) text[i] = i % 2 ? u'\u013C' : u'=';
      if (at < length) text[at] = u'<';
      for (std::size_t from = 0; from <= length; ++from) {
        const std::size_t expected = SlowFindEither(text, from, u'<', u'<');
        ASSERT_EQ(kiln::Find(text, from, u'<'), expected)
            << "length " << length << ", match " << at << ", from " << from;
      }
    }
  }
}

TEST(TextScan, FindEitherTakesWhicheverComesFirst) {
  struct Case {
    View text;
    std::size_t from;
    std::size_t expected;
  };
  const Case cases[] = {
      {u"abcdefghijklmnop&qrst\r", 0, 16},        // the first of the two in a later block
      {u"abcdefghijklmnop\rqrst&", 0, 16},        // the other one first
      {u"\r&", 1, 1},                             // a start inside the text skips what is before it
      {u"abcdefghij", 0, View::npos},             // neither
      {u"", 0, View::npos},                       // nothing to search
      {u"abc&", 4, View::npos},                   // a start at the end finds nothing
      {u"0123456789abcdef0123\r", 3, 20},         // in the tail after two blocks
      {std::u16string_view(u"\0x\0&", 4), 1, 3},  // NUL is a code unit like any other
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kiln::FindEither(c.text, c.from, u'&', u'\r'), c.expected) << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_EQ(kiln::Find(std::u16string_view(u"ab\0cd", 5), 0, u'\0'), 2u);
}

TEST(TextScan, FindsANeedleAfterFalseStarts) {
  EXPECT_EQ(kiln::Find(u"]]]]>x]]>", 0, View(u"]]>")), 2u);
  EXPECT_EQ(kiln::Find(u"-->", 1, View(u"-->")), View::npos);
  EXPECT_EQ(kiln::Find(u"abc", 1, View()), 1u);
}

}  // namespace
