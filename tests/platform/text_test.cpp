/*
 * Checks the conversions between Mac Roman, UTF-8 and UTF-16, and the string object built on them.
 * Valid text must survive the trip there and back, and text that cannot be converted must be
 * refused.
 */
#include <gtest/gtest.h>

#include "platform/text/SystemString.h"
#include "platform/text/TextEncoding.h"

namespace pt = platform::text;

TEST(MacRoman, EveryByteRoundTripsThroughUnicode) {
  for (int b = 0; b < 256; ++b) {
    unsigned char back = 0;
    char16_t u = pt::MacRomanToUnicode(static_cast<unsigned char>(b));
    ASSERT_TRUE(pt::UnicodeToMacRoman(u, &back)) << b;
    EXPECT_EQ(back, b);
  }
}

TEST(MacRoman, KnownCharacters) {
  struct Case {
    unsigned char byte;
    char16_t unit;
  } cases[] = {{'A', u'A'}, {0x80, u'\u00C4'}, {0x8E, u'\u00E9'}, {0xA5, u'\u2022'},
               {0xCA, u'\u00A0'}, {0xDB, u'\u20AC'}, {0xF0, u'\uF8FF'}, {0xFF, u'\u02C7'}};
  for (const auto& c : cases) EXPECT_EQ(pt::MacRomanToUnicode(c.byte), c.unit) << int(c.byte);
}

TEST(MacRoman, CharactersOutsideTheEncodingFail) {
  unsigned char b;
  EXPECT_FALSE(pt::UnicodeToMacRoman(u'\u3042', &b));  // hiragana
  EXPECT_FALSE(pt::UnicodeToMacRoman(u'\u00A4', &b));  // generic currency sign
  // Filled beforehand to show that a failed conversion empties the output, even though the "a"
  // could be encoded.
  std::string out = "x";
  EXPECT_FALSE(pt::EncodeMacRoman(u"a\u3042", &out));
  EXPECT_TRUE(out.empty());
}

TEST(Utf8, ConvertsBothWaysAndRejectsMalformedInput) {
  std::string mac;
  ASSERT_TRUE(pt::Utf8ToMacRoman("Caf\xC3\xA9 \xE2\x82\xAC", &mac));
  EXPECT_EQ(mac, "Caf\x8E \xDB");
  std::string utf8;
  ASSERT_TRUE(pt::MacRomanToUtf8(mac, &utf8));
  EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC");

  // In order: a cut-off sequence, an overlong form, an encoded surrogate, a byte UTF-8 never uses,
  // and a stray continuation byte.
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xFF", "a\x80"}) {
    std::u16string units;
    EXPECT_FALSE(pt::DecodeUtf8(bad, &units)) << bad;
  }
  std::u16string units;
  ASSERT_TRUE(pt::DecodeUtf8("\xF0\x9F\x98\x80", &units));  // outside the BMP
  EXPECT_EQ(units.size(), 2u);
  EXPECT_EQ(pt::EncodeUtf8(units), "\xF0\x9F\x98\x80");
}

TEST(SystemString, LengthCountsUtf16Units) {
  // Four UTF-8 bytes become a surrogate pair, and "x" makes the third unit.
  auto s = pt::MakeString("\xF0\x9F\x98\x80x", pt::kUtf8);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Length(), 3u);
  EXPECT_EQ(pt::MakeString("\xFF", pt::kUtf8), nullptr);
}
