// A file that no one else sees, for a long job's data that should not stay in memory:
// made without a name in a folder (O_TMPFILE; where the file system cannot, under a
// temporary name that is removed at once), so that it is gone when it is closed or the
// process ends, however that happens. Appended to, cut back, and read anywhere.
// Not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::fs {

class ScratchFile {
 public:
  // A new empty file in folder (a host path), or null when none can be made there.
  static std::unique_ptr<ScratchFile> Create(const std::string& folder);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Adds size bytes at the end; false when they could not all be written.
  bool Append(const void* data, size_t size);
  // Cuts the file to size bytes (no more than it holds).
  bool Truncate(uint64_t size);
  uint64_t Size() const { return size_; }
  // Reads up to size bytes from offset; how many were read, -1 on an error.
  int64_t ReadAt(uint64_t offset, void* data, size_t size) const;

 private:
  explicit ScratchFile(int fd) : fd_(fd) {}
  int fd_;
  uint64_t size_ = 0;
};

}  // namespace platform::fs
