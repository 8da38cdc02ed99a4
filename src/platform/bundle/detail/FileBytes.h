// Whole small files of a bundle (Info.plist, strings tables) read into memory.
#pragma once

#include <cstddef>
#include <string>

namespace platform::bundle {

// The bytes of the regular file at path; false when it is missing, not a regular
// file (a named pipe is never waited on), unreadable or longer than maxBytes.
bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string* bytes);

// Whether something exists at path (following links), and whether it is a folder.
bool PathIsThere(const std::string& path, bool* isFolder);

}  // namespace platform::bundle
