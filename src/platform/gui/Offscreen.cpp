/*
 * Allocates zeroed pixel surfaces with padded rows and fills them with one colour. Create checks
 * the sides before computing any size, so the constructor receives only valid dimensions and a
 * buffer that was really allocated.
 */
#include "platform/gui/Offscreen.h"

#include <new>

namespace platform::gui {

namespace {

// Rows start on 16-byte boundaries, as the system's own offscreen worlds do.
constexpr size_t kRowAlignment = 16;
constexpr int kMaxSide = 32767;

}  // namespace

std::unique_ptr<Offscreen> Offscreen::Create(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  // Rounds up to a multiple of 16: a width of 5 needs 20 bytes and gets 32, a width of 4 stays at
  // 16.
  size_t rowBytes =
      (static_cast<size_t>(width) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow)
                                        uint8_t[rowBytes * static_cast<size_t>(height)]());
  if (!pixels) return nullptr;
  return std::unique_ptr<Offscreen>(new Offscreen(width, height, rowBytes, std::move(pixels)));
}

void Offscreen::Fill(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
  for (int y = 0; y < height_; ++y) {
    // Computed anew for each row, because p ends before the padding, which stays untouched.
    uint8_t* p = pixels_.get() + static_cast<size_t>(y) * rowBytes_;
    for (int x = 0; x < width_; ++x, p += 4) {
      p[0] = alpha;
      p[1] = red;
      p[2] = green;
      p[3] = blue;
    }
  }
}

}  // namespace platform::gui
