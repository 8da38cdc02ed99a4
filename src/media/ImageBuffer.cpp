/*
 * Holds one packed array of pixels with its dimensions and copies it, clipped and reordered, into
 * a 32-bit surface. Adopt takes finished pixels without checking them, so the array must cover
 * height rows of RowBytes() each.
 */
#include "media/ImageBuffer.h"

#include <algorithm>

void ImageBuffer::Clear() {
  pixels_.reset();
  width_ = 0;
  height_ = 0;
  bitsPerPixel_ = 0;
}

bool ImageBuffer::Load(const HostPath&) { return false; }

void ImageBuffer::Adopt(std::unique_ptr<UInt8[]> pixels, UInt32 width, UInt32 height,
                        UInt16 bitsPerPixel) {
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
}

void ImageBuffer::CopyToOffscreen(GWorldPtr offscreen, int x, int y) const {
  if (offscreen == nullptr || !pixels_ || (bitsPerPixel_ != 24 && bitsPerPixel_ != 32)) return;
  // Clip on all four sides in 64 bits, so that no offset can reach outside the surface.
  const long long left = std::max<long long>(x, 0);
  const long long top = std::max<long long>(y, 0);
  const long long right =
      std::min<long long>(static_cast<long long>(x) + width_, offscreen->Width());
  const long long bottom =
      std::min<long long>(static_cast<long long>(y) + height_, offscreen->Height());
  // A 100-pixel-wide image at x = -10 on a surface 50 wide gives left 0 and right 50, and each row
  // is read from source pixel 10. An image wholly outside ends here.
  if (left >= right || top >= bottom) return;

  const size_t bytesPerPixel = bitsPerPixel_ / 8;
  const size_t sourceStride = RowBytes();
  const size_t destStride = offscreen->RowBytes();
  for (long long row = top; row < bottom; ++row) {
    const UInt8* src = pixels_.get() + static_cast<size_t>(row - y) * sourceStride +
                       static_cast<size_t>(left - x) * bytesPerPixel;
    UInt8* dst = offscreen->BaseAddress() + static_cast<size_t>(row) * destStride +
                 static_cast<size_t>(left) * 4;
    for (long long column = left; column < right; ++column) {
      // With three bytes per pixel, src[3] would be the next pixel's red, or lie past the array
      // after the last one.
      dst[0] = bytesPerPixel == 4 ? src[3] : 0xFF;
      dst[1] = src[0];
      dst[2] = src[1];
      dst[3] = src[2];
      src += bytesPerPixel;
      dst += 4;
    }
  }
}
