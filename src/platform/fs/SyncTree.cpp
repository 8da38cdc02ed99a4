#include "platform/fs/SyncTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/StatusFromErrno.h"

namespace platform::fs {
namespace {

// What is done to each object of a tree.
enum class Pass {
  kStartWriteback,  // files: their dirty pages set on their way to the disk, not waited for
  kFlush,           // everything: fsync
};

// The pass over the open object at fd and, for a folder, over everything inside it,
// without following links. Takes fd.
int Walk(int fd, Pass pass) {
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
        int error = Walk(child, pass);
        if (first == 0) first = error;
      }
      closedir(dir);
    }
  }
  if (pass == Pass::kFlush) {
    if (fsync(fd) != 0 && first == 0 && errno != EINVAL) first = errno;
  } else if (first == 0 && S_ISREG(st.st_mode)) {
    // Only a start: a failure here shows again in the flush.
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  if (close(fd) != 0 && first == 0 && errno != EINTR) first = errno;
  return first;
}

}  // namespace

OSErr SyncTree(const std::string& path) {
  // Only the tree's own objects: a flush of the whole volume (syncfs) would wait for
  // every other program's writes there too. All files start their writeback first, so
  // that the disk gets them together, and are then flushed one by one: the first fsync
  // commits the journal for the metadata of all of them, and the rest find little left
  // to wait for.
  // Each pass opens the root anew: descriptors that share one opening share the
  // position of its listing too.
  for (Pass pass : {Pass::kStartWriteback, Pass::kFlush}) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return StatusFromErrno(errno);
    int error = Walk(fd, pass);
    if (pass == Pass::kFlush) return StatusFromErrno(error);
  }
  return noErr;
}

}  // namespace platform::fs
