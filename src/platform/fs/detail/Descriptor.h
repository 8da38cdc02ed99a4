// Whole-buffer reads and writes on open file descriptors of the catalog, retried
// across interruptions and short transfers. Each returns the host error number (0 on
// success) and stores how many bytes moved.
//
// A write past the process's file-size limit (RLIMIT_FSIZE) fails with EFBIG like any
// other write error, as on the system this layer stands in for: a program linked with
// this layer ignores SIGXFSZ, unless it was started with a handler for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::fs {

int ReadAt(int fd, uint64_t offset, void* data, size_t count, size_t* done);
int WriteAt(int fd, uint64_t offset, const void* data, size_t count, size_t* done);
// At the descriptor's own position.
int ReadSome(int fd, void* data, size_t count, size_t* done);
int WriteSome(int fd, const void* data, size_t count, size_t* done);
// Closes fd when it is not negative; the host error number of close.
int CloseDescriptor(int fd);

}  // namespace platform::fs
