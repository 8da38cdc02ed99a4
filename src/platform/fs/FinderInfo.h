// The 32 bytes of Finder information an object carries, big-endian as on disk:
// FileInfo + ExtendedFileInfo for a file, FolderInfo + ExtendedFolderInfo for a folder.
#pragma once

#include <array>
#include <cstdint>

namespace platform::fs {

using FinderInfo = std::array<uint8_t, 32>;

inline bool IsZero(const FinderInfo& info) {
  for (uint8_t b : info) {
    if (b != 0) return false;
  }
  return true;
}

}  // namespace platform::fs
