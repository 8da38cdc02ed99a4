/*
 * Checks an ordering of UTF-16 strings in which digit runs count by value, so "9" comes before
 * "10" and "02015" equals "2015".
 */
#include <gtest/gtest.h>

#include "platform/text/StringCompare.h"

TEST(CompareNumerically, DigitRunsCompareByValue) {
  struct Case {
    std::u16string a, b;
    int sign;
  } cases[] = {
      {u"2015", u"2015", 0}, {u"02015", u"2015", 0}, {u"9", u"10", -1},
      {u"a10", u"a9", 1},    {u"x", u"2015", 1},     {u"", u"", 0},
      {u"20", u"2015", -1},  {u"1a", u"1b", -1},     {u"Continue", u"2015", 1},
  };
  for (const auto& c : cases) {
    int r = platform::text::CompareNumerically(c.a, c.b);
    // Only the sign matters, and swapping the arguments must flip it.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    int back = platform::text::CompareNumerically(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
}
