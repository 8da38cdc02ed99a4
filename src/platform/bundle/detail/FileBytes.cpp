/*
 * Reads a whole regular file into a string up to a size limit, and tells whether a path exists and
 * is a folder.
 */
#include "platform/bundle/detail/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::bundle {

bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string* bytes) {
  bytes->clear();
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer; fstat then turns the pipe
  // away.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok =
      fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxBytes;
  if (ok) {
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = read(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A file that shrank since fstat ends the loop early, and the resize below drops the
      // unfilled tail.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    data.resize(done);
    *bytes = std::move(data);
  }
  close(fd);
  return ok;
}

bool PathIsThere(const std::string& path, bool* isFolder) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (isFolder != nullptr) *isFolder = S_ISDIR(st.st_mode);
  return true;
}

}  // namespace platform::bundle
