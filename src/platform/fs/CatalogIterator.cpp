/*
 * Walks a host directory stream one entry at a time and turns each entry into a name and an
 * ObjectKind. Open stores the stream in dir_, Next advances it until an entry passes the filter,
 * and Close or the destructor releases it. A null dir_ stands for no open listing.
 */
#include "platform/fs/CatalogIterator.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/fs/AppleDouble.h"
#include "platform/fs/StatusFromErrno.h"

namespace platform::fs {

CatalogIterator::~CatalogIterator() { Close(); }

OSErr CatalogIterator::Open(const std::string& folder, bool followLink) {
  Close();
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  int fd = open(folder.c_str(), flags);
  if (fd < 0) return StatusFromErrno(errno);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    OSErr status = StatusFromErrno(errno);
    // fdopendir takes over fd only when it succeeds, so a failure leaves it to be closed here.
    close(fd);
    return status;
  }
  dir_ = dir;
  return noErr;
}

OSErr CatalogIterator::Next(std::string* name, ObjectKind* kind) {
  auto* dir = static_cast<DIR*>(dir_);
  if (dir == nullptr) return errFSNoMoreItems;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart.
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (entry == nullptr) return errno == 0 ? errFSNoMoreItems : StatusFromErrno(errno);
    std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == ".." || IsSidecarName(entryName)) continue;
    ObjectKind found = ObjectKind::kOther;
    switch (entry->d_type) {
      case DT_REG:
        found = ObjectKind::kFile;
        break;
      case DT_DIR:
        found = ObjectKind::kFolder;
        break;
      case DT_LNK:
        found = ObjectKind::kLink;
        break;
      case DT_UNKNOWN: {
        struct stat st;
        // The host gave no type, so ask for it; an entry that cannot be examined, such as one just
        // deleted, is skipped.
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) found = ObjectKind::kFile;
        if (S_ISDIR(st.st_mode)) found = ObjectKind::kFolder;
        if (S_ISLNK(st.st_mode)) found = ObjectKind::kLink;
        break;
      }
      default:
        break;
    }
    name->assign(entryName);
    *kind = found;
    return noErr;
  }
}

OSErr CatalogIterator::Close() {
  auto* dir = static_cast<DIR*>(dir_);
  dir_ = nullptr;
  if (dir == nullptr) return noErr;
  return closedir(dir) == 0 ? noErr : StatusFromErrno(errno);
}

}  // namespace platform::fs
