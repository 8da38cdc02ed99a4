// Offscreen buffers and the copy of an image's pixels into them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "media/ImageBuffer.h"
#include "media/OffscreenBuffer.h"

namespace {

// An image whose every sample says where it came from: red x, green y, blue a tag.
class PatternImage : public ImageBuffer {
 public:
  PatternImage(UInt32 width, UInt32 height, UInt16 bitsPerPixel) {
    // 24 bits give 3 bytes a pixel and 32 bits give 4; rows follow each other without padding.
    const size_t bytes = bitsPerPixel / 8;
    std::unique_ptr<UInt8[]> pixels(new UInt8[width * height * bytes]);
    for (UInt32 y = 0; y < height; ++y) {
      for (UInt32 x = 0; x < width; ++x) {
        UInt8* p = pixels.get() + (y * width + x) * bytes;
        // The cast keeps the low 8 bits, so x = 299 is stored as 43.
        p[0] = static_cast<UInt8>(x);
        p[1] = static_cast<UInt8>(y);
        p[2] = 0x5A;
        // Only 32-bit images carry a fourth sample, which the buffer receives as alpha.
        if (bytes == 4) p[3] = static_cast<UInt8>(x + y);
      }
    }
    Adopt(std::move(pixels), width, height, bitsPerPixel);
  }
};

class OffscreenHolder {
 public:
  OffscreenHolder(int width, int height) {
    EXPECT_TRUE(NewOffscreen(&world_, width, height, 32));
    if (world_ != nullptr) world_->Fill(1, 2, 3, 4);  // marks every untouched pixel
  }
  ~OffscreenHolder() { DisposeOffscreen(&world_); }
  GWorldPtr get() const { return world_; }
  // Returns the bytes in buffer order, alpha first, whereas the image stores red first and alpha
  // last.
  std::array<UInt8, 4> At(int x, int y) const {
    const UInt8* p = world_->BaseAddress() + y * world_->RowBytes() + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }

 private:
  GWorldPtr world_ = nullptr;
};

// Must equal the values OffscreenHolder fills with, or untouched pixels are not recognised.
constexpr std::array<UInt8, 4> kUntouched{1, 2, 3, 4};

TEST(OffscreenTest, NewAndDispose) {
  GWorldPtr world = nullptr;
  ASSERT_TRUE(NewOffscreen(&world, 300, 200, 32));
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->Width(), 300);
  EXPECT_EQ(world->Height(), 200);
  EXPECT_GE(world->RowBytes(), 300u * 4);
  EXPECT_TRUE(DisposeOffscreen(&world));
  EXPECT_EQ(world, nullptr);
  EXPECT_TRUE(DisposeOffscreen(&world));  // a null buffer is left alone
  EXPECT_TRUE(DisposeOffscreen(nullptr));
}

TEST(OffscreenTest, RefusesWhatItCannotMake) {
  struct Case {
    int width, height, depth;
  };
  // 32768 is one more than a signed 16-bit coordinate can hold; the other cases have an
  // unsupported depth, or a zero or negative side.
  const Case cases[] = {{300, 200, 16}, {300, 200, 8}, {0, 200, 32}, {300, -1, 32}, {32768, 1, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
    // A marker that is compared but not followed; it shows whether a refused call wrote to its
    // output.
    GWorldPtr world = reinterpret_cast<GWorldPtr>(0x1234);
    EXPECT_FALSE(NewOffscreen(&world, c.width, c.height, c.depth));
    EXPECT_EQ(world, reinterpret_cast<GWorldPtr>(0x1234));  // left untouched
  }
  EXPECT_FALSE(NewOffscreen(nullptr, 10, 10, 32));
}

TEST(OffscreenTest, EraseMakesEveryPixelOpaqueWhite) {
  OffscreenHolder world(5, 3);
  EraseOffscreen(world.get());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(world.At(x, y), (std::array<UInt8, 4>{255, 255, 255, 255}));
  }
  EraseOffscreen(nullptr);
}

TEST(CopyToOffscreenTest, LargerImageIsCroppedToItsTopLeft) {
  PatternImage image(400, 300, 32);
  OffscreenHolder world(300, 200);
  image.CopyToOffscreen(world.get(), 0, 0);
  for (int y : {0, 1, 100, 199}) {
    for (int x : {0, 1, 150, 299}) {
      // The image's red, green, blue, alpha arrive as alpha, red, green, blue. At 299, 199 that is
      // 242, 43, 199, 0x5A, since 498 and 299 wrap at 256.
      EXPECT_EQ(world.At(x, y), (std::array<UInt8, 4>{UInt8(x + y), UInt8(x), UInt8(y), 0x5A}))
          << x << "," << y;
    }
  }
}

TEST(CopyToOffscreenTest, SmallerImageChangesOnlyItsOwnPixels) {
  PatternImage image(100, 50, 24);
  OffscreenHolder world(300, 200);
  image.CopyToOffscreen(world.get(), 0, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      if (x < 100 && y < 50) {
        // An image of 24 bits has no alpha, so the copy writes it as opaque. ASSERT stops at the
        // first wrong pixel instead of reporting up to 60000.
        ASSERT_EQ(world.At(x, y), (std::array<UInt8, 4>{0xFF, UInt8(x), UInt8(y), 0x5A}))
            << x << "," << y;
      } else {
        ASSERT_EQ(world.At(x, y), kUntouched) << x << "," << y;
      }
    }
  }
}

TEST(CopyToOffscreenTest, OffsetsAreClippedOnEverySide) {
  struct Case {
    const char* name;
    int x, y;
  };
  // At 6, 4 just two pixels of the 4 by 3 image land in the 8 by 5 buffer; at -3, -2 just its last
  // pixel does, at 0, 0.
  const Case cases[] = {{"inside", 2, 1},
                        {"past right and bottom", 6, 4},
                        {"before left and top", -3, -2},
                        {"far outside", 100, -100},
                        {"huge negative", -2147483647, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatternImage image(4, 3, 32);
    OffscreenHolder world(8, 5);
    image.CopyToOffscreen(world.get(), c.x, c.y);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Widened before subtracting: with an offset of -2147483647, x = 1 already gives
        // 2147483648, which a 32-bit int cannot hold.
        long long sx = static_cast<long long>(x) - c.x, sy = static_cast<long long>(y) - c.y;
        if (sx >= 0 && sx < 4 && sy >= 0 && sy < 3) {
          EXPECT_EQ(world.At(x, y),
                    (std::array<UInt8, 4>{UInt8(sx + sy), UInt8(sx), UInt8(sy), 0x5A}));
        } else {
          EXPECT_EQ(world.At(x, y), kUntouched) << x << "," << y;
        }
      }
    }
  }
}

TEST(CopyToOffscreenTest, StepsByTheBufferRowStride) {
  // Three pixels are 12 bytes, so the rows are padded and the padding is never written.
  PatternImage image(3, 2, 24);
  OffscreenHolder world(3, 2);
  // Without padding the last check would have nothing to look at.
  ASSERT_GT(world.get()->RowBytes(), 12u);
  // Replaces the fill of OffscreenHolder, so that a padding byte the copy wrote stands out from
  // 0xEE.
  std::memset(world.get()->BaseAddress(), 0xEE, world.get()->RowBytes() * 2);
  image.CopyToOffscreen(world.get(), 0, 0);
  for (int y = 0; y < 2; ++y) {
    const UInt8* row = world.get()->BaseAddress() + y * world.get()->RowBytes();
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(world.At(x, y), (std::array<UInt8, 4>{0xFF, UInt8(x), UInt8(y), 0x5A}));
    }
    // The 3 pixels end at byte 12; a copy that ran on would overwrite bytes from here.
    for (size_t i = 12; i < world.get()->RowBytes(); ++i) EXPECT_EQ(row[i], 0xEE);
  }
}

TEST(CopyToOffscreenTest, NothingHappensWithoutPixelsOrBuffer) {
  ImageBuffer empty;
  OffscreenHolder world(4, 4);
  empty.CopyToOffscreen(world.get(), 0, 0);
  EXPECT_EQ(world.At(0, 0), kUntouched);
  PatternImage image(2, 2, 32);
  image.CopyToOffscreen(nullptr, 0, 0);
  // Once cleared, the image must leave the buffer as it was, like one that never had pixels.
  image.Clear();
  EXPECT_EQ(image.Pixels(), nullptr);
  EXPECT_EQ(image.Width(), 0u);
  image.CopyToOffscreen(world.get(), 0, 0);
  EXPECT_EQ(world.At(0, 0), kUntouched);
}

}  // namespace
