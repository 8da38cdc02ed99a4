/*
 * Marks a folder as in use by holding an exclusive flock on a descriptor of the folder itself.
 * MakeLocked creates and locks it, Unlock or the destructor lets go by closing the descriptor, and
 * RemoveAbandonedFolder deletes a folder only after winning the same lock without waiting.
 */
#include "platform/fs/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/Catalog.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/RemoveTree.h"
#include "platform/fs/StatusFromErrno.h"
#include "platform/fs/detail/Descriptor.h"

namespace platform::fs {

FolderLock::~FolderLock() { Unlock(); }

void FolderLock::Unlock() {
  CloseDescriptor(fd_);
  fd_ = -1;
}

OSErr FolderLock::MakeLocked(const std::string& path) {
  Unlock();
  if (OSErr status = CreateFolder(path)) return status;
  fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because Unlock and rmdir may overwrite errno.
    int error = errno;
    Unlock();
    rmdir(path.c_str());
    return StatusFromErrno(error);
  }
  return noErr;
}

OSErr RemoveAbandonedFolder(const std::string& path) {
  std::string name(HostBaseName(path));
  // These names do not identify an entry that can be removed from its parent.
  if (name.empty() || name == "." || name == ".." || name == "/") return paramErr;
  int parent = open(HostDirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return StatusFromErrno(errno);
  int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  OSErr status = noErr;
  struct stat st;
  struct stat now;
  if (fd < 0) {
    status = errno == ENOENT ? noErr : StatusFromErrno(errno);
  } else if (fstat(fd, &st) != 0) {
    status = StatusFromErrno(errno);
  } else if (st.st_uid != geteuid()) {
    status = permErr;
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another open descriptor holds the lock, so the folder is in use.
    status = errno == EWOULDBLOCK ? fBsyErr : StatusFromErrno(errno);
  } else if (fstatat(parent, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
             now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    // Renamed since it was looked at: what has the name now was not.
    status = fBsyErr;
  } else {
    // fd stays open until the tree is gone, so the lock is held throughout the removal.
    status = StatusFromErrno(RemoveTreeAt(parent, name.c_str()));
  }
  CloseDescriptor(fd);
  CloseDescriptor(parent);
  return status;
}

}  // namespace platform::fs
