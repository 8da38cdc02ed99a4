// Test fixtures: icon family files (.icns) written byte by byte from their entries, so
// that a test can make well-formed and damaged ones alike, and square PNG pictures to
// put into them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/PngWriter.h"

namespace iconfixture {

inline std::string BigEndian(uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
  return out;
}

// A family of the entries given as (four-character type, data).
inline std::string Family(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string body;
  for (const auto& [type, data] : entries) {
    body += type + BigEndian(static_cast<uint32_t>(8 + data.size())) + data;
  }
  return "icns" + BigEndian(static_cast<uint32_t>(8 + body.size())) + body;
}

// An opaque square PNG picture side pixels wide, all of one colour.
inline std::string SquarePng(uint32_t side, uint8_t red = 0x20, uint8_t green = 0x60,
                             uint8_t blue = 0xC0) {
  pngfixture::Spec spec;
  spec.width = spec.height = side;
  spec.rows = pngfixture::Rows(side, side, 3, [&](uint32_t, uint32_t) {
    return std::vector<uint8_t>{red, green, blue};
  });
  return pngfixture::Write(spec);
}

}  // namespace iconfixture
