// The splash picture in any bytes, decoded through libpng as the splash window does,
// then copied into offscreen buffers both larger and smaller than the image, at the
// origin and at an offset.

#include <cstdint>
#include <cstdlib>

#include "media/OffscreenBuffer.h"
#include "media/PngImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PngImage image;
  if (!image.Decode(data, size)) {
    if (image.Pixels() != nullptr || image.Width() != 0) std::abort();
    return 0;
  }
  if (image.BitsPerPixel() != 24 && image.BitsPerPixel() != 32) std::abort();
  if (image.Width() == 0 || image.Height() == 0) std::abort();
  // Every pixel byte is read, so that a buffer shorter than its size claims is seen.
  unsigned sum = 0;
  const size_t bytes = image.RowBytes() * image.Height();
  for (size_t i = 0; i < bytes; ++i) sum += image.Pixels()[i];

  struct Placement {
    int width, height, x, y;
  };
  for (const Placement& p : {Placement{16, 12, 0, 0}, Placement{300, 200, 0, 0},
                             Placement{40, 30, 7, 5}, Placement{8, 8, 9, 9}}) {
    GWorldPtr offscreen = nullptr;
    if (!NewOffscreen(&offscreen, p.width, p.height, 32)) std::abort();
    image.CopyToOffscreen(offscreen, p.x, p.y);
    DisposeOffscreen(&offscreen);
  }
  // The sum is checked so that the reads above cannot be left out.
  if (sum > bytes * 255) std::abort();
  return 0;
}
