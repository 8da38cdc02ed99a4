// The 32 bytes of Finder information an object carries, big-endian as on disk:
// FileInfo + ExtendedFileInfo for a file, FolderInfo + ExtendedFolderInfo for a folder.
// The accessors read and write its fields at their places; the Finder flags and the
// location sit at the same offsets in a file's and a folder's information.
#pragma once

#include <array>
#include <cstdint>

#include "platform/MacTypes.h"
#include "platform/fs/detail/BigEndian.h"

namespace platform::fs {

using FinderInfo = std::array<uint8_t, 32>;

inline bool IsZero(const FinderInfo& info) {
  for (uint8_t b : info) {
    if (b != 0) return false;
  }
  return true;
}

// FileInfo: type, creator, flags, location, reserved field.
inline uint32_t FileType(const uint8_t* info) { return GetBig32(info); }
inline void SetFileType(uint8_t* info, uint32_t type) { PutBig32(info, type); }
inline uint32_t FileCreator(const uint8_t* info) { return GetBig32(info + 4); }
inline void SetFileCreator(uint8_t* info, uint32_t creator) { PutBig32(info + 4, creator); }
inline uint16_t FileReservedField(const uint8_t* info) { return GetBig16(info + 14); }
inline void SetFileReservedField(uint8_t* info, uint16_t value) { PutBig16(info + 14, value); }

// FolderInfo: window bounds, flags, location.
inline Rect FolderWindowBounds(const uint8_t* info) {
  return Rect{static_cast<SInt16>(GetBig16(info)), static_cast<SInt16>(GetBig16(info + 2)),
              static_cast<SInt16>(GetBig16(info + 4)), static_cast<SInt16>(GetBig16(info + 6))};
}
inline void SetFolderWindowBounds(uint8_t* info, const Rect& bounds) {
  PutBig16(info, static_cast<uint16_t>(bounds.top));
  PutBig16(info + 2, static_cast<uint16_t>(bounds.left));
  PutBig16(info + 4, static_cast<uint16_t>(bounds.bottom));
  PutBig16(info + 6, static_cast<uint16_t>(bounds.right));
}

// Both kinds.
inline uint16_t FinderFlags(const uint8_t* info) { return GetBig16(info + 8); }
inline void SetFinderFlags(uint8_t* info, uint16_t flags) { PutBig16(info + 8, flags); }
inline Point FinderLocation(const uint8_t* info) {
  return Point{static_cast<SInt16>(GetBig16(info + 10)), static_cast<SInt16>(GetBig16(info + 12))};
}
inline void SetFinderLocation(uint8_t* info, Point location) {
  PutBig16(info + 10, static_cast<uint16_t>(location.v));
  PutBig16(info + 12, static_cast<uint16_t>(location.h));
}

}  // namespace platform::fs
