// Laying text out in terminal columns: widths, line breaks, cuts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term/LocaleText.h"
#include "ui/TerminalText.h"

namespace {

using platform::term::DisplayWidth;
using platform::term::FitToWidth;

class TerminalText : public ::testing::Test {
 protected:
  // LC_ALL outranks the other locale variables and is set first, so that the locale taken up on
  // the next line is a UTF-8 one whatever the machine running the tests has set.
  void SetUp() override {
    setenv("LC_ALL", "C.UTF-8", 1);
    platform::term::UseUserLocale();
  }
};

TEST_F(TerminalText, WideCharactersTakeTwoColumnsAndMarksNone) {
  EXPECT_EQ(DisplayWidth(u"abc"), 3);
  EXPECT_EQ(DisplayWidth(u"日本語"), 6);
  // The letter and its combining accent are two code units in one column; the next text is a
  // surrogate pair, two units for one character of two columns. Width therefore can't be read off
  // the string's length.
  EXPECT_EQ(DisplayWidth(u"e\u0301"), 1);
  EXPECT_EQ(DisplayWidth(u"\U0001F600"), 2);
}

TEST_F(TerminalText, ParagraphsBreakAtSpaces) {
  struct Case {
    std::u16string text;
    int columns;
    std::vector<std::u16string> lines;
  };
  // "one two" fills 7 columns exactly; at 8 the space after it would fit too, but spaces at a
  // break are dropped. Zero columns means no wrapping, and an empty paragraph still gives one
  // empty line. Three wide characters would need 6 columns, so a width of 5 holds two. The tab
  // runs to the next multiple of 8: after "a" that is 7 spaces.
  const Case cases[] = {
      {u"one two three", 7, {u"one two", u"three"}},
      {u"one two three", 8, {u"one two", u"three"}},
      {u"one two three", 0, {u"one two three"}},
      {u"", 10, {u""}},
      // A word longer than a line is cut inside it.
      {u"abcdefghij xy", 4, {u"abcd", u"efgh", u"ij", u"xy"}},
      // Wide characters never straddle the edge.
      {u"日本語のテキスト", 5, {u"日本", u"語の", u"テキ", u"スト"}},
      {u"a\tb", 20, {u"a       b"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::u16string> lines = WrapParagraph(c.text, c.columns);
    EXPECT_EQ(lines, c.lines) << c.columns;
    // With 0 columns the line keeps its full 13, so the bound only holds for real widths.
    if (c.columns > 0) {
      for (const std::u16string& line : lines) EXPECT_LE(DisplayWidth(line), c.columns);
    }
  }
}

TEST_F(TerminalText, LinesSplitAtLineFeedsAndCarriageReturns) {
  // A line end closes a line and opens none, so the last "\n" adds no empty line.
  EXPECT_EQ(SplitLines(u"a\r\nb\n"), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(SplitLines(u"a\n\nb"), (std::vector<std::u16string>{u"a", u"", u"b"}));
  EXPECT_EQ(SplitLines(u""), (std::vector<std::u16string>{u""}));
  // A classic Mac text ends its lines with carriage returns alone.
  EXPECT_EQ(SplitLines(u"a\rb\r\rc\r"), (std::vector<std::u16string>{u"a", u"b", u"", u"c"}));
  EXPECT_EQ(SplitLines(u"a\r\n\r\nb"), (std::vector<std::u16string>{u"a", u"", u"b"}));
  // Only "\r\n" counts as one line end. In the reverse order the line feed ends "a" and the
  // carriage return ends an empty line.
  EXPECT_EQ(SplitLines(u"a\n\r"), (std::vector<std::u16string>{u"a", u""}));
}

// Laid out as they are shown, so that the lines still fit.
TEST_F(TerminalText, ControlCharactersAreLaidOutVisibly) {
  EXPECT_EQ(WrapParagraph(u"a\x1b[2Jb\x07", 20), (std::vector<std::u16string>{u"a^[[2Jb^G"}));
  // Each escape character is shown as two columns, "^[". Two of them fill the 4 columns, and a
  // break never falls inside such a pair.
  EXPECT_EQ(WrapParagraph(u"\x1b\x1b\x1b", 4), (std::vector<std::u16string>{u"^[^[", u"^["}));
  // Tab stops count the shown form: "^[" takes 2 columns, which leaves 6 spaces up to column 8.
  EXPECT_EQ(WrapParagraph(u"\x1b\tx", 20), (std::vector<std::u16string>{u"^[      x"}));
  // The direction mark is spelled out in 8 columns, leaving one of the 9 for "a".
  EXPECT_EQ(FitToWidth(u"\u202Eabc", 9), u"<U+202E>a");
}

TEST_F(TerminalText, CutsKeepWholeCharacters) {
  // The third character would need columns 5 and 6, so the result is 4 columns wide and the fifth
  // is not padded.
  EXPECT_EQ(FitToWidth(u"日本語", 5), u"日本");
  EXPECT_EQ(FitToWidth(u"abc", 10), u"abc");
  EXPECT_EQ(FitToWidth(u"abc", 0), u"");
}

}  // namespace
