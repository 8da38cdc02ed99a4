// The AppleDouble format of the "._NAME" sidecar that holds an object's Finder
// information and resource fork. Pure format code: no file access.
//
// Written layout (what other systems read): big-endian; magic 0x00051607, version
// 0x00020000, 16 filler bytes "Mac OS X        ", two entries: Finder information
// (id 9) at offset 50, length 32; resource fork (id 2) at offset 82 with its length.
// Read: any well-formed version 1 or 2 file, entries in any order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fs/FinderInfo.h"

namespace platform::fs {

constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr uint32_t kAppleDoubleVersion2 = 0x00020000;
constexpr uint32_t kAppleDoubleVersion1 = 0x00010000;
constexpr uint32_t kResourceForkEntry = 2;
constexpr uint32_t kFinderInfoEntry = 9;
constexpr size_t kAppleDoubleHeaderSize = 26;  // magic, version, filler, entry count
constexpr size_t kAppleDoubleEntrySize = 12;
constexpr uint64_t kFinderInfoOffset = 50;
constexpr uint64_t kResourceForkOffset = 82;  // also the size of a written head

// Where the entries of a sidecar are. Offsets and lengths are within the file.
struct AppleDoubleLayout {
  bool hasFinderInfo = false;
  uint64_t finderInfoOffset = 0;  // the first 32 bytes of the entry count
  bool hasResourceFork = false;
  uint64_t resourceOffset = 0;
  uint64_t resourceLength = 0;
  // Exactly the written layout, so that it can be updated in place.
  bool canonical = false;
};

// How many leading bytes a reader needs to see the whole entry table of a file that
// begins with `head` (at least kAppleDoubleHeaderSize bytes); 0 when head is not an
// AppleDouble header.
size_t AppleDoubleTableSize(const uint8_t* head, size_t headSize);

// Parses the header and entry table in `table` (AppleDoubleTableSize bytes) of a file
// of fileSize bytes. False for anything that is not well formed: a wrong magic or
// version, an entry reaching past the end of the file, a Finder information entry
// shorter than 32 bytes, a repeated entry.
bool ParseAppleDouble(const uint8_t* table, size_t tableSize, uint64_t fileSize,
                      AppleDoubleLayout* layout);

// The 82-byte head of a written sidecar: header, entry table, Finder information.
void BuildAppleDoubleHead(const FinderInfo& finderInfo, uint32_t resourceLength,
                          uint8_t head[kResourceForkOffset]);

// "dir/._name" for the object "dir/name"; empty for the root, which has no sidecar.
std::string SidecarPathOf(std::string_view objectPath);

// Whether a name (one component) is a sidecar's name: it starts with "._".
bool IsSidecarName(std::string_view name);

}  // namespace platform::fs
