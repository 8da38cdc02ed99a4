// Icon families: the PNG entries read out of well-formed files, damaged ones refused
// without reading past their bytes, and the one-entry family the builder makes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/IconFamily.h"
#include "support/IconFamilyWriter.h"

namespace {

// Only the eight signature bytes are real PNG here and the rest is plain text, so the tests pass
// only if entries are handled without decoding an image.
const std::string kPng16 = std::string("\x89PNG\r\n\x1a\n", 8) + "sixteen";
const std::string kPng32 = std::string("\x89PNG\r\n\x1a\n", 8) + "thirty-two";

TEST(IconFamily, PngEntriesAreReadInOrderAndOlderFormatsSkipped) {
  const std::string family = iconfixture::Family({{"icp4", kPng16},
                                                  {"is32", "run-length pixels"},
                                                  {"s8mk", "a mask"},
                                                  {"ic11", kPng32},
                                                  {"TOC ", ""}});
  // The entries come back as string_views, which own no bytes, so the family stays in a named
  // variable while they are compared.
  std::vector<std::string_view> pngs;
  ASSERT_TRUE(icon_family::ReadPngEntries(family, &pngs));
  ASSERT_EQ(pngs.size(), 2u);
  EXPECT_EQ(pngs[0], kPng16);
  EXPECT_EQ(pngs[1], kPng32);

  // The vector still holds the two entries from above, so this also shows that a read replaces old
  // results and that a family without entries is valid.
  ASSERT_TRUE(icon_family::ReadPngEntries(iconfixture::Family({}), &pngs));
  EXPECT_TRUE(pngs.empty());
}

TEST(IconFamily, DamagedFamiliesAreRefused) {
  const std::string whole = iconfixture::Family({{"icp4", kPng16}});
  std::string longerThanSaid = whole;
  // Byte 7 is the low byte of the big-endian total length in bytes 4 to 7. The family has 8 + 8 +
  // 15 = 31 bytes, so it now claims 32.
  longerThanSaid[7] = static_cast<char>(whole.size() + 1);
  std::string entryOfZero = whole;
  // Offset 12 is the first entry's length, after the 8-byte family header and the 4-byte type.
  // That length counts the entry's own 8-byte header, so 0 is too small, and a reader stepping by
  // it would stay in place.
  entryOfZero.replace(12, 4, iconfixture::BigEndian(0));
  std::string entryPastTheEnd = whole;
  // This is the largest signed 32-bit value, so a bounds check that added it to the entry's offset
  // in that type would overflow.
  entryPastTheEnd.replace(12, 4, iconfixture::BigEndian(0x7FFFFFFF));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a family", "\x89PNG\r\n\x1a\n................"},
      {"cut short", whole.substr(0, whole.size() - 3)},
      {"length beyond the bytes", longerThanSaid},
      {"half an entry header", "icns" + iconfixture::BigEndian(12) + "icp4"},
      {"entry shorter than its header", entryOfZero},
      {"entry running past the end", entryPastTheEnd},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> pngs;
    EXPECT_FALSE(icon_family::ReadPngEntries(c.bytes, &pngs)) << c.what;
  }
}

TEST(IconFamily, APngBecomesTheEntryOfItsSize) {
  EXPECT_EQ(icon_family::PngEntryType(16), FourCC("icp4"));
  EXPECT_EQ(icon_family::PngEntryType(1024), FourCC("ic10"));
  // Zero is the answer for a side without an entry type, whether it is empty, between the known
  // sizes or above the largest.
  for (uint32_t side : {0u, 48u, 2048u}) EXPECT_EQ(icon_family::PngEntryType(side), 0u) << side;

  const std::string family = icon_family::MakeFamily(FourCC("icp5"), kPng32);
  // The builder must match the fixture's family byte for byte; reading it back then checks it
  // against the reader as well.
  EXPECT_EQ(family, iconfixture::Family({{"icp5", kPng32}}));
  std::vector<std::string_view> pngs;
  ASSERT_TRUE(icon_family::ReadPngEntries(family, &pngs));
  ASSERT_EQ(pngs.size(), 1u);
  EXPECT_EQ(pngs[0], kPng32);
}

}  // namespace
