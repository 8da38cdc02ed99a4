// Decoding PNG files: every colour type and chunk the decoder transforms, the files it
// must refuse, and reading from the files layer.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "media/PngImage.h"
#include "support/PngWriter.h"
#include "support/TestEnv.h"

namespace {

using pngfixture::Spec;

// Copies by iterators, so zero bytes inside the file are kept.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Decodes from a heap block of exactly the file's size, so that a read past its end
// is seen by the address sanitizer.
bool DecodeExact(PngImage& image, const std::string& file) {
  // A std::string keeps a terminating zero after its last byte, so one byte read too far would go
  // unnoticed there. The vector's block ends with the file itself.
  std::vector<uint8_t> exact = Bytes(file);
  return image.Decode(exact.data(), exact.size());
}

std::vector<uint8_t> PixelsOf(const PngImage& image) {
  // Rows are taken as lying RowBytes() apart with no gap after the last one. Call this only after
  // a successful decode, because a failed one leaves Pixels() null.
  size_t n = image.RowBytes() * image.Height();
  return std::vector<uint8_t>(image.Pixels(), image.Pixels() + n);
}

// The same file read by Qt's own PNG reader, as packed RGB or RGBA bytes.
std::vector<uint8_t> DecodeWithQt(const std::string& file, int channels) {
  QImage qt = QImage::fromData(reinterpret_cast<const uchar*>(file.data()),
                               static_cast<int>(file.size()), "PNG");
  // A file that Qt refuses gives an empty vector, which cannot equal the pixels of a decoded
  // image, so the comparison fails instead of passing by accident.
  if (qt.isNull()) return {};
  qt = qt.convertToFormat(channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  std::vector<uint8_t> out;
  for (int y = 0; y < qt.height(); ++y) {
    const uchar* line = qt.constScanLine(y);
    // QImage pads each line to a multiple of four bytes, so only the used part is copied. A line
    // of 13 RGB pixels uses 39 of its 40 bytes.
    out.insert(out.end(), line, line + static_cast<size_t>(qt.width()) * channels);
  }
  return out;
}

png_color Rgb(uint8_t r, uint8_t g, uint8_t b) { return png_color{r, g, b}; }

// Each byte in the rows is one palette index. The second row is the first one reversed, so swapped
// or mirrored rows would change the result.
Spec PaletteImage(bool withAlpha) {
  Spec s;
  s.width = 4;
  s.height = 2;
  s.colorType = PNG_COLOR_TYPE_PALETTE;
  s.palette = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(10, 20, 30)};
  s.rows = {0, 1, 2, 3, 3, 2, 1, 0};
  if (withAlpha) s.paletteAlpha = {0, 128, 255};  // entry 3 has none: opaque
  return s;
}

struct DecodeCase {
  const char* name;
  Spec spec;
  UInt16 bitsPerPixel;
  std::vector<uint8_t> expected;
  // When set, the pixels must also equal Qt's byte for byte, without the difference of one that
  // the comparison with the expected bytes allows.
  bool compareWithQt;
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;

  cases.push_back({"PaletteWithoutTransparency",
                   PaletteImage(false),
                   24,
                   {255, 0,  0,  0, 255, 0,   0, 0,   255, 10,  20, 30,  //
                    10,  20, 30, 0, 0,   255, 0, 255, 0,   255, 0,  0},
                   true});
  cases.push_back({"PaletteWithTransparency",
                   PaletteImage(true),
                   32,
                   {255, 0,  0,  0,   0, 255, 0,   128, 0, 0,   255, 255, 10,  20, 30, 255,  //
                    10,  20, 30, 255, 0, 0,   255, 255, 0, 255, 0,   128, 255, 0,  0,  0},
                   true});
  {
    // 16-bit samples whose two bytes are equal, so that cutting and rounding agree.
    Spec s;
    s.width = 2;
    s.bitDepth = 16;
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // One row of two pixels, each with four samples of two bytes. Keeping one byte of each sample
    // turns these 16 bytes into the 8 expected ones.
    s.rows = {0x12, 0x12, 0x34, 0x34, 0x56, 0x56, 0xFF, 0xFF,
              0xAB, 0xAB, 0xCD, 0xCD, 0xEF, 0xEF, 0x80, 0x80};
    cases.push_back(
        {"Rgba16BitKeepsHighBytes", s, 32, {0x12, 0x34, 0x56, 0xFF, 0xAB, 0xCD, 0xEF, 0x80}, true});
  }
  {
    Spec s;
    s.width = 4;
    s.bitDepth = 2;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.rows = {0b00011011};  // levels 0, 1, 2, 3
    // The four levels are spread over the full range in steps of 255 / 3 = 85, so level 2 becomes
    // 170 in all three channels.
    cases.push_back({"Grey2BitBecomesEqualRgb",
                     s,
                     24,
                     {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255},
                     true});
  }
  {
    Spec s;
    s.width = 3;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.rows = {7, 100, 7};
    // The fields are index, red, green, blue and grey, so grey level 7 is the transparent one. The
    // two pixels with 7 get alpha 0 and the one with 100 gets 255.
    s.transparentColor = png_color_16{0, 0, 0, 0, 7};
    // Qt clears the colour of fully transparent pixels; the decoder keeps what is stored.
    cases.push_back({"GreyWithTransparentColourGetsAlpha",
                     s,
                     32,
                     {7, 7, 7, 0, 100, 100, 100, 255, 7, 7, 7, 0},
                     false});
  }
  {
    Spec s;
    s.width = 2;
    s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    s.rows = {50, 200, 250, 0};
    cases.push_back({"GreyAlphaBecomesRgba", s, 32, {50, 50, 50, 200, 250, 250, 250, 0}, true});
  }
  {
    Spec s;
    s.width = 3;
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // The alphas are only 255 and 0, so the expected bytes do not depend on how a partly
    // transparent pixel would be blended.
    s.rows = {200, 100, 50, 255, 200, 100, 50, 0, 1, 2, 3, 0};
    s.background = png_color_16{0, 10, 20, 30, 0};
    // Opaque pixels stay, transparent ones take the background colour, alpha goes.
    cases.push_back(
        {"RgbaWithBackgroundIsComposited", s, 24, {200, 100, 50, 10, 20, 30, 10, 20, 30}, false});
  }
  {
    Spec s;
    s.width = 3;
    s.colorType = PNG_COLOR_TYPE_RGB;
    s.rows = {0, 0, 0, 128, 128, 128, 255, 255, 255};
    s.gamma = 1.0;  // linear samples, shown on a 2.2 screen: mid-tones brighten
    // The middle value follows from 255 * (128 / 255)^(1 / 2.2), which is about 186. Black and
    // white are fixed points of that curve and stay as they are.
    cases.push_back(
        {"LinearGammaIsCorrectedForScreen", s, 24, {0, 0, 0, 186, 186, 186, 255, 255, 255}, false});
  }
  {
    Spec s;
    // Neither side is a multiple of 8, the size of the Adam7 pattern, so the interlace passes end
    // in incomplete blocks at the right and bottom edges.
    s.width = 13;
    s.height = 11;
    s.interlaced = true;
    s.rows = pngfixture::Rows(13, 11, 3, [](uint32_t x, uint32_t y) {
      return std::array<uint8_t, 3>{uint8_t(x * 19), uint8_t(y * 23), uint8_t(x * y)};
    });
    // Eight-bit RGB already has the form the decoder gives, so the rows written are also the rows
    // expected.
    DecodeCase c{"InterlacedRgbIsAssembled", s, 24, s.rows, true};
    cases.push_back(c);
  }
  return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PngDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(PngDecodeTest, GivesEightBitRgbOrRgba) {
  const DecodeCase& c = GetParam();
  std::string file = pngfixture::Write(c.spec);
  ASSERT_FALSE(file.empty());
  PngImage image;
  ASSERT_TRUE(DecodeExact(image, file));
  EXPECT_EQ(image.Width(), c.spec.width);
  EXPECT_EQ(image.Height(), c.spec.height);
  EXPECT_EQ(image.BitsPerPixel(), c.bitsPerPixel);
  EXPECT_EQ(image.Channels(), c.bitsPerPixel / 8);
  // The colour type stays that of the file, not of the converted pixels: a palette image still
  // reports palette although its pixels are now RGB or RGBA.
  EXPECT_EQ(image.ColorType(), c.spec.colorType);
  std::vector<uint8_t> pixels = PixelsOf(image);
  // This has to stop the test on a mismatch, because the loop below indexes both vectors by the
  // size of the first.
  ASSERT_EQ(pixels.size(), c.expected.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_NEAR(pixels[i], c.expected[i], 1) << "byte " << i;
  }
  if (c.compareWithQt) {
    EXPECT_EQ(pixels, DecodeWithQt(file, image.Channels()));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PngDecodeTest, testing::ValuesIn(DecodeCases()),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, which is why the case names are written without spaces.
                           return std::string(info.param.name);
                         });

TEST(PngImageTest, InterlacedFileDecodesLikeItsPlainTwin) {
  Spec plain;
  plain.width = 40;
  plain.height = 17;
  plain.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  // The casts wrap on purpose of range: at x = 39 and y = 16 the red value 289 is stored as 33.
  // Alpha runs from 255 down to 216.
  plain.rows = pngfixture::Rows(40, 17, 4, [](uint32_t x, uint32_t y) {
    return std::array<uint8_t, 4>{uint8_t(x * 7 + y), uint8_t(y * 13), uint8_t(x ^ y),
                                  uint8_t(255 - x)};
  });
  Spec interlaced = plain;
  interlaced.interlaced = true;
  PngImage a, b;
  ASSERT_TRUE(DecodeExact(a, pngfixture::Write(plain)));
  ASSERT_TRUE(DecodeExact(b, pngfixture::Write(interlaced)));
  EXPECT_EQ(b.InterlaceMethod(), PNG_INTERLACE_ADAM7);
  EXPECT_EQ(PixelsOf(a), PixelsOf(b));
  // Two images could agree and both be wrong, so one is also held against the source rows, which
  // need no conversion.
  EXPECT_EQ(PixelsOf(a), plain.rows);
}

Spec GreyOneBit(uint32_t width, uint32_t height, bool transparent) {
  Spec s;
  s.width = width;
  s.height = height;
  s.bitDepth = 1;
  s.colorType = PNG_COLOR_TYPE_GRAY;
  // One-bit rows are packed into whole bytes: a width of 1 takes 1 byte and a width of 16384 takes
  // 2048.
  s.rows.assign((width + 7) / 8 * height, 0);
  // No pixel has level 1, since all bits are zero, but naming a transparent colour is enough to
  // make the decoded image four bytes per pixel.
  if (transparent) s.transparentColor = png_color_16{0, 0, 0, 0, 1};
  return s;
}

// Both sides are tried at the limit and one past it. The last case keeps within the side limits,
// yet needs 16384 * 4097 * 4 = 268500992 bytes, which is 65536 more than 256 MB.
TEST(PngImageTest, SizeLimits) {
  struct Case {
    const char* name;
    Spec spec;
    bool loads;
  };
  const Case cases[] = {
      {"widest allowed", GreyOneBit(PngImage::kMaxSide, 1, false), true},
      {"tallest allowed", GreyOneBit(1, PngImage::kMaxSide, false), true},
      {"too wide", GreyOneBit(PngImage::kMaxSide + 1, 1, false), false},
      {"too tall", GreyOneBit(1, PngImage::kMaxSide + 1, false), false},
      // 16384 x 4097 RGBA after expansion: just over 256 MB of pixels, from a few KB.
      {"pixels beyond the memory limit", GreyOneBit(PngImage::kMaxSide, 4097, true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = pngfixture::Write(c.spec);
    ASSERT_FALSE(file.empty());
    PngImage image;
    EXPECT_EQ(DecodeExact(image, file), c.loads);
    EXPECT_EQ(image.Pixels() != nullptr, c.loads);
    EXPECT_EQ(image.Width(), c.loads ? c.spec.width : 0u);
  }
}

TEST(PngImageTest, RefusesWhatIsNotAWholePng) {
  std::string good = pngfixture::Write(PaletteImage(true));
  std::string notPng = good;
  notPng[1] = 'Q';
  std::string badCrc = good;
  // The signature takes 8 bytes, the chunk's length and type 4 each and its data 13, so offset 29
  // is the first byte of the stored checksum.
  badCrc[29] ^= 0x40;  // inside the IHDR chunk's data
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"shorter than a signature", good.substr(0, 7)},
      {"signature only", good.substr(0, 8)},
      {"other bytes", "GIF89a, twelve bytes and more"},
      {"damaged signature", notPng},
      {"damaged header checksum", badCrc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngImage image;
    EXPECT_FALSE(DecodeExact(image, c.bytes));
    EXPECT_EQ(image.Pixels(), nullptr);
    EXPECT_EQ(image.Width(), 0u);
    EXPECT_EQ(image.BitsPerPixel(), 0);
  }
  PngImage image;
  EXPECT_FALSE(image.Decode(nullptr, 100));
}

TEST(PngImageTest, EveryTruncationFailsWithoutReadingPastTheEnd) {
  Spec s;
  s.width = 9;
  s.height = 5;
  s.rows = pngfixture::Rows(9, 5, 3, [](uint32_t x, uint32_t y) {
    return std::array<uint8_t, 3>{uint8_t(x * 31), uint8_t(y * 47), uint8_t(x + y)};
  });
  std::string file = pngfixture::Write(s);
  PngImage whole;
  // The whole file has to decode first, so that the failures below can only come from the cutting.
  ASSERT_TRUE(DecodeExact(whole, file));
  // The longest prefix lacks just the last byte of the closing chunk. All pixel data is present by
  // then, and the decode must still fail.
  for (size_t length = 0; length < file.size(); ++length) {
    PngImage image;
    EXPECT_FALSE(DecodeExact(image, file.substr(0, length))) << "length " << length;
    EXPECT_EQ(image.Pixels(), nullptr);
  }
}

TEST(PngImageTest, FailedDecodeEmptiesAnImageThatHadPixels) {
  PngImage image;
  // The image must really hold pixels before the second decode, or the checks after it would pass
  // on an object that was empty from the start.
  ASSERT_TRUE(DecodeExact(image, pngfixture::Write(PaletteImage(false))));
  EXPECT_FALSE(DecodeExact(image, "not a png at all"));
  EXPECT_EQ(image.Pixels(), nullptr);
  EXPECT_EQ(image.Channels(), 0);
}

TEST(PngImageTest, LoadReadsTheFileThroughTheFilesLayer) {
  testenv::IsolatedEnv env;
  std::string file = pngfixture::Write(PaletteImage(true));
  std::string path = env.dir() / "picture.png";
  testenv::WriteFile(path, file);
  testenv::WriteFile(env.dir() / "empty.png", "");
  testenv::WriteFile(env.dir() / "short.png", file.substr(0, file.size() / 2));

  PngImage loaded, decoded;
  ASSERT_TRUE(loaded.Load(HostPath(path)));
  ASSERT_TRUE(DecodeExact(decoded, file));
  EXPECT_EQ(PixelsOf(loaded), PixelsOf(decoded));
  EXPECT_EQ(loaded.BitsPerPixel(), 32);

  // The last path is the folder itself, which exists but is not a file. The short file has a valid
  // start, so it fails only once decoding is under way.
  for (const std::string& bad : {env.dir() / "missing.png", env.dir() / "empty.png",
                                 env.dir() / "short.png", env.dir().str()}) {
    SCOPED_TRACE(bad);
    PngImage image;
    EXPECT_FALSE(image.Load(HostPath(bad)));
    EXPECT_EQ(image.Pixels(), nullptr);
  }
}

TEST(ImageBufferTest, BaseClassReadsNoFormat) {
  testenv::IsolatedEnv env;
  std::string path = env.dir() / "picture.png";
  // The file is a valid PNG, so the refusal comes from the base class and not from the bytes.
  testenv::WriteFile(path, pngfixture::Write(PaletteImage(false)));
  ImageBuffer image;
  EXPECT_FALSE(image.Load(HostPath(path)));
  EXPECT_EQ(image.Pixels(), nullptr);
}

}  // namespace
