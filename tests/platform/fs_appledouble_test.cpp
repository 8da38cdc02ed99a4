/*
 * Checks the AppleDouble code from both sides: a head it writes is compared byte for byte and
 * parsed back, and hand-built images are parsed for acceptance or refusal. Image lays out header
 * and entry table big-endian through Put32. Parsing takes two calls in order: AppleDoubleTableSize
 * tells how many leading bytes matter, and ParseAppleDouble gets that length together with the
 * full file size, so that entries can be checked against the file's end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fs/AppleDouble.h"

namespace pfs = platform::fs;

namespace {

// Stores v most significant byte first, growing the buffer when the four bytes do not fit. The
// conversion to uint8_t drops the upper bits, so 1234 becomes 00 00 04 D2.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  b[at] = v >> 24;
  b[at + 1] = v >> 16;
  b[at + 2] = v >> 8;
  b[at + 3] = v;
}

struct Entry {
  uint32_t id, offset, length;
};

// A sidecar image: header with the given entries, padded to size bytes.
std::vector<uint8_t> Image(uint32_t magic, uint32_t version, std::vector<Entry> entries,
                           size_t size) {
  // The fixed part takes 26 bytes and each entry 12, so one entry ends the table at 38, two at 50
  // and three at 62. The offsets in the tests build on these numbers.
  std::vector<uint8_t> b(26 + 12 * entries.size(), 0);
  Put32(b, 0, magic);
  Put32(b, 4, version);
  b[24] = static_cast<uint8_t>(entries.size() >> 8);
  b[25] = static_cast<uint8_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    Put32(b, 26 + 12 * i, entries[i].id);
    Put32(b, 30 + 12 * i, entries[i].offset);
    Put32(b, 34 + 12 * i, entries[i].length);
  }
  if (b.size() < size) b.resize(size, 0);
  return b;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> b, size_t size) {
  b.resize(size);
  return b;
}

bool Parse(const std::vector<uint8_t>& b, pfs::AppleDoubleLayout* layout) {
  size_t table = pfs::AppleDoubleTableSize(b.data(), b.size());
  // Zero means no usable header. A table longer than the buffer must be refused here, before
  // ParseAppleDouble is told that many bytes can be read.
  if (table == 0 || table > b.size()) return false;
  return pfs::ParseAppleDouble(b.data(), table, b.size(), layout);
}

}  // namespace

TEST(AppleDouble, WrittenHeadHasTheStandardLayout) {
  pfs::FinderInfo info{};
  std::memcpy(info.data(), "TEXTttxt", 8);
  uint8_t head[82];
  pfs::BuildAppleDoubleHead(info, 1234, head);
  // 26 header bytes and two 12-byte entries: Finder information (9) at 50 for 32 bytes, then the
  // resource fork (2) at 82 with length 0x04D2, which is 1234.
  const uint8_t expected[50] = {
      0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00, 'M',  'a', 'c', ' ', 'O', 'S', ' ',  'X', ' ',
      ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  0x00, 0x02, 0,   0,   0,   9,   0,   0,    0,   50,
      0,    0,    0,    32,   0,    0,    0,    2,    0,    0,   0,   82,  0,   0,   0x04, 0xD2};
  EXPECT_EQ(0, std::memcmp(head, expected, 50));
  EXPECT_EQ(0, std::memcmp(head + 50, info.data(), 32));

  std::vector<uint8_t> file(head, head + 82);
  // The fork's bytes must be there for the parse to pass: 82 + 1234 = 1316 is exactly where the
  // resource entry ends.
  file.resize(82 + 1234);
  pfs::AppleDoubleLayout layout;
  ASSERT_TRUE(Parse(file, &layout));
  EXPECT_TRUE(layout.canonical);
  EXPECT_EQ(layout.resourceLength, 1234u);
}

TEST(AppleDouble, AcceptsEveryWellFormedLayout) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    uint64_t finderOffset;
    uint64_t resourceOffset;
    uint64_t resourceLength;
    bool canonical;
  } cases[] = {
      {"resource entry first, version 1",
       Image(0x00051607, 0x00010000, {{2, 100, 5}, {9, 60, 32}}, 105), 60, 100, 5, false},
      {"long Finder entry (extended attributes)",
       Image(0x00051607, 0x00020000, {{9, 50, 3760}, {2, 3810, 3}}, 3813), 50, 3810, 3, false},
      {"unknown entries are skipped",
       Image(0x00051607, 0x00020000, {{3, 62, 4}, {9, 66, 32}, {2, 98, 0}}, 98), 66, 98, 0, false},
      {"Finder information only", Image(0x00051607, 0x00020000, {{9, 38, 32}}, 70), 38, 0, 0,
       false},
  };
  // All of these are valid yet not canonical. Without a resource entry, as in the last case, its
  // offset and length come back as 0.
  for (const auto& c : cases) {
    pfs::AppleDoubleLayout layout;
    ASSERT_TRUE(Parse(c.image, &layout)) << c.what;
    EXPECT_TRUE(layout.hasFinderInfo) << c.what;
    EXPECT_EQ(layout.finderInfoOffset, c.finderOffset) << c.what;
    EXPECT_EQ(layout.resourceOffset, c.resourceOffset) << c.what;
    EXPECT_EQ(layout.resourceLength, c.resourceLength) << c.what;
    EXPECT_EQ(layout.canonical, c.canonical) << c.what;
  }
}

TEST(AppleDouble, RejectsDamagedFiles) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  } cases[] = {
      {"AppleSingle magic", Image(0x00051600, 0x00020000, {{9, 50, 32}, {2, 82, 0}}, 82)},
      {"unknown version", Image(0x00051607, 0x00030000, {{9, 50, 32}, {2, 82, 0}}, 82)},
      {"resource fork past the end", Image(0x00051607, 0x00020000, {{9, 50, 32}, {2, 82, 10}}, 91)},
      {"offset wraps around",
       Image(0x00051607, 0x00020000, {{9, 50, 32}, {2, 0xFFFFFFF0, 0x20}}, 82)},
      {"short Finder entry", Image(0x00051607, 0x00020000, {{9, 50, 16}, {2, 66, 0}}, 66)},
      {"repeated entry", Image(0x00051607, 0x00020000, {{2, 50, 1}, {2, 51, 1}}, 52)},
      {"table longer than the file",
       Truncated(Image(0x00051607, 0x00020000, {{9, 50, 32}, {2, 82, 0}}, 82), 40)},
  };
  // Some of the numbers: 82 + 10 = 92 passes the end at 91, and 0xFFFFFFF0 + 0x20 would wrap to
  // 0x10 in 32 bits and look in range. The cut file has 40 bytes but a table of 50.
  for (const auto& c : cases) {
    pfs::AppleDoubleLayout layout;
    size_t table = pfs::AppleDoubleTableSize(c.image.data(), c.image.size());
    bool parsed = table != 0 && table <= c.image.size() &&
                  pfs::ParseAppleDouble(c.image.data(), table, c.image.size(), &layout);
    EXPECT_FALSE(parsed) << c.what;
  }
  // Too short to be a header at all.
  uint8_t tiny[10] = {0, 5, 0x16, 7};
  EXPECT_EQ(pfs::AppleDoubleTableSize(tiny, sizeof tiny), 0u);
}

TEST(AppleDouble, SidecarNames) {
  EXPECT_EQ(pfs::SidecarPathOf("/a/b/file.txt"), "/a/b/._file.txt");
  EXPECT_EQ(pfs::SidecarPathOf("/top"), "/._top");
  // The root and a path ending in .. give no name to build a sidecar from, which is told by an
  // empty string.
  EXPECT_EQ(pfs::SidecarPathOf("/"), "");
  EXPECT_EQ(pfs::SidecarPathOf("/a/.."), "");
  EXPECT_TRUE(pfs::IsSidecarName("._x"));
  EXPECT_FALSE(pfs::IsSidecarName("._"));
  EXPECT_FALSE(pfs::IsSidecarName(".x"));
}
