// Icon family files (.icns), the form of a bundle's icon: a header of the type 'icns'
// and the whole file's length, then entries, each its type, its length (with these 8
// bytes) and its data; every number big-endian. Newer families keep each size as a
// whole PNG file; the older entry formats (run-length pixels, masks, JPEG 2000) are not
// read here. Bytes in memory only: reading and writing the file is the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MacTypes.h"

namespace icon_family {

// The largest family the builder takes and the Installer reads (one of every size,
// 1024 pixels included, is a few megabytes).
constexpr size_t kMaxFamilyBytes = size_t{16} * 1024 * 1024;

// The PNG files among the entries of a family, in the order of the file (an entry is
// one when its data begins with the PNG signature, whatever its type). False when the
// bytes are not a whole family: no 'icns' header, a length beyond the bytes, an entry
// shorter than its own header or running past the family's end.
bool ReadPngEntries(std::string_view family, std::vector<std::string_view>* pngs);

// The type of the PNG entry of a square icon side pixels wide (16, 32, 64, 128, 256,
// 512 or 1024); 0 for any other side, which a family has no entry for.
OSType PngEntryType(uint32_t side);

// A family of one entry of the given type holding png.
std::string MakeFamily(OSType type, std::string_view png);

}  // namespace icon_family
