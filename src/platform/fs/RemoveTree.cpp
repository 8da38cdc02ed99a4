/*
 * RemoveTree opens the parent folder, hands the last component to RemoveTreeAt and, once that
 * succeeds, unlinks the sidecar. RemoveTreeAt works depth first and keeps each folder open while
 * its entries go, so the descriptors in use grow with the tree's depth. An entry already gone when
 * it is looked at or unlinked counts as removed.
 */
#include "platform/fs/RemoveTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/fs/AppleDouble.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/StatusFromErrno.h"
#include "platform/fs/detail/FreshFolders.h"

namespace platform::fs {

int RemoveTreeAt(int dirFd, const char* name) {
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dirFd, name, 0) == 0 || errno == ENOENT ? 0 : errno;
  int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  // What was opened must be the folder that was looked at, not one renamed there since.
  struct stat opened;
  if (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    close(fd);
    return EBUSY;
  }
  // Root may remove what it cannot read; anyone else needs to list and change it.
  if ((st.st_mode & 0700) != 0700) fchmod(fd, st.st_mode | 0700);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    int error = errno;
    close(fd);
    return error;
  }
  // All names are collected before the first removal, because changing a folder while readdir
  // walks it may affect what is listed.
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    std::string_view n = entry->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  int error = 0;
  for (const std::string& n : names) {
    if (int e = RemoveTreeAt(dirfd(dir), n.c_str())) error = error != 0 ? error : e;
  }
  closedir(dir);
  // With an entry left inside, removing the folder would fail as well, so the first error is
  // returned instead.
  if (error != 0) return error;
  return unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

OSErr RemoveTree(const std::string& path) {
  std::string name(HostBaseName(path));
  if (name.empty() || name == "." || name == ".." || name == "/") return paramErr;
  int dirFd = open(HostDirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno == ENOENT ? noErr : StatusFromErrno(errno);
  struct stat st;
  bool folder = fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  NoteChangeAt(path, folder);
  int error = RemoveTreeAt(dirFd, name.c_str());
  // The sidecar goes only after its object, so a failed removal leaves the two together; a path
  // that names a sidecar has no second one.
  if (error == 0 && !IsSidecarName(name)) {
    std::string sidecar = "._" + name;
    if (unlinkat(dirFd, sidecar.c_str(), 0) != 0 && errno != ENOENT) error = errno;
  }
  close(dirFd);
  return StatusFromErrno(error);
}

}  // namespace platform::fs
