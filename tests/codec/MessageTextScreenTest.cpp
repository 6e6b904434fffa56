// The screen's own cost, and the figure it bounds: the characters the parser's
// name look-ups would read.
#include "Codec/MessageTextScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <xercesc/util/XMLString.hpp>

namespace {

using Text = std::u16string;

Text Wide(const std::string& s) { return Text(s.begin(), s.end()); }

// The namespace of a request with the given number of properties, each named
// prefix and a five-digit number, so that texts of more properties only have
// more of the same.
Text WithProperties(int count, const Text& prefix) {
  Text text = u"<browserMessage><customMetadata><minimumMetadata><namespace URI='u' prefix='p'>";
  for (int i = 0; i < count; ++i) {
    char number[12];
    std::snprintf(number, sizeof number, "%05d", i);
    const Text name = prefix + Wide(number);
    text += u"<" + name + u">v</" + name + u">";
  }
  return text + u"</namespace></minimumMetadata></customMetadata></browserMessage>";
}

std::size_t Steps(const Text& text) {
  AC::ScreenCost cost;
  EXPECT_EQ(AC::ScreenMessageText(text, cost), "");
  return cost.steps;
}

// Four times the properties, four times the steps: the look-up of a name does
// not grow with the names before it. Properties are the only names a request may
// have thousands of. A screen that walks chains of the parser's fixed-size name
// pool grows about 12 times here, one that pays log n per name about 4.7 times.
TEST(MessageTextScreen, StepsGrowLinearlyWithTheProperties) {
  for (const Text& prefix : {Text(u"p"), Text(u"property"), Text(40, u'q')}) {
    SCOPED_TRACE(std::string(prefix.begin(), prefix.end()));
    const double few = static_cast<double>(Steps(WithProperties(4000, prefix)));
    const double many = static_cast<double>(Steps(WithProperties(16000, prefix)));
    EXPECT_LE(many / few, 4.4);
  }
}

// The characters the parser's comparisons read, counted by hand. "pa" and "p\u0162"
// (code units 0x61 and 0x162, 257 apart) share a chain of the name pool; "pb" does
// not.
TEST(MessageTextScreen, WorkIsWhatTheParsersLookUpsRead) {
  ASSERT_EQ(xercesc::XMLString::hash(u"pa", 257), xercesc::XMLString::hash(u"p\u0162", 257));
  ASSERT_NE(xercesc::XMLString::hash(u"pa", 257), xercesc::XMLString::hash(u"pb", 257));
  ASSERT_NE(xercesc::XMLString::hash(u"pa", 257), xercesc::XMLString::hash(u"r", 257));
  struct Case {
    const char16_t* text;
    std::size_t work;
  };
  // A whole comparison of a name of n code units reads n + 2; each name passed
  // on the way costs a link.
  const Case cases[] = {
      // Adding "a" to the pool reads nothing; the scanner's element table then
      // holds it, and finding it there compares it whole.
      {u"<a/>", 0 + 3},
      // Found again in the pool (a link and a whole comparison) and in the element
      // table.
      {u"<a><a/></a>", 3 + (1 + 3) + 3},
      // Attributes are only in the pool. Added, "p\u0162" passes "pa" (a link) and
      // compares with it: one code unit alike, and 2.
      {u"<r pa='' p\u0162=''/>", 3 + 0 + (1 + 1 + 2)},
      {u"<r pa='' pb=''/>", 3 + 0 + 0},
      // Used again, "p\u0162" costs what its addition did, then a link and a whole
      // comparison.
      {u"<r pa='' p\u0162=''/><r p\u0162=''/>", 3 + 0 + 4 + (1 + 3) + 3 + (4 + 1 + 4)},
  };
  for (const Case& c : cases) {
    AC::ScreenCost cost;
    EXPECT_EQ(AC::ScreenMessageText(c.text, cost), "");
    EXPECT_EQ(cost.work, c.work) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

}  // namespace
