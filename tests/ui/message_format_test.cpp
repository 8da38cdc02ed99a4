/*
 * Checks printf-like formatting against typed arguments. A format whose conversions suit its
 * arguments is expanded; one that does not is shown verbatim, and MessageFormatFits must agree
 * with FormatMessage on which case applies. The size passed in counts the terminator, so a text
 * holds at most size - 1 units, for plain and Unicode formats alike.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/MessageFormat.h"

namespace {

struct Case {
  const char* name;
  const char* format;
  std::vector<MessageArgument> args;
  std::string expected;
};

// The default size is larger than any text in the tables, so those cases test expansion without
// cutting.
std::string Format(const Case& c, size_t size = 1024) {
  return FormatMessage(c.format, c.args, size);
}

TEST(MessageFormat, ExpandsConversionsThatFitTheirArguments) {
  // Arguments are taken left to right, and a star takes one of its own: {6, 1, 2.25} is width,
  // precision, value, giving 2.2 padded to six characters. Integers keep C's widths: 65537 is
  // 65536 + 1, so %hd leaves 1, and -1 under %x gives eight f digits, not sixteen.
  const std::vector<Case> cases = {
      {"float", "Needs Mac OS X %g or later.", {10.2}, "Needs Mac OS X 10.2 or later."},
      {"precision", "version %.1f", {10.2}, "version 10.2"},
      {"exponent", "%e", {1.5}, "1.500000e+00"},
      {"long double spelling", "%Lg / %lf", {2.5, 0.5}, "2.5 / 0.500000"},
      {"string", "[%s]", {"abc"}, "[abc]"},
      {"null string is empty", "[%s]", {static_cast<const char*>(nullptr)}, "[]"},
      {"string precision and width", "[%-5.2s]", {"abcdef"}, "[ab   ]"},
      {"int", "%d files", {3}, "3 files"},
      {"int from unsigned", "%d", {7u}, "7"},
      {"negative as unsigned keeps int width", "%x", {-1}, "ffffffff"},
      {"long long", "%lld", {-9000000000LL}, "-9000000000"},
      {"short truncates as C does", "%hd", {65537}, "1"},
      {"char", "<%c>", {65}, "<A>"},
      {"star width and precision", "[%*.*f]", {6, 1, 2.25}, "[   2.2]"},
      {"negative star width left-justifies", "[%*d]", {-3, 7}, "[7  ]"},
      {"flags", "%+05d|% d|%#x", {42, 7, 255}, "+0042| 7|0xff"},
      {"percent signs", "100%% sure, %d%%", {5}, "100% sure, 5%"},
      {"no conversions", "plain", {}, "plain"},
      {"extra arguments are ignored", "%d", {1, 2.0, "x"}, "1"},
      {"several in order", "%s is %d (%.2f)", {"x", 3, 0.5}, "x is 3 (0.50)"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(MessageFormatFits(c.format, c.args)) << c.name;
    EXPECT_EQ(Format(c), c.expected) << c.name;
  }
}

TEST(MessageFormat, ShowsTextsThatDoNotFitAsTheyStand) {
  // An int is not turned into a double or the reverse, even where the value would survive. Too few
  // arguments, %n, %p, wide and positional forms and excessive widths refuse the whole format, not
  // just the one conversion.
  const std::vector<Case> cases = {
      {"string where a number is passed", "Mac OS X %s required", {10.2}, ""},
      {"int where a double is passed", "%d", {10.2}, ""},
      {"double where an int is passed", "%f", {3}, ""},
      {"int where a string is passed", "%d", {"x"}, ""},
      {"more conversions than arguments", "%g and %s", {10.2}, ""},
      {"conversion without any argument", "%s%s%s%s", {}, ""},
      {"writing conversion", "%n", {1}, ""},
      {"pointer", "%p", {1}, ""},
      {"wide string", "%ls", {"x"}, ""},
      {"wide char", "%lc", {65}, ""},
      {"positional", "%1$s", {"x"}, ""},
      {"unknown letter", "%y", {1}, ""},
      {"format ends in percent", "50%", {}, ""},
      {"huge width", "%99999999999d", {1}, ""},
      {"huge star width", "%*d", {1000000, 1}, ""},
      {"star width from a double", "%*d", {2.0, 1}, ""},
      {"long double on an int", "%Ld", {1}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(MessageFormatFits(c.format, c.args)) << c.name;
    // The result is the format itself, which is why the rows leave their expected text empty.
    EXPECT_EQ(Format(c), c.format) << c.name;
  }
}

TEST(MessageFormat, CutsToTheBuffer) {
  const std::string long_text(300, 'a');
  // Of 256 places one is for the terminator, so 255 of the 300 letters remain.
  EXPECT_EQ(FormatMessage(long_text.c_str(), {}, 256), std::string(255, 'a'));
  const std::vector<MessageArgument> args = {long_text.c_str()};
  EXPECT_EQ(FormatMessage("%s!", args, 256), std::string(255, 'a'));
  // The 301 characters fit into 400, so the closing exclamation mark survives here and is lost in
  // the cut above.
  EXPECT_EQ(FormatMessage("%s!", args, 400), long_text + "!");
  // A verbatim text is cut the same way.
  const std::string bad = long_text + "%s";
  EXPECT_EQ(FormatMessage(bad.c_str(), {}, 256), std::string(255, 'a'));
  // Size 1 has room for the terminator alone, and size 0 must not wrap round to a huge limit.
  EXPECT_EQ(FormatMessage("abc", {}, 1), "");
  EXPECT_EQ(FormatMessage("abc", {}, 0), "");
}

// Formats from the strings table are Unicode; the callers' text arguments are in the
// default text encoding, and widths count characters in both.
TEST(MessageFormat, UnicodeFormatsKeepTheirCharacters) {
  struct UnicodeCase {
    const char* name;
    std::u16string format;
    std::vector<MessageArgument> args;
    std::u16string expected;
    // Counted in UTF-16 units with the terminator, so 3 keeps two units.
    size_t size = 1024;
  };
  // In Mac Roman 0x8E is é and 0x8F is è, one byte each, and they count as one character for width
  // and precision. The emoji takes two units: with size 3 only "a" and half the pair would fit, so
  // the pair is dropped whole; size 4 keeps all three units. The NUL case gives its length
  // explicitly, or the literal would already end at the NUL.
  const std::vector<UnicodeCase> cases = {
      {"japanese with a float",
       u"\u30D0\u30FC\u30B8\u30E7\u30F3 %.1f \u4EE5\u964D",
       {10.2},
       u"\u30D0\u30FC\u30B8\u30E7\u30F3 10.2 \u4EE5\u964D"},
      {"mac roman argument", u"\u00AB%s\u00BB", {"Caf\x8E"}, u"\u00ABCaf\u00E9\u00BB"},
      {"width counts characters", u"[%-6s]", {"\x8E\x8E"}, u"[\u00E9\u00E9    ]"},
      {"precision counts characters", u"[%.2s]", {"\x8E\x8F\x90"}, u"[\u00E9\u00E8]"},
      {"char argument", u"<%c>", {0x8E}, u"<\u00E9>"},
      {"percent signs",
       u"100%% \u043D\u0430\u0434\u0451\u0436\u043D\u043E",
       {},
       u"100% \u043D\u0430\u0434\u0451\u0436\u043D\u043E"},
      {"refused format stands", u"\u65E5 %s %n", {1.0}, u"\u65E5 %s %n"},
      {"cut in characters", u"\u65E5\u672C\u8A9E", {}, u"\u65E5\u672C", 3},
      {"never half a pair", u"a\U0001F600b", {}, u"a", 3},
      {"pair kept whole", u"a\U0001F600b", {}, u"a\U0001F600", 4},
      {"ends at a NUL", std::u16string(u"ab\0cd", 5), {}, u"ab"},
  };
  for (const UnicodeCase& c : cases) {
    EXPECT_EQ(FormatMessageUnicode(c.format, c.args, c.size), c.expected) << c.name;
  }
}

TEST(MessageFormat, EmptyAndNullFormats) {
  EXPECT_EQ(FormatMessage(nullptr, {}, 256), "");
  // A null format does not fit, yet formatting it yields an empty text rather than a failure.
  EXPECT_FALSE(MessageFormatFits(nullptr, {}));
  EXPECT_EQ(FormatMessage("", {}, 256), "");
  const std::vector<MessageArgument> args = {""};
  EXPECT_EQ(FormatMessage("%s", args, 256), "");
}

}  // namespace
