/*
 * Loops around pread, pwrite, read and write until the whole buffer has moved, the file ends or an
 * error comes up. The four functions share one pattern: *done is both the running count and the
 * place to resume from, so it stays right when an error cuts the transfer short. A static
 * initializer settles how the process takes SIGXFSZ.
 */
#include "platform/fs/detail/Descriptor.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform::fs {
namespace {

// Every write of the layer (descriptors, streams, truncations) would otherwise end the
// process at the limit instead of failing, so this is settled once, before main.
const bool fileSizeSignalIgnored = [] {
  struct sigaction current = {};
  if (sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return false;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}();

}  // namespace

int ReadAt(int fd, uint64_t offset, void* data, size_t count, size_t* done) {
  *done = 0;
  auto* p = static_cast<char*>(data);
  while (*done < count) {
    ssize_t n = pread(fd, p + *done, count - *done, static_cast<off_t>(offset + *done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // The end of the file is no error: 100 bytes asked of a file with 60 left give 0 and *done 60,
    // so a caller that needs them all must compare.
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

int WriteAt(int fd, uint64_t offset, const void* data, size_t count, size_t* done) {
  *done = 0;
  const auto* p = static_cast<const char*>(data);
  while (*done < count) {
    ssize_t n = pwrite(fd, p + *done, count - *done, static_cast<off_t>(offset + *done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that moves nothing would be tried forever.
    if (n == 0) return EIO;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

int ReadSome(int fd, void* data, size_t count, size_t* done) {
  *done = 0;
  auto* p = static_cast<char*>(data);
  while (*done < count) {
    ssize_t n = read(fd, p + *done, count - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

int WriteSome(int fd, const void* data, size_t count, size_t* done) {
  *done = 0;
  const auto* p = static_cast<const char*>(data);
  while (*done < count) {
    ssize_t n = write(fd, p + *done, count - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

int CloseDescriptor(int fd) {
  if (fd < 0) return 0;
  // Not retried on EINTR: Linux has released the number by then, and another thread may already
  // hold it.
  return close(fd) == 0 ? 0 : errno;
}

}  // namespace platform::fs
