/*
 * Walks the length-prefixed entries of an icon family to pick out its PNG files, and builds
 * families of one entry. The views ReadPngEntries hands out point into the caller's bytes and copy
 * nothing, so those bytes must outlive them.
 */
#include "files/IconFamily.h"

#include <cstring>
#include <utility>

namespace icon_family {

namespace {

constexpr size_t kHeaderBytes = 8;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// The caller makes sure that four bytes exist at at. The cast to unsigned char keeps a byte of
// 0x80 or more from being sign-extended over the higher ones.
uint32_t BigEndian(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void AppendBigEndian(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

}  // namespace

bool ReadPngEntries(std::string_view family, std::vector<std::string_view>* pngs) {
  // When the walk fails part way, the views found until then stay in the list.
  pngs->clear();
  if (family.size() < kHeaderBytes || BigEndian(family, 0) != FourCC("icns")) return false;
  const uint32_t length = BigEndian(family, 4);
  if (length < kHeaderBytes || length > family.size()) return false;
  size_t at = kHeaderBytes;
  while (at < length) {
    if (length - at < kHeaderBytes) return false;
    const uint32_t entry = BigEndian(family, at + 4);
    // An entry of length 0 would keep the walk in place for ever. Comparing with what is left
    // avoids a sum that could overflow: at 8 of 40, an entry may have at most 32 bytes.
    if (entry < kHeaderBytes || entry > length - at) return false;
    std::string_view data = family.substr(at + kHeaderBytes, entry - kHeaderBytes);
    if (data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0) {
      pngs->push_back(data);
    }
    at += entry;
  }
  return true;
}

OSType PngEntryType(uint32_t side) {
  static constexpr std::pair<uint32_t, OSType> kTypes[] = {
      {16, FourCC("icp4")},  {32, FourCC("icp5")},  {64, FourCC("icp6")},   {128, FourCC("ic07")},
      {256, FourCC("ic08")}, {512, FourCC("ic09")}, {1024, FourCC("ic10")},
  };
  for (const auto& [size, type] : kTypes) {
    if (size == side) return type;
  }
  return 0;
}

std::string MakeFamily(OSType type, std::string_view png) {
  std::string family;
  AppendBigEndian(&family, FourCC("icns"));
  // For a png of 100 bytes the family's length is 116 and the entry's 108.
  AppendBigEndian(&family, static_cast<uint32_t>(2 * kHeaderBytes + png.size()));
  AppendBigEndian(&family, type);
  AppendBigEndian(&family, static_cast<uint32_t>(kHeaderBytes + png.size()));
  family.append(png);
  return family;
}

}  // namespace icon_family
