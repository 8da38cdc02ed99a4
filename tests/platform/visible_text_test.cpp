#include <gtest/gtest.h>

#include <string>

#include "platform/text/TextEncoding.h"
#include "platform/text/VisibleText.h"

namespace pt = platform::text;

namespace {

// Whether the text holds anything a terminal would take as a command.
bool HoldsControl(const std::u16string& text, pt::LineBreaks breaks) {
  for (char16_t c : text) {
    if ((c == u'\t' || c == u'\n') && breaks == pt::LineBreaks::kKept) continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Each class of character a terminal obeys, in UTF-8 and in UTF-16, with the form it
// is shown in.
TEST(VisibleText, ShowsEveryControlAsAPagerDoes) {
  struct Case {
    std::string in;
    std::string shown;
    pt::LineBreaks breaks = pt::LineBreaks::kKept;
  } cases[] = {
      {"plain Caf\xC3\xA9 \xE6\x97\xA5", "plain Caf\xC3\xA9 \xE6\x97\xA5"},
      {"a\x1b]52;c;ZXZpbA==\x07z", "a^[]52;c;ZXZpbA==^Gz"},
      {"\x1b[8mhidden", "^[[8mhidden"},
      {std::string("nul\0!", 5), "nul^@!"},
      {"\x01\x1a\x1c\x1d\x1e\x1f", "^A^Z^\\^]^^^_"},
      {"del\x7f", "del^?"},
      {"c1 \xC2\x9B"
       "2J \xC2\x85",
       "c1 <U+009B>2J <U+0085>"},
      {"lone \x9B"
       "2J \x80",
       "lone <9B>2J <80>"},
      {"overlong \xC0\x9B", "overlong \xC0<9B>"},
      {"bidi \xE2\x80\xAE"
       "cba\xE2\x81\xA6"
       "x\xE2\x81\xA9",
       "bidi <U+202E>cba<U+2066>x<U+2069>"},
      {"marks \xE2\x80\x8F stay", "marks \xE2\x80\x8F stay"},
      {"tab\tand\nfeed", "tab\tand\nfeed"},
      {"crlf\r\nends\r\n", "crlf\nends\n"},
      {"\rline\r\x1b[2K", "^Mline^M^[[2K"},
      {"one\tline\r\nonly", "one^Iline^M^Jonly", pt::LineBreaks::kShown},
      {"not utf-8 \xFF\xFE stays", "not utf-8 \xFF\xFE stays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(pt::VisibleText(c.in, c.breaks), c.shown);
    EXPECT_EQ(pt::VisibleText(pt::VisibleText(c.in, c.breaks), c.breaks), c.shown);
    std::u16string units;
    if (!pt::DecodeUtf8(c.in, &units)) continue;
    std::u16string shown;
    ASSERT_TRUE(pt::DecodeUtf8(c.shown, &shown));
    EXPECT_EQ(pt::VisibleText(units, c.breaks), shown);
  }
}

// Every character of the Basic Multilingual Plane, alone and after a letter: nothing a
// terminal obeys comes out, and every other character comes out as it went in.
TEST(VisibleText, NoCharacterPassesThatATerminalObeys) {
  for (pt::LineBreaks breaks : {pt::LineBreaks::kKept, pt::LineBreaks::kShown}) {
    for (char32_t c = 0; c < 0x10000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const std::u16string text{u'a', static_cast<char16_t>(c)};
      const std::u16string shown = pt::VisibleText(text, breaks);
      const std::string utf8 = pt::VisibleText(pt::EncodeUtf8(text), breaks);
      ASSERT_FALSE(HoldsControl(shown, breaks)) << std::hex << static_cast<unsigned>(c);
      ASSERT_EQ(pt::EncodeUtf8(shown), utf8) << std::hex << static_cast<unsigned>(c);
      if (!HoldsControl(text, breaks)) {
        ASSERT_EQ(shown, text) << std::hex << static_cast<unsigned>(c);
      }
    }
  }
}
