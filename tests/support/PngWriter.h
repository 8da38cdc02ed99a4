// Test fixtures: small PNG files written in memory with libpng's writer, with exactly
// the header and ancillary chunks a test asks for.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pngfixture {

struct Spec {
  uint32_t width = 1;
  uint32_t height = 1;
  int bitDepth = 8;
  int colorType = PNG_COLOR_TYPE_RGB;
  bool interlaced = false;
  // Raw rows as libpng takes them: packed samples, 16-bit samples big-endian.
  std::vector<uint8_t> rows;
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;             // tRNS for a palette image
  std::optional<png_color_16> transparentColor;  // tRNS for grey or RGB
  std::optional<png_color_16> background;        // bKGD
  std::optional<double> gamma;                   // gAMA
};

inline std::string Write(const Spec& spec) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) {
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  }
  if (!spec.paletteAlpha.empty()) {
    png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()),
                 nullptr);
  }
  if (spec.transparentColor) {
    png_color_16 c = *spec.transparentColor;
    png_set_tRNS(png, info, nullptr, 0, &c);
  }
  if (spec.background) {
    png_color_16 c = *spec.background;
    png_set_bKGD(png, info, &c);
  }
  if (spec.gamma) png_set_gAMA(png, info, *spec.gamma);
  png_write_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rowPointers(spec.height);
  for (uint32_t y = 0; y < spec.height; ++y) {
    rowPointers[y] = const_cast<uint8_t*>(spec.rows.data()) + y * rowBytes;
  }
  png_write_image(png, rowPointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Packed 8-bit RGB or RGBA rows from a function of (x, y) giving the samples.
template <typename PixelFn>
std::vector<uint8_t> Rows(uint32_t width, uint32_t height, int channels, PixelFn pixel) {
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(width) * height * channels);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      auto p = pixel(x, y);
      for (int c = 0; c < channels; ++c) rows.push_back(p[c]);
    }
  }
  return rows;
}

}  // namespace pngfixture
