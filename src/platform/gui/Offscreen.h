// A 32-bit offscreen pixel surface: what drawing code writes pixels into before they
// are recorded as a picture. Each pixel is four bytes in the order alpha, red, green,
// blue; rows are RowBytes() apart, which may be more than four bytes per pixel, so
// writers must step by RowBytes() and never assume a packed layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::gui {

class Offscreen {
 public:
  // A new surface of width x height pixels, every byte 0. Null when either side is not
  // between 1 and 32767 or the memory cannot be had. The caller owns the result.
  static std::unique_ptr<Offscreen> Create(int width, int height);

  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  size_t RowBytes() const { return rowBytes_; }
  uint8_t* BaseAddress() { return pixels_.get(); }
  const uint8_t* BaseAddress() const { return pixels_.get(); }

  // Sets every pixel to the same four bytes.
  void Fill(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue);

 private:
  Offscreen(int width, int height, size_t rowBytes, std::unique_ptr<uint8_t[]> pixels)
      : width_(width), height_(height), rowBytes_(rowBytes), pixels_(std::move(pixels)) {}

  int width_ = 0;
  int height_ = 0;
  size_t rowBytes_ = 0;
  std::unique_ptr<uint8_t[]> pixels_;
};

}  // namespace platform::gui
