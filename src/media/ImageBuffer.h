// An in-memory picture of 8-bit samples: rows from top to bottom, packed one after the
// other, each pixel red, green, blue (24 bits per pixel) or red, green, blue, alpha
// (32 bits per pixel). The base class reads no file format itself; derived classes
// fill it through Load. Not copyable.
#pragma once

#include <cstddef>
#include <memory>

#include "files/PathString.h"
#include "media/OffscreenBuffer.h"

class ImageBuffer {
 public:
  ImageBuffer() = default;
  virtual ~ImageBuffer() = default;
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;

  // Frees the pixels: the image is empty again.
  virtual void Clear();
  // Reads the image from a file. The base class knows no format: always false.
  virtual bool Load(const HostPath& path);

  // Copies the pixels into a 32-bit buffer with the image's top-left corner at (x, y),
  // each pixel as alpha, red, green, blue (alpha 0xFF for a 24-bit image). Only the part
  // that falls inside the buffer is written; nothing happens for an empty image or a
  // null buffer.
  void CopyToOffscreen(GWorldPtr offscreen, int x, int y) const;

  UInt32 Width() const { return width_; }
  UInt32 Height() const { return height_; }
  UInt16 BitsPerPixel() const { return bitsPerPixel_; }
  // Null when the image is empty.
  const UInt8* Pixels() const { return pixels_.get(); }
  size_t RowBytes() const { return static_cast<size_t>(width_) * bitsPerPixel_ / 8; }

 protected:
  // Takes pixels of width x height at 24 or 32 bits per pixel, replacing what was there.
  void Adopt(std::unique_ptr<UInt8[]> pixels, UInt32 width, UInt32 height, UInt16 bitsPerPixel);

 private:
  UInt32 width_ = 0;
  UInt32 height_ = 0;
  UInt16 bitsPerPixel_ = 0;
  std::unique_ptr<UInt8[]> pixels_;
};
