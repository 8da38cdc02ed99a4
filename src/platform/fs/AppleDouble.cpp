/*
 * Checks, reads and builds the head of a sidecar in memory, and derives sidecar names from object
 * paths. A reader first passes the fixed header to AppleDoubleTableSize to learn how many bytes to
 * load, then gives those to ParseAppleDouble, which returns where the entries lie.
 * BuildAppleDoubleHead writes the one layout that the parser marks canonical, so a change to one
 * of the two needs the same change in the other.
 */
#include "platform/fs/AppleDouble.h"

#include <cstring>

#include "platform/fs/PathConversion.h"
#include "platform/fs/detail/BigEndian.h"

namespace platform::fs {
namespace {

constexpr char kFiller[] = "Mac OS X        ";

}  // namespace

size_t AppleDoubleTableSize(const uint8_t* head, size_t headSize) {
  if (headSize < kAppleDoubleHeaderSize || GetBig32(head) != kAppleDoubleMagic) return 0;
  uint32_t version = GetBig32(head + 4);
  if (version != kAppleDoubleVersion1 && version != kAppleDoubleVersion2) return 0;
  // Two entries give 26 + 12 * 2 = 50 bytes, just where the Finder information of a written file
  // begins.
  return kAppleDoubleHeaderSize + kAppleDoubleEntrySize * GetBig16(head + 24);
}

bool ParseAppleDouble(const uint8_t* table, size_t tableSize, uint64_t fileSize,
                      AppleDoubleLayout* layout) {
  *layout = AppleDoubleLayout();
  size_t needed = AppleDoubleTableSize(table, tableSize);
  if (needed == 0 || needed > tableSize || needed > fileSize) return false;
  uint16_t count = GetBig16(table + 24);
  // Filled apart from the output, so a file rejected halfway leaves the caller the empty layout
  // set above.
  AppleDoubleLayout result;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = table + kAppleDoubleHeaderSize + kAppleDoubleEntrySize * i;
    uint32_t id = GetBig32(entry);
    // Held in 64 bits because the sum of two 32-bit values could wrap and slip past the size
    // check.
    uint64_t offset = GetBig32(entry + 4);
    uint64_t length = GetBig32(entry + 8);
    if (offset + length > fileSize) return false;
    if (id == kFinderInfoEntry) {
      if (result.hasFinderInfo || length < 32) return false;
      result.hasFinderInfo = true;
      result.finderInfoOffset = offset;
    } else if (id == kResourceForkEntry) {
      if (result.hasResourceFork) return false;
      result.hasResourceFork = true;
      result.resourceOffset = offset;
      result.resourceLength = length;
    }
  }
  // The written layout, entry for entry; only such a file is updated in place.
  if (count == 2 && GetBig32(table + 4) == kAppleDoubleVersion2 && result.hasFinderInfo &&
      result.hasResourceFork && result.finderInfoOffset == kFinderInfoOffset &&
      GetBig32(table + kAppleDoubleHeaderSize + 8) == 32 &&
      GetBig32(table + kAppleDoubleHeaderSize) == kFinderInfoEntry &&
      result.resourceOffset == kResourceForkOffset) {
    result.canonical = true;
  }
  *layout = result;
  return true;
}

void BuildAppleDoubleHead(const FinderInfo& finderInfo, uint32_t resourceLength,
                          uint8_t head[kResourceForkOffset]) {
  std::memset(head, 0, kResourceForkOffset);
  PutBig32(head, kAppleDoubleMagic);
  PutBig32(head + 4, kAppleDoubleVersion2);
  // Copies the 16 characters without the terminating zero of the array.
  std::memcpy(head + 8, kFiller, 16);
  head[24] = 0;
  head[25] = 2;
  uint8_t* entry = head + kAppleDoubleHeaderSize;
  PutBig32(entry, kFinderInfoEntry);
  PutBig32(entry + 4, kFinderInfoOffset);
  PutBig32(entry + 8, 32);
  PutBig32(entry + 12, kResourceForkEntry);
  PutBig32(entry + 16, kResourceForkOffset);
  PutBig32(entry + 20, resourceLength);
  // The information must be 32 bytes long: 50 + 32 = 82, the end of the head.
  std::memcpy(head + kFinderInfoOffset, finderInfo.data(), finderInfo.size());
}

std::string SidecarPathOf(std::string_view objectPath) {
  if (objectPath.empty() || objectPath == "/") return std::string();
  std::string_view base = HostBaseName(objectPath);
  if (base.empty() || base == "." || base == "..") return std::string();
  std::string dir = HostDirName(objectPath);
  std::string name = "._";
  name.append(base);
  // A bare "name" gives "._name" with no folder in front; a path with a slash is joined to its
  // folder again.
  return dir == "." && objectPath.find('/') == std::string_view::npos ? name : HostJoin(dir, name);
}

// "._" alone does not count, since no object name would be left after the prefix.
bool IsSidecarName(std::string_view name) { return name.size() > 2 && name.substr(0, 2) == "._"; }

}  // namespace platform::fs
