/*
 * Walks a folder tree depth first and gathers the path of each entry that is not a folder.
 * ListTreeFiles empties the caller's lists, starts the recursion at root and sorts what came back;
 * ListBelow appends to those same lists at each level, so nothing has to be merged. A folder that
 * cannot be opened ends the whole walk, its status passed up through every level.
 */
#include "platform/fs/TreeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fs/StatusFromErrno.h"

namespace platform::fs {
namespace {

OSErr ListBelow(int parent, const char* name, const std::string& prefix,
                std::vector<std::string>* relative, std::vector<std::string>* others) {
  // O_NOFOLLOW refuses a link put where the listing saw a folder, and also a root that is itself a
  // link.
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return StatusFromErrno(errno);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return StatusFromErrno(errno);
  }
  OSErr status = noErr;
  while (struct dirent* entry = readdir(dir)) {
    std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    // The listing's type where the file system gives one: a bundle's tree holds tens of
    // thousands of payloads, each looked up again for nothing otherwise.
    bool isFolder = entry->d_type == DT_DIR;
    bool isRegular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        status = StatusFromErrno(errno);
        break;
      }
      isFolder = S_ISDIR(st.st_mode);
      isRegular = S_ISREG(st.st_mode);
    }
    if (isFolder) {
      // With prefix "a/" and entry "b" the next level gets "a/b/", so its file "c" is listed as
      // "a/b/c".
      status = ListBelow(dirfd(dir), entry->d_name, prefix + entryName + "/", relative, others);
      if (status != noErr) break;
    } else if (others != nullptr && !isRegular) {
      others->push_back(prefix + entryName);
    } else {
      relative->push_back(prefix + entryName);
    }
  }
  closedir(dir);
  return status;
}

}  // namespace

OSErr ListTreeFiles(const std::string& root, std::vector<std::string>* relative,
                    std::vector<std::string>* others) {
  relative->clear();
  if (others != nullptr) others->clear();
  OSErr status = ListBelow(AT_FDCWD, root.c_str(), std::string(), relative, others);
  // Also done after a failure, when the lists hold only what was found before it.
  std::sort(relative->begin(), relative->end());
  if (others != nullptr) std::sort(others->begin(), others->end());
  return status;
}

}  // namespace platform::fs
