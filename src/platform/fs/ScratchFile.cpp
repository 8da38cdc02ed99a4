/*
 * Keeps data in a file reached only through its descriptor, with size_ as the end that Append
 * writes at and Truncate moves back, while ReadAt takes its own offset and so never disturbs the
 * next append.
 */
#include "platform/fs/ScratchFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::fs {

std::unique_ptr<ScratchFile> ScratchFile::Create(const std::string& folder) {
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these three errors lead to the named file; any other, such as EACCES, gives null at once.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a private name, gone again at once.
    std::string name = folder + "/.installer-tmp-scratch-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
  }
  if (fd < 0) return nullptr;
  return std::unique_ptr<ScratchFile>(new ScratchFile(fd));
}

ScratchFile::~ScratchFile() { close(fd_); }

bool ScratchFile::Append(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // size_ advances with each partial write, so a failure after 4 of 10 bytes leaves Size() 4
    // larger; truncating to the earlier size drops them.
    ssize_t written = pwrite(fd_, bytes, size, static_cast<off_t>(size_));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
    size_ += static_cast<uint64_t>(written);
  }
  return true;
}

bool ScratchFile::Truncate(uint64_t size) {
  if (size > size_) return false;
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
  size_ = size;
  return true;
}

int64_t ScratchFile::ReadAt(uint64_t offset, void* data, size_t size) const {
  for (;;) {
    ssize_t got = pread(fd_, data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

}  // namespace platform::fs
