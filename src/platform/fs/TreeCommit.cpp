#include "platform/fs/TreeCommit.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/StatusFromErrno.h"

namespace platform::fs {
namespace {

// fsync of the open object at fd and, for a folder, of everything inside it. Takes fd.
int SyncOpen(int fd) {
  struct stat st;
  int first = 0;
  if (fstat(fd, &st) != 0) first = errno;
  if (first == 0 && S_ISDIR(st.st_mode)) {
    int listing = dup(fd);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (dir == nullptr) {
      if (listing >= 0) close(listing);
      first = errno;
    } else {
      while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        int child = openat(fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (child < 0) {
          // A link has nothing of its own to flush beyond its folder's entry.
          if (errno != ELOOP && first == 0) first = errno;
          continue;
        }
        int error = SyncOpen(child);
        if (first == 0) first = error;
      }
      closedir(dir);
    }
  }
  if (fsync(fd) != 0 && first == 0 && errno != EINVAL) first = errno;
  if (close(fd) != 0 && first == 0 && errno != EINTR) first = errno;
  return first;
}

}  // namespace

OSErr SyncTree(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return StatusFromErrno(errno);
  // One flush of the volume that holds the tree commits the journal once; an fsync
  // per file commits it once per file, which made a build of 20 000 small files wait
  // ten times longer on the disk than it worked. A write error of the volume shows
  // here too. Where the volume cannot be flushed as a whole, each object is.
  if (syncfs(fd) == 0) {
    close(fd);
    return noErr;
  }
  if (errno != ENOSYS && errno != EINVAL) {
    int error = errno;
    close(fd);
    return StatusFromErrno(error);
  }
  return StatusFromErrno(SyncOpen(fd));
}

}  // namespace platform::fs
