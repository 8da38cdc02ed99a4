/*
 * Answers questions about a place on disk from stat, statvfs and faccessat, keeping no state
 * between calls. GetVolumeRoom needs a path that exists, and NearestExistingFolder can supply one
 * for a path still to be made; GetWriteAccess judges such a folder, and GetPlacedObject tells what
 * is already at the path itself.
 */
#include "platform/fs/WritePlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/PathConversion.h"
#include "platform/fs/StatusFromErrno.h"

namespace platform::fs {

OSErr GetVolumeRoom(const std::string& path, VolumeRoom* room) {
  *room = VolumeRoom();
  struct stat st;
  struct statvfs vfs;
  if (stat(path.c_str(), &st) != 0 || statvfs(path.c_str(), &vfs) != 0) {
    return StatusFromErrno(errno);
  }
  room->volumeID = st.st_dev;
  // f_bavail counts fragments, with f_bsize standing in when no fragment size is given: 1000 free
  // fragments of 4096 bytes make 4096000 available.
  const uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  room->blockSize = unit != 0 ? unit : 1;
  room->available = static_cast<uint64_t>(vfs.f_bavail) * unit;
  room->countsObjects = vfs.f_files != 0;
  room->objectsAvailable = static_cast<uint64_t>(vfs.f_favail);
  room->nameMax = vfs.f_namemax;
  // Up the folders while they are on the same device.
  std::string mount = S_ISDIR(st.st_mode) ? path : HostDirName(path);
  // With /mnt/d on its own device, /mnt/d/a/b climbs to /mnt/d and stops, as /mnt has another
  // st_dev.
  while (mount != "/") {
    std::string parent = HostDirName(mount);
    struct stat up;
    if (stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    mount = parent;
  }
  room->mountPoint = mount;
  return noErr;
}

WriteAccess GetWriteAccess(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return WriteAccess::kMissing;
  struct statvfs vfs;
  if (statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0) {
    return WriteAccess::kReadOnly;
  }
  // Asked before faccessat, which would let root through whatever the mode bits say.
  if ((st.st_mode & 0222) == 0) return WriteAccess::kLocked;
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
    return WriteAccess::kAllowed;
  }
  return errno == EROFS ? WriteAccess::kReadOnly : WriteAccess::kDenied;
}

std::string NearestExistingFolder(const std::string& path) {
  std::string folder = path.empty() ? "/" : path;
  struct stat st;
  while (folder != "/" && (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    folder = HostDirName(folder);
    if (folder.empty()) return "/";
  }
  return folder;
}

void GetPlacedObject(const std::string& path, PlacedObject* object) {
  *object = PlacedObject();
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  object->exists = true;
  object->isFolder = S_ISDIR(st.st_mode);
  object->locked = !S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0;
  // st_blocks counts units of 512 bytes whatever the file system's block size: 8 of them are 4096
  // bytes.
  object->allocated = static_cast<uint64_t>(st.st_blocks) * 512;
}

}  // namespace platform::fs
