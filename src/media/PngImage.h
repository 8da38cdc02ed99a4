// A picture read from a PNG file through libpng. Whatever the file's colour type and
// depth, a decoded image holds 8-bit RGB (24 bits per pixel) or 8-bit RGBA (32 bits per
// pixel): 16-bit samples are cut to 8, palettes and low depths expanded, transparency
// chunks turned into alpha, grey made RGB, a background chunk composited in (which
// removes the alpha again) and the file's gamma corrected for a screen gamma of 2.2.
//
// Files whose width or height is above 16384, whose decoded pixels would need more
// than 256 MB, or that are themselves larger than that, are refused, so that no file
// can make the decoder exhaust memory.
#pragma once

#include <cstddef>
#include <memory>

#include "media/ImageBuffer.h"

struct png_struct_def;

class PngImage : public ImageBuffer {
 public:
  static constexpr UInt32 kMaxSide = 16384;
  static constexpr size_t kMaxPixelBytes = size_t{256} * 1024 * 1024;
  static constexpr size_t kMaxFileBytes = kMaxPixelBytes;

  PngImage() = default;
  ~PngImage() override = default;

  void Clear() override;
  // Reads the whole file through the files layer and decodes it. False when the file
  // cannot be opened or read, is larger than kMaxFileBytes, or Decode fails; the image
  // is then empty.
  bool Load(const HostPath& path) override;
  // Decodes a whole PNG file held in memory. False, with the image empty, for fewer
  // than 8 bytes, a missing PNG signature, damaged or truncated data, or a file beyond
  // the size limits above. Never reads outside data[0, size).
  bool Decode(const UInt8* data, size_t size);

  // The header fields of the last decoded file, and the channels after decoding (3 or
  // 4); 0 when empty.
  int ColorType() const { return colorType_; }
  int InterlaceMethod() const { return interlaceMethod_; }
  int CompressionMethod() const { return compressionMethod_; }
  int FilterMethod() const { return filterMethod_; }
  int Channels() const { return channels_; }

 private:
  struct Decoding;

  // libpng's read function: hands out the next bytes of the file in memory, and raises
  // a libpng error rather than reading past its end.
  static void ReadFromMemory(png_struct_def* png, unsigned char* out, size_t length);
  // Runs libpng over the file; every libpng error lands back here as false.
  static bool RunDecoder(Decoding& decoding);
  // Takes the decoded rows, rowBytes apart, as the image's pixels.
  void StorePixels(std::unique_ptr<UInt8[]> rows, size_t rowBytes, UInt32 width, UInt32 height,
                   int channels);

  int colorType_ = 0;
  int interlaceMethod_ = 0;
  int compressionMethod_ = 0;
  int filterMethod_ = 0;
  int channels_ = 0;
};
