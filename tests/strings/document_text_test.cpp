/*
 * Decodes a table of raw byte strings and compares three results for each: the encoding settled
 * on, the UTF-16 text and the damage flag. The rows go from unmarked bytes, through UTF-8 and
 * UTF-16 with a byte order mark, to broken or cut input. One loop serves the whole table, so a new
 * case is just a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "strings/DocumentText.h"

namespace {

TEST(DocumentText, BytesAreReadAsWhatTheyAre) {
  using E = DocumentEncoding;
  struct Case {
    const char* what;
    // Rows with a NUL inside pass an explicit length, since a bare literal would end at the first
    // NUL.
    std::string bytes;
    E encoding;
    std::u16string text;
    // A flagged row still expects text: "ab\0cd" decodes to "ab" with the flag set.
    bool damaged;
  } cases[] = {
      {"ASCII", "plain", E::kMacRoman, u"plain", false},
      {"empty", "", E::kMacRoman, u"", false},
      {"Mac OS Roman", "Caf\x8E \xDB", E::kMacRoman, u"Caf\u00E9 \u20AC", false},
      {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC", E::kUtf8, u"Caf\u00E9 \u20AC", false},
      {"UTF-8 beyond the first plane", "\xF0\x9F\x93\xA6", E::kUtf8, u"\U0001F4E6", false},
      {"UTF-8 mark, ASCII", "\xEF\xBB\xBFplain", E::kUtf8, u"plain", false},
      {"UTF-8 mark, broken sequence", "\xEF\xBB\xBF\xC3(\xE2\x82", E::kUtf8, u"\uFFFD(\uFFFD\uFFFD",
       true},
      {"UTF-16 LE",
       std::string("\xFF\xFE\x3D\xD8\xE6\xDC"
                   "a\0",
                   8),
       E::kUtf16LittleEndian, u"\U0001F4E6a", false},
      {"UTF-16 BE", std::string("\xFE\xFF\0a\x30\xC0", 6), E::kUtf16BigEndian, u"a\u30C0", false},
      {"UTF-16 odd length", std::string("\xFE\xFF\0a\0", 5), E::kUtf16BigEndian, u"a\uFFFD", true},
      {"UTF-16 lone surrogate", std::string("\xFE\xFF\xD8\x3D\0a", 6), E::kUtf16BigEndian,
       u"\uFFFDa", true},
      // UTF-8 with one bad byte and no mark: shown as Mac OS Roman, but worth a word.
      {"broken UTF-8", "Caf\xC3\xA9 \xFF", E::kMacRoman, u"Caf\u221A\u00A9 \u02C7", true},
      {"NUL ends the text", std::string("ab\0cd", 5), E::kMacRoman, u"ab", true},
      {"UTF-16 without a mark", std::string("a\0b\0", 4), E::kMacRoman, u"a", true},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, as the checks below are shared.
    SCOPED_TRACE(c.what);
    DocumentText decoded = DecodeDocumentText(c.bytes);
    EXPECT_EQ(decoded.encoding, c.encoding);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.damaged, c.damaged);
  }
}

}  // namespace
