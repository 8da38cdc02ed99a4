/*
 * Creates, inspects, changes, renames and deletes file system objects through Linux calls and
 * returns failures as OSErr values. Most operations open the parent folder once and then work with
 * the object's name relative to that descriptor, so their steps act on one and the same folder.
 * Finder information lives beside the object in a "._NAME" sidecar, and the creating, renaming and
 * deleting code keeps the two in step. NoteChangeAt is told of a path before a delete or rename,
 * while NoteMade follows a successful creation. OpenStream stands apart: it opens by whole path
 * and checks the descriptor it got.
 */
#include "platform/fs/Catalog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/fs/AppleDouble.h"
#include "platform/fs/InvokingUser.h"
#include "platform/fs/OpenFolder.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/StatusFromErrno.h"
#include "platform/fs/WrittenVolumes.h"
#include "platform/fs/detail/Descriptor.h"
#include "platform/fs/detail/FreshFolders.h"
#include "platform/fs/detail/Sidecar.h"

namespace platform::fs {
namespace {

// Reads errno, so it must come before any clean-up call that could change it.
OSErr LastStatus() { return StatusFromErrno(errno); }

// Locked means no write bit for owner, group or others: 0444 and 0555 are locked, 0644 is not.
// Links are left out because their own mode bits carry no meaning on Linux.
bool IsLockedMode(mode_t mode) { return !S_ISLNK(mode) && (mode & 0222) == 0; }

// The lstat of path (with follow, its stat): 0, or -1 with errno set. It starts from the
// anchor of path's folder when one holds it (OpenFolder.h): the kernel takes a step per
// folder of a path, so looking at each object of a deep tree by its whole path took
// time that grew with the square of the depth.
int LookAt(const std::string& path, struct stat* st, bool follow = false) {
  OpenFolder folder;
  std::string name;
  if (folder.OpenAnchoredParentOf(path, &name)) {
    return fstatat(folder.Fd(), name.c_str(), st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
  }
  return follow ? stat(path.c_str(), st) : lstat(path.c_str(), st);
}

// Sockets, pipes and devices match no branch and keep the default kind. A length is given for
// regular files only.
void FillInfo(const struct stat& st, CatalogInfo* info) {
  *info = CatalogInfo();
  if (S_ISREG(st.st_mode)) {
    info->kind = ObjectKind::kFile;
  } else if (S_ISDIR(st.st_mode)) {
    info->kind = ObjectKind::kFolder;
  } else if (S_ISLNK(st.st_mode)) {
    info->kind = ObjectKind::kLink;
  }
  info->locked = IsLockedMode(st.st_mode);
  info->nodeID = st.st_ino;
  info->volumeID = st.st_dev;
  info->permissions = st.st_mode & 07777;
  info->dataLength = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  info->modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  info->accessed = {st.st_atim.tv_sec, st.st_atim.tv_nsec};
}

// An object with a sidecar's name could be taken for the sidecar of another.
void NoteMade(const std::string& path) {
  if (IsSidecarName(HostBaseName(path))) NoteChangeAt(path, false);
}

// A sidecar without its object belongs to nobody; it must not pass its metadata to a
// new object that takes the name.
void RemoveSidecar(const std::string& objectPath) {
  std::string sidecar = SidecarPathOf(objectPath);
  if (!sidecar.empty()) unlink(sidecar.c_str());
}

void RemoveSidecarAt(int dirFd, const std::string& name) {
  unlinkat(dirFd, ("._" + name).c_str(), 0);
}

// Removes the orphaned sidecars of the folder name in the open folder dirFd when they
// are all it holds.
bool RemoveOrphanedSidecars(int dirFd, const std::string& name) {
  int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (dir == nullptr) {
    // When fdopendir fails the descriptor still has to be closed here; after it succeeds, closedir
    // does that.
    CloseDescriptor(fd);
    return false;
  }
  std::vector<std::string> orphans;
  bool onlyOrphans = true;
  while (struct dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // Skipping two characters turns "._a" into "a", the object it would belong to. The name test
    // comes first and makes sure that something follows the prefix.
    if (!IsSidecarName(name) ||
        fstatat(dirfd(dir), entry->d_name + 2, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      onlyOrphans = false;
      break;
    }
    orphans.emplace_back(name);
  }
  // Nothing is removed until the whole folder has been read, so a folder that also holds real
  // objects keeps its sidecars.
  if (onlyOrphans) {
    for (const auto& name : orphans) unlinkat(dirfd(dir), name.c_str(), 0);
  }
  closedir(dir);
  return onlyOrphans;
}

// chmod of the object itself, never through a link, without a window in which the
// object could be swapped for one.
OSErr ChangeMode(const std::string& path, mode_t (*newMode)(mode_t, uint32_t), uint32_t arg) {
  OpenFolder folder;
  std::string name;
  // O_PATH with O_NOFOLLOW gets hold of the object itself, even a link, and needs no read
  // permission on it.
  constexpr int kFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  int fd = folder.OpenAnchoredParentOf(path, &name) ? openat(folder.Fd(), name.c_str(), kFlags)
                                                    : open(path.c_str(), kFlags);
  if (fd < 0) return LastStatus();
  struct stat st;
  OSErr status = noErr;
  if (fstat(fd, &st) != 0) {
    status = LastStatus();
  } else if (S_ISLNK(st.st_mode)) {
    status = paramErr;
  } else {
    mode_t mode = newMode(st.st_mode & 07777, arg);
    // fchmod does not work on an O_PATH descriptor. The /proc entry leads to the very object that
    // was opened and tested above, whatever the path names by now.
    std::string viaDescriptor = "/proc/self/fd/" + std::to_string(fd);
    if (chmod(viaDescriptor.c_str(), mode) != 0) {
      // Without /proc the plain call is the best there is.
      if (errno != ENOENT || chmod(path.c_str(), mode) != 0) status = LastStatus();
    }
  }
  CloseDescriptor(fd);
  return status;
}

// A mode string taken apart for OpenStream. The wish to truncate is kept apart from the flags
// instead of being O_TRUNC, so a file is emptied only after its type and lock have been checked.
struct OpenMode {
  int flags = 0;
  bool writes = false;
  bool truncate = false;
  bool exclusive = false;
  std::string fdopenMode;
};

bool ParseMode(const char* mode, OpenMode* out) {
  if (mode == nullptr) return false;
  std::string_view m = mode;
  if (m.empty()) return false;
  // The plus may stand anywhere, so "rb+" and "r+b" mean the same.
  bool plus = m.find('+') != std::string_view::npos;
  out->exclusive = m.find('x') != std::string_view::npos;
  switch (m[0]) {
    case 'r':
      out->flags = plus ? O_RDWR : O_RDONLY;
      out->writes = plus;
      break;
    case 'w':
      out->flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
      out->writes = out->truncate = true;
      break;
    case 'a':
      out->flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      out->writes = true;
      break;
    default:
      return false;
  }
  for (char c : m.substr(1)) {
    if (c != 'b' && c != '+' && c != 'x' && c != 'e') return false;
  }
  // "wb+x" becomes "w+": exclusive creation and close-on-exec are settled when the descriptor is
  // opened, and fdopen does not need them.
  out->fdopenMode = std::string(1, m[0]) + (plus ? "+" : "");
  return true;
}

}  // namespace

OSErr GetCatalogInfo(const std::string& path, CatalogInfo* info) {
  struct stat st;
  if (LookAt(path, &st) != 0) return LastStatus();
  FillInfo(st, info);
  return noErr;
}

// Judges a link by its own owner, not its target's, and answers false when the object cannot be
// looked at.
bool OwnedBySelfOrRoot(const std::string& path) {
  struct stat st;
  if (LookAt(path, &st) != 0) return false;
  return st.st_uid == 0 || st.st_uid == geteuid();
}

// Unlike GetCatalogInfo this describes what a link points to, so a link with a missing target is
// an error here.
OSErr GetTargetInfo(const std::string& path, CatalogInfo* info) {
  struct stat st;
  if (LookAt(path, &st, /*follow=*/true) != 0) return LastStatus();
  FillInfo(st, info);
  return noErr;
}

// What is made below is made relative to the folder that holds it, as OpenFolder.h
// reaches it.
OSErr CreateFile(const std::string& path, const FinderInfo& finderInfo) {
  OpenFolder folder;
  std::string name;
  if (OSErr status = folder.OpenParentOf(path, &name)) return status;
  const int dirFd = folder.Fd();
  NoteWrittenVolume(dirFd);
  // O_EXCL makes an existing object an error. Below this line the file is therefore known to be
  // new, which is why the failure path may delete it.
  int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return LastStatus();
  NoteMade(path);
  GiveToInvokingUser(fd, path);
  CloseDescriptor(fd);
  // Must come before the new sidecar is made, because its O_EXCL open would fail on a leftover
  // one.
  RemoveSidecarAt(dirFd, name);
  if (IsZero(finderInfo)) return noErr;

  const std::string sidecar = "._" + name;
  int side =
      openat(dirFd, sidecar.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  int error = side < 0 ? errno : 0;
  if (error == 0) {
    GiveToInvokingUser(side, SidecarPathOf(path));
    uint8_t head[kResourceForkOffset];
    // The fork length is 0, so the sidecar consists of the 82-byte head and nothing more.
    BuildAppleDoubleHead(finderInfo, 0, head);
    size_t done = 0;
    error = WriteAt(side, 0, head, sizeof head, &done);
    // Some file systems report a failed write only on close, so this result counts too, but an
    // earlier error is the one reported.
    int closeError = CloseDescriptor(side);
    if (error == 0) error = closeError;
  }
  // Both names are removed again, so that a failed call does not leave a file without the
  // information asked for.
  if (error != 0) {
    unlinkat(dirFd, sidecar.c_str(), 0);
    unlinkat(dirFd, name.c_str(), 0);
    return StatusFromErrno(error);
  }
  return noErr;
}

OSErr CreateFolder(const std::string& path) {
  OpenFolder folder;
  std::string name;
  if (OSErr status = folder.OpenParentOf(path, &name)) return status;
  NoteWrittenVolume(folder.Fd());
  if (mkdirat(folder.Fd(), name.c_str(), 0777) != 0) return LastStatus();
  NoteMade(path);
  // mkdirat returns no descriptor, so ownership is passed on by name here, unlike in CreateFile.
  GiveToInvokingUserAt(folder.Fd(), name, path);
  // OpenStream asks for this mark later to spare the sidecar removal for files it makes in the
  // folder.
  NoteFreshFolder(path);
  RemoveSidecarAt(folder.Fd(), name);
  return noErr;
}

OSErr CreateLink(const std::string& target, const std::string& path) {
  OpenFolder folder;
  std::string name;
  if (OSErr status = folder.OpenParentOf(path, &name)) return status;
  NoteWrittenVolume(folder.Fd());
  // The target is stored as given and need not exist; an object already at the new name makes the
  // call fail.
  if (symlinkat(target.c_str(), folder.Fd(), name.c_str()) != 0) return LastStatus();
  NoteMade(path);
  GiveToInvokingUserAt(folder.Fd(), name, path);
  RemoveSidecarAt(folder.Fd(), name);
  return noErr;
}

OSErr ReadLink(const std::string& path, std::string* target) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return LastStatus();
    // readlink cuts a long target without an error, so a result that fills the buffer may be
    // incomplete. A target of 300 bytes fills the first 256, and the second try with 512 returns
    // it whole.
    if (static_cast<size_t>(n) < buffer.size()) {
      target->assign(buffer.data(), static_cast<size_t>(n));
      return noErr;
    }
    buffer.resize(buffer.size() * 2);
  }
}

OSErr DeleteObject(const std::string& path) {
  OpenFolder folder;
  std::string name;
  if (OSErr status = folder.OpenParentOf(path, &name)) return status;
  const int dirFd = folder.Fd();
  struct stat st;
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastStatus();
  // The kernel looks at the permissions of the parent folder when it unlinks, not at the object's
  // own, so the lock has to be tested here.
  if (IsLockedMode(st.st_mode)) return fLckdErr;
  NoteChangeAt(path, S_ISDIR(st.st_mode));
  if (S_ISDIR(st.st_mode)) {
    if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
      int error = errno;
      // POSIX lets either code stand for a folder that is not empty.
      if (error != ENOTEMPTY && error != EEXIST) return StatusFromErrno(error);
      // A folder holding nothing but orphaned sidecars counts as empty: they are cleared and the
      // removal is tried once more. Anything else in it makes the folder busy.
      if (!RemoveOrphanedSidecars(dirFd, name)) return fBsyErr;
      if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) return LastStatus();
    }
  } else if (unlinkat(dirFd, name.c_str(), 0) != 0) {
    return LastStatus();
  }
  // Done last, so an object that could not be deleted keeps its metadata.
  RemoveSidecarAt(dirFd, name);
  return noErr;
}

// Unlike DeleteObject it does not test the lock, and it fails on a folder because unlinkat gets no
// AT_REMOVEDIR.
OSErr UnlinkObject(const std::string& path) {
  NoteChangeAt(path, false);
  OpenFolder folder;
  std::string name;
  if (OSErr status = folder.OpenParentOf(path, &name)) return status;
  if (unlinkat(folder.Fd(), name.c_str(), 0) != 0) return LastStatus();
  RemoveSidecarAt(folder.Fd(), name);
  return noErr;
}

OSErr RenameObject(const std::string& oldPath, const std::string& newPath) {
  OpenFolder from;
  OpenFolder to;
  std::string oldName;
  std::string newName;
  if (OSErr status = from.OpenParentOf(oldPath, &oldName)) return status;
  if (OSErr status = to.OpenParentOf(newPath, &newName)) return status;
  const int fromFd = from.Fd();
  const int toFd = to.Fd();
  struct stat st;
  if (fstatat(fromFd, oldName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastStatus();
  if (IsLockedMode(st.st_mode)) return fLckdErr;
  // Both names are announced, since the old one vanishes and the new one appears.
  NoteChangeAt(oldPath, S_ISDIR(st.st_mode));
  NoteChangeAt(newPath, S_ISDIR(st.st_mode));
  // The flag lets the kernel refuse an existing target and rename in a single step.
  if (renameat2(fromFd, oldName.c_str(), toFd, newName.c_str(), RENAME_NOREPLACE) != 0) {
    // EINVAL means the file system does not know the flag, ENOSYS that the kernel lacks the call.
    // Other errors, such as an existing target, are final.
    if (errno != EINVAL && errno != ENOSYS) return LastStatus();
    // A file system without the no-replace flag: check, then rename.
    struct stat existing;
    if (fstatat(toFd, newName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return dupFNErr;
    if (renameat(fromFd, oldName.c_str(), toFd, newName.c_str()) != 0) return LastStatus();
  }
  const std::string oldSidecar = "._" + oldName;
  const std::string newSidecar = "._" + newName;
  // The sidecar follows its object and replaces a leftover at the new name. If it cannot be moved,
  // usually because there is none, the leftover is removed so that the moved object does not
  // inherit it.
  if (renameat(fromFd, oldSidecar.c_str(), toFd, newSidecar.c_str()) != 0) {
    unlinkat(toFd, newSidecar.c_str(), 0);
  }
  return noErr;
}

// Locking clears all three write bits, unlocking gives back only the owner's: 0664 becomes 0444
// and then 0644.
OSErr SetLocked(const std::string& path, bool locked) {
  // The unary plus turns each lambda into a plain function pointer, because the two arms of the
  // conditional need a common type.
  return ChangeMode(
      path,
      locked ? +[](mode_t mode, uint32_t) -> mode_t { return mode & ~static_cast<mode_t>(0222); }
             : +[](mode_t mode, uint32_t) -> mode_t { return mode | S_IWUSR; },
      0);
}

OSErr SetPermissions(const std::string& path, uint32_t permissions) {
  // The current mode is ignored: the new bits replace it whole, and bits above 07777 are dropped.
  return ChangeMode(
      path, [](mode_t, uint32_t bits) -> mode_t { return static_cast<mode_t>(bits & 07777); },
      permissions);
}

OSErr SetTimes(const std::string& path, const Timestamp& modified, const Timestamp& accessed) {
  // utimensat expects the access time first, the reverse of this function's parameter order.
  struct timespec times[2];
  times[0].tv_sec = accessed.seconds;
  times[0].tv_nsec = accessed.nanoseconds;
  times[1].tv_sec = modified.seconds;
  times[1].tv_nsec = modified.nanoseconds;
  OpenFolder folder;
  std::string name;
  const bool anchored = folder.OpenAnchoredParentOf(path, &name);
  // Without an anchored folder the whole path is used from the current directory. For a link, its
  // own times are set, not the target's.
  if (utimensat(anchored ? folder.Fd() : AT_FDCWD, anchored ? name.c_str() : path.c_str(), times,
                AT_SYMLINK_NOFOLLOW) != 0) {
    return LastStatus();
  }
  return noErr;
}

OSErr ReadFinderInfo(const std::string& path, FinderInfo* info) {
  struct stat st;
  // The object itself must exist, or an orphaned sidecar could answer for it.
  if (LookAt(path, &st) != 0) return LastStatus();
  Sidecar sidecar;
  sidecar.OpenForReading(path);
  *info = sidecar.GetFinderInfo();
  return noErr;
}

OSErr ModifyFinderInfo(const std::string& path, const std::function<void(FinderInfo*)>& change) {
  struct stat st;
  if (LookAt(path, &st) != 0) return LastStatus();
  if (IsLockedMode(st.st_mode)) return fLckdErr;
  // Without a sidecar the information starts all zero; a change that leaves it so (the
  // Finder flags 0 of a new folder) has nothing to write, and no sidecar is made for it.
  std::string sidecarPath = SidecarPathOf(path);
  struct stat sidecarStat;
  std::optional<FinderInfo> fresh;
  // Only ENOENT proves that there is no sidecar; after another error the normal update below runs
  // and reports its own status.
  if (!sidecarPath.empty() && LookAt(sidecarPath, &sidecarStat) != 0 && errno == ENOENT) {
    FinderInfo info{};
    change(&info);
    if (IsZero(info)) return noErr;
    fresh = info;
  }
  Sidecar sidecar;
  if (OSErr status = sidecar.OpenForUpdate(path)) return status;
  FinderInfo info = sidecar.GetFinderInfo();
  // The trial run's result is used, so change is not called again. If a sidecar with information
  // has turned up in the meantime, change is applied to that instead and therefore runs a second
  // time.
  if (fresh && IsZero(info)) {
    info = *fresh;
  } else {
    change(&info);
  }
  sidecar.SetFinderInfo(info);
  return sidecar.Commit();
}

OSErr CanonicalPath(const std::string& path, std::string* canonical) {
  // With a null buffer realpath allocates the result, which has to be freed here.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return LastStatus();
  *canonical = resolved;
  free(resolved);
  return noErr;
}

FILE* OpenStream(const std::string& path, const char* mode, OSErr* status) {
  OSErr ignored;
  // Gives the code below a place to write to, so it need not test the pointer each time.
  if (status == nullptr) status = &ignored;
  OpenMode m;
  if (!ParseMode(mode, &m)) {
    *status = paramErr;
    return nullptr;
  }
  // O_NONBLOCK keeps the open from waiting on a pipe and is taken off again once the file has
  // proved regular. Reading may go through a link, writing may not.
  int flags = m.flags | O_CLOEXEC | O_NONBLOCK | (m.writes ? O_NOFOLLOW : 0);
  int fd = -1;
  bool created = false;
  if (flags & O_CREAT) {
    // Trying with O_EXCL first tells whether this call made the file, which decides on the checks
    // and the sidecar clean-up below.
    fd = open(path.c_str(), flags | O_EXCL, 0666);
    created = fd >= 0;
    // An existing file is no error unless the mode had an 'x'; the second open then takes it as it
    // is.
    if (fd < 0 && (errno != EEXIST || m.exclusive)) {
      *status = LastStatus();
      return nullptr;
    }
  }
  // O_CREAT is left out here, so a file that vanished since the first try gives an error instead
  // of an unnoticed creation.
  if (fd < 0) fd = open(path.c_str(), flags & ~O_CREAT);
  if (fd < 0) {
    *status = LastStatus();
    return nullptr;
  }
  // A file this open made (O_EXCL, never through a link) is a new, empty regular file
  // on which O_NONBLOCK changes nothing: none of the checks can fail for it.
  OSErr problem = noErr;
  if (!created) {
    // The checks go through the descriptor, so they hold for the file actually opened. Truncation
    // comes last, so a locked or non-regular file is left as it was.
    struct stat st;
    if (fstat(fd, &st) != 0) {
      problem = LastStatus();
    } else if (!S_ISREG(st.st_mode)) {
      problem = paramErr;
    } else if (m.writes && IsLockedMode(st.st_mode)) {
      problem = fLckdErr;
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
               (m.truncate && ftruncate(fd, 0) != 0)) {
      problem = LastStatus();
    }
  }
  if (problem != noErr) {
    CloseDescriptor(fd);
    *status = problem;
    return nullptr;
  }
  if (created) {
    NoteMade(path);
    GiveToInvokingUser(fd, path);
    // A folder this process made and nothing has changed in since holds no one else's
    // sidecar: a builder making thousands of payload files in one spares a look-up
    // under that folder's lock for each.
    if (!IsFreshFolder(HostDirName(path))) RemoveSidecar(path);
  }
  // From here the stream owns the descriptor, and fclose closes it.
  FILE* stream = fdopen(fd, m.fdopenMode.c_str());
  if (stream == nullptr) {
    *status = LastStatus();
    // A failed fdopen leaves the descriptor open; the status is taken first because closing may
    // change errno.
    CloseDescriptor(fd);
    return nullptr;
  }
  *status = noErr;
  return stream;
}

}  // namespace platform::fs
