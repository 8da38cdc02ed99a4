/*
 * Reads one folder in a single pass, without entering subfolders, and looks up each sidecar's
 * partner relative to the open descriptor.
 */
#include "platform/fs/OrphanSidecars.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/AppleDouble.h"
#include "platform/fs/StatusFromErrno.h"

namespace platform::fs {

OSErr ListOrphanSidecars(const std::string& folder, std::vector<std::string>* names) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return StatusFromErrno(errno);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return StatusFromErrno(errno);
  }
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!IsSidecarName(name)) continue;
    struct stat st;
    // Skipping two bytes turns "._a" into "a". A dangling link still counts as a partner, and a
    // failure other than ENOENT lists nothing.
    if (fstatat(dirfd(dir), name.c_str() + 2, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      names->push_back(name);
    }
  }
  closedir(dir);
  return noErr;
}

}  // namespace platform::fs
