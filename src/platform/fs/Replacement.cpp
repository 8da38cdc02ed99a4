#include "platform/fs/Replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/fs/AppleDouble.h"
#include "platform/fs/InvokingUser.h"
#include "platform/fs/OpenFolder.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/RemoveTree.h"
#include "platform/fs/StatusFromErrno.h"
#include "platform/fs/WrittenVolumes.h"
#include "platform/fs/detail/Descriptor.h"
#include "platform/fs/detail/FreshFolders.h"

namespace platform::fs {
namespace {

constexpr std::string_view kPrefix = kTemporaryPrefix;
constexpr std::string_view kPendingMark = "-s";
constexpr int kNameAttempts = 1000;

// A folder this process makes temporary objects in, while it has any there: they are
// made, renamed and removed relative to its descriptor, and the process holds the
// folder's lock shared for that time (see HoldFolder).
struct HeldFolder {
  OpenFolder folder;
  OSErr status = noErr;  // of opening the folder
  int fd = -1;           // the folder, locked shared; -1 when it could not be locked
  int objects = 0;
};

struct Registry {
  std::mutex lock;
  std::unordered_set<std::string> cleaned;
  std::vector<std::string> underConstruction;
  std::unordered_map<std::string, HeldFolder> held;          // by folder
  std::unordered_map<std::string, std::string> temporaries;  // temporary -> its folder
};

Registry& State() {
  static auto* registry = new Registry;
  return *registry;
}

// IsUnderConstruction with the registry locked.
bool BuiltBelow(const Registry& r, const std::string& folder) {
  for (const std::string& root : r.underConstruction) {
    if (folder.size() >= root.size() && folder.compare(0, root.size(), root) == 0 &&
        (folder.size() == root.size() || folder[root.size()] == '/')) {
      return true;
    }
  }
  return false;
}

std::atomic<uint64_t> nameCounter{0};

std::string NewTemporaryName() {
  return std::string(kPrefix) + std::to_string(getpid()) + "-" + std::to_string(++nameCounter);
}

bool IsLockedMode(mode_t mode) { return !S_ISLNK(mode) && (mode & 0222) == 0; }

OSErr LastStatus() { return StatusFromErrno(errno); }

// As root, nothing is written into or removed from a folder of another user, nor below
// one: its owner could move what root makes there, or put a link on the way to a folder
// only root may change (an unsafe path transition). The user a run under sudo or pkexec
// is for is not another user. afpAccessDenied when a folder from folder up to the root
// is another user's.
OSErr CheckOwners(const std::string& folder) {
  if (geteuid() != 0) return noErr;
  InvokingUser user;
  const uid_t allowed = FindInvokingUser(&user) ? user.uid : 0;
  std::string path = folder;
  for (int depth = 0; depth < 4096 && !path.empty(); ++depth) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return noErr;  // the caller finds out what is missing
    if (st.st_uid != 0 && st.st_uid != allowed) return afpAccessDenied;
    if (path == "/") break;
    path = HostDirName(path);
  }
  return noErr;
}

// A folder that is locked is not written into, by anyone: root passes the permission
// bits, so they are looked at here, on the folder as it is open. Folders this process
// made itself are not locked.
OSErr CheckFolderWritable(const OpenFolder& open, const std::string& folder) {
  if (IsFreshFolder(folder) || IsUnderConstruction(folder)) return noErr;
  struct stat st;
  if (fstat(open.Fd(), &st) != 0) return LastStatus();
  if (IsLockedMode(st.st_mode)) return fLckdErr;
  if (geteuid() == 0 && st.st_uid != 0) {
    InvokingUser user;
    if (!FindInvokingUser(&user) || st.st_uid != user.uid) return afpAccessDenied;
  }
  return CheckOwners(folder);
}

// Whether anything at or below the entry is locked (links are never locked), or is a
// folder this process could not empty: a folder replaced as a whole must be able to go.
bool HoldsLocked(int dirFd, const char* name) {
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (IsLockedMode(st.st_mode)) return true;
  if (!S_ISDIR(st.st_mode)) return false;
  if (faccessat(dirFd, name, W_OK | X_OK | R_OK, AT_EACCESS) != 0) return true;
  int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return false;
  }
  bool locked = false;
  while (struct dirent* entry = readdir(dir)) {
    std::string_view n = entry->d_name;
    if (n == "." || n == "..") continue;
    if (HoldsLocked(dirfd(dir), entry->d_name)) {
      locked = true;
      break;
    }
  }
  closedir(dir);
  return locked;
}

struct Binding {
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime = 0;  // nanoseconds
};

int64_t MtimeOf(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The object a pending sidecar's name binds it to.
bool ParseBinding(std::string_view name, Binding* binding) {
  size_t mark = name.rfind(kPendingMark);
  if (mark == std::string_view::npos) return false;
  std::string_view rest = name.substr(mark + kPendingMark.size());
  const char* p = rest.data();
  const char* end = rest.data() + rest.size();
  auto read = [&](auto* value, bool last) {
    auto result = std::from_chars(p, end, *value);
    if (result.ec != std::errc()) return false;
    p = result.ptr;
    if (last) return p == end;
    if (p == end || *p != '-') return false;
    ++p;
    return true;
  };
  return read(&binding->inode, false) && read(&binding->size, false) && read(&binding->mtime, true);
}

// Completes or removes, in the open folder fd, the temporary objects and pending
// sidecars that runs of this user left, when no run holds the folder's lock: each
// entry must be this user's, and a pending sidecar completes only the change of an
// object of this user that is still as the name binds it. One listing finds every
// leftover's object; only where the listing's numbers are not the objects' own is
// each entry looked at, once.
void CleanLeftovers(int fd) {
  int listing = dup(fd);
  DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
  if (dir == nullptr) {
    CloseDescriptor(listing);
    return;
  }
  const uid_t self = geteuid();
  auto ours = [&](const std::string& name, struct stat* st) {
    return fstatat(fd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 && st->st_uid == self;
  };
  std::vector<std::string> leftovers;
  std::unordered_map<uint64_t, std::string> byInode;
  while (struct dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (IsTemporaryName(name)) {
      leftovers.emplace_back(name);
    } else if (!IsSidecarName(name)) {
      byInode.emplace(entry->d_ino, std::string(name));
    }
  }
  closedir(dir);
  bool looked = false;
  auto find = [&](uint64_t inode, struct stat* st) -> const std::string* {
    auto it = byInode.find(inode);
    if (it != byInode.end() && ours(it->second, st) && st->st_ino == inode) return &it->second;
    if (looked) return nullptr;
    // Some file systems list other numbers than they report for the object.
    looked = true;
    std::unordered_map<uint64_t, std::string> reported;
    for (auto& [listed, name] : byInode) {
      struct stat entry;
      if (fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        reported.emplace(entry.st_ino, std::move(name));
      }
    }
    byInode = std::move(reported);
    it = byInode.find(inode);
    if (it != byInode.end() && ours(it->second, st) && st->st_ino == inode) return &it->second;
    return nullptr;
  };
  for (const std::string& name : leftovers) {
    struct stat pendingStat;
    if (!ours(name, &pendingStat)) continue;
    Binding binding;
    if (!IsSidecarName(name) && S_ISREG(pendingStat.st_mode) && ParseBinding(name, &binding)) {
      // A change that was cut short between its two renames is completed.
      struct stat st;
      const std::string* owner = find(binding.inode, &st);
      if (owner != nullptr && st.st_size == binding.size && MtimeOf(st) == binding.mtime) {
        std::string sidecar = "._" + *owner;
        if (pendingStat.st_size == 0) {
          unlinkat(fd, sidecar.c_str(), 0);
        } else if (renameat(fd, name.c_str(), fd, sidecar.c_str()) == 0) {
          continue;
        }
      }
    }
    RemoveTreeAt(fd, name.c_str());
  }
}

// Takes the folder's lock shared, without waiting long: someone else who holds it
// whole (a run cleaning up, or anyone who can read the folder) only delays the lock,
// never the installation.
void LockShared(int fd) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
    usleep(2000);
  }
}

// Before the first temporary object of this process in folder: the process holds the
// folder's lock shared for as long as it has temporary objects there, and when nobody
// else holds it (no other run is working in the folder), first completes or removes
// what killed runs left there (RemoveLeftovers). Folders this process made itself
// hold nobody's leftovers and need no lock. Called with the registry locked.
HeldFolder& HoldFolder(Registry& r, const std::string& folder) {
  HeldFolder& held = r.held[folder];
  if (held.objects++ > 0) return held;
  held.status = held.folder.Open(folder);
  if (held.status != noErr || IsFreshFolder(folder) || BuiltBelow(r, folder)) return held;
  // A lock of its own, apart from the descriptor others of this process may share.
  held.fd = openat(held.folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held.fd < 0) return held;
  if (r.cleaned.insert(folder).second && flock(held.fd, LOCK_EX | LOCK_NB) == 0) {
    CleanLeftovers(held.fd);
  }
  // From whole to shared; another run may take it whole in between, when this process
  // has nothing of its own in the folder yet.
  LockShared(held.fd);
  return held;
}

// The folder a temporary object of this process was made in, as it was opened then;
// opened again when it is not held (an object of another process's making).
OSErr FolderOf(const std::string& temp, OpenFolder* folder) {
  {
    Registry& r = State();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.temporaries.find(temp);
    if (it != r.temporaries.end()) {
      auto held = r.held.find(it->second);
      if (held != r.held.end() && held->second.folder.IsOpen()) {
        *folder = held->second.folder;
        return noErr;
      }
    }
  }
  std::string name;
  return folder->OpenParentOf(temp, &name);
}

// After the last of them is committed or removed.
void ReleaseFolder(Registry& r, const std::string& temp) {
  auto it = r.temporaries.find(temp);
  if (it == r.temporaries.end()) return;
  auto held = r.held.find(it->second);
  r.temporaries.erase(it);
  if (held == r.held.end() || --held->second.objects > 0) return;
  CloseDescriptor(held->second.fd);
  r.held.erase(held);
}

// A temporary object is committed or removed: it is no longer under construction, and
// its folder's lock goes with the last of them.
void Forget(const std::string& temp) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  auto& list = r.underConstruction;
  for (auto it = list.begin(); it != list.end();) {
    it = *it == temp ? list.erase(it) : std::next(it);
  }
  ReleaseFolder(r, temp);
}

// Makes a temporary object in folder under a fresh name with make(folder descriptor,
// name, path): the host error number, 0 when made; EEXIST tries another name. *made
// gets the folder as it was opened.
template <typename Make>
OSErr MakeTemporary(const std::string& folder, Make make, std::string* path, OpenFolder* made) {
  Registry& r = State();
  std::unique_lock<std::mutex> hold(r.lock);
  HeldFolder& entry = HoldFolder(r, folder);
  OpenFolder open = entry.folder;
  OSErr status = entry.status;
  hold.unlock();
  if (status == noErr) status = CheckFolderWritable(open, folder);
  for (int attempt = 0; status == noErr; ++attempt) {
    if (attempt == kNameAttempts) {
      status = ioErr;
      break;
    }
    std::string name = NewTemporaryName();
    std::string candidate = HostJoin(folder, name);
    int error = make(open.Fd(), name, candidate);
    if (error == 0) {
      hold.lock();
      r.temporaries.emplace(candidate, folder);
      *path = std::move(candidate);
      if (made != nullptr) *made = std::move(open);
      return noErr;
    }
    if (error != EEXIST) status = StatusFromErrno(error);
  }
  hold.lock();
  HeldFolder& held = r.held[folder];
  if (--held.objects == 0) {
    CloseDescriptor(held.fd);
    r.held.erase(folder);
  }
  return status;
}

// Puts the object named from in the open folder fromFd in the place of the one named to
// in toFd, as SwapIntoPlace does; *old gets the name the old object has now in fromFd.
OSErr SwapAt(int fromFd, const std::string& from, int toFd, const std::string& to,
             std::string* old) {
  if (renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_EXCHANGE) == 0) {
    *old = from;
    return noErr;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return LastStatus();
  std::string aside = from + "-old";
  if (renameat(toFd, to.c_str(), fromFd, aside.c_str()) != 0) return LastStatus();
  if (renameat(fromFd, from.c_str(), toFd, to.c_str()) != 0) {
    OSErr status = LastStatus();
    renameat(fromFd, aside.c_str(), toFd, to.c_str());
    return status;
  }
  *old = std::move(aside);
  return noErr;
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
  if (IsSidecarName(name)) name.remove_prefix(2);
  return name.substr(0, kPrefix.size()) == kPrefix;
}

OSErr CreateTemporaryFile(const std::string& folder, int* fd, std::string* path, OpenFolder* in) {
  *fd = -1;
  return MakeTemporary(
      folder,
      [fd](int dirFd, const std::string& name, const std::string& candidate) {
        NoteWrittenVolume(dirFd);
        *fd =
            openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (*fd < 0) return errno;
        GiveToInvokingUser(*fd, candidate);
        return 0;
      },
      path, in);
}

OSErr CreateTemporaryFolder(const std::string& folder, std::string* path) {
  OSErr status = MakeTemporary(
      folder,
      [](int dirFd, const std::string& name, const std::string& candidate) {
        NoteWrittenVolume(dirFd);
        if (mkdirat(dirFd, name.c_str(), 0777) != 0) return errno;
        GiveToInvokingUserAt(dirFd, name, candidate);
        return 0;
      },
      path, nullptr);
  if (status != noErr) return status;
  NoteFreshFolder(*path);
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  r.underConstruction.push_back(*path);
  return noErr;
}

OSErr CreateTemporaryLink(const std::string& folder, const std::string& text, std::string* path) {
  return MakeTemporary(
      folder,
      [&text](int dirFd, const std::string& name, const std::string& candidate) {
        NoteWrittenVolume(dirFd);
        if (symlinkat(text.c_str(), dirFd, name.c_str()) != 0) return errno;
        GiveToInvokingUserAt(dirFd, name, candidate);
        return 0;
      },
      path, nullptr);
}

bool IsUnderConstruction(const std::string& folder) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  return BuiltBelow(r, folder);
}

OSErr CheckReplaceable(const std::string& target, bool wholeTree) {
  OpenFolder folder;
  std::string name;
  if (OSErr status = folder.OpenParentOf(target, &name)) return status;
  if (OSErr status = CheckFolderWritable(folder, HostDirName(target))) return status;
  struct stat st;
  if (fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? noErr : LastStatus();
  }
  if (IsLockedMode(st.st_mode)) return fLckdErr;
  if (S_ISDIR(st.st_mode)) {
    if (OSErr status = CheckOwners(target)) return status;
  }
  if (!wholeTree || !S_ISDIR(st.st_mode)) return noErr;
  return HoldsLocked(folder.Fd(), name.c_str()) ? fLckdErr : noErr;
}

OSErr CommitObject(const std::string& temp, const std::string& target, bool replace) {
  const std::string folder = HostDirName(target);
  const std::string tempName(HostBaseName(temp));
  const std::string targetName(HostBaseName(target));
  if (HostDirName(temp) != folder || SidecarPathOf(temp).empty() || SidecarPathOf(target).empty()) {
    return paramErr;
  }
  // Everything happens in the folder the temporary object was made in.
  OpenFolder open;
  if (OSErr status = FolderOf(temp, &open)) return status;
  const int fd = open.Fd();
  struct stat made;
  if (fstatat(fd, tempName.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0) return LastStatus();
  struct stat old;
  bool exists = fstatat(fd, targetName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return LastStatus();
  if (exists) {
    if (!replace) return dupFNErr;
    if (IsLockedMode(old.st_mode)) return fLckdErr;
    if (S_ISDIR(old.st_mode) && !S_ISDIR(made.st_mode)) return paramErr;
  }
  const std::string tempSidecar = "._" + tempName;
  const std::string targetSidecar = "._" + targetName;
  struct stat side;
  bool newSidecar =
      fstatat(fd, tempSidecar.c_str(), &side, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(side.st_mode);
  // An orphaned sidecar under the target's name goes too; a folder this process made
  // can hold none.
  bool oldSidecar = (exists || !IsFreshFolder(folder)) &&
                    fstatat(fd, targetSidecar.c_str(), &side, AT_SYMLINK_NOFOLLOW) == 0;

  // The sidecar waits under a name bound to the object it belongs to.
  std::string pending;
  if (newSidecar || oldSidecar) {
    pending = tempName + std::string(kPendingMark) + std::to_string(made.st_ino) + "-" +
              std::to_string(made.st_size) + "-" + std::to_string(MtimeOf(made));
    if (newSidecar) {
      if (renameat(fd, tempSidecar.c_str(), fd, pending.c_str()) != 0) return LastStatus();
    } else {
      int marker =
          openat(fd, pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (marker < 0) return LastStatus();
      GiveToInvokingUser(marker, HostJoin(folder, pending));
      CloseDescriptor(marker);
    }
  }
  auto undoPending = [&] {
    if (pending.empty()) return;
    if (newSidecar) {
      renameat(fd, pending.c_str(), fd, tempSidecar.c_str());
    } else {
      unlinkat(fd, pending.c_str(), 0);
    }
  };

  // The moment of the change.
  std::string oldAt;  // the name the old object has now, for it to go last
  int result;
  if (!exists) {
    result = renameat2(fd, tempName.c_str(), fd, targetName.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      struct stat again;
      if (fstatat(fd, targetName.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
      } else {
        result = renameat(fd, tempName.c_str(), fd, targetName.c_str());
      }
    }
  } else if (S_ISDIR(old.st_mode) || S_ISDIR(made.st_mode)) {
    OSErr swapped = SwapAt(fd, tempName, fd, targetName, &oldAt);
    if (swapped != noErr) {
      undoPending();
      return swapped;
    }
    result = 0;
  } else {
    // The old file keeps a hidden name until its sidecar's change is done too: freeing
    // its blocks (tens of milliseconds for a large one) is then not part of the
    // rename, during which a kill would still leave the new data with the old sidecar.
    if (!pending.empty() && S_ISREG(old.st_mode)) {
      std::string kept = tempName + "-old";
      if (linkat(fd, targetName.c_str(), fd, kept.c_str(), 0) == 0) oldAt = std::move(kept);
    }
    result = renameat(fd, tempName.c_str(), fd, targetName.c_str());
  }
  if (result != 0) {
    OSErr status = LastStatus();
    undoPending();
    if (!oldAt.empty()) unlinkat(fd, oldAt.c_str(), 0);
    return status;
  }

  if (!pending.empty()) {
    if (newSidecar) {
      renameat(fd, pending.c_str(), fd, targetSidecar.c_str());
    } else {
      unlinkat(fd, targetSidecar.c_str(), 0);
      unlinkat(fd, pending.c_str(), 0);
    }
  }
  if (S_ISDIR(made.st_mode)) NoteChangeAt(temp, true);
  if (!oldAt.empty()) RemoveTreeAt(fd, oldAt.c_str());
  Forget(temp);
  return noErr;
}

OSErr SwapIntoPlace(const std::string& made, const std::string& target, std::string* old) {
  OpenFolder from;
  OpenFolder to;
  std::string madeName;
  std::string targetName;
  if (OSErr status = from.OpenParentOf(made, &madeName)) return status;
  if (OSErr status = to.OpenParentOf(target, &targetName)) return status;
  std::string oldName;
  if (OSErr status = SwapAt(from.Fd(), madeName, to.Fd(), targetName, &oldName)) return status;
  *old = HostJoin(HostDirName(made), oldName);
  return noErr;
}

OSErr RemoveTemporary(const std::string& temp) {
  OpenFolder open;
  int error = 0;
  if (OSErr status = FolderOf(temp, &open)) {
    Forget(temp);
    return status;
  }
  const std::string name(HostBaseName(temp));
  error = RemoveTreeAt(open.Fd(), name.c_str());
  const std::string sidecar = "._" + name;
  if (unlinkat(open.Fd(), sidecar.c_str(), 0) != 0 && errno != ENOENT && error == 0) {
    error = errno;
  }
  Forget(temp);
  return StatusFromErrno(error);
}

void RemoveLeftovers(const std::string& folder) {
  if (IsFreshFolder(folder) || IsUnderConstruction(folder)) return;
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.held.count(folder) != 0 || !r.cleaned.insert(folder).second) return;
  OpenFolder open;
  if (open.Open(folder) != noErr) return;
  int fd = openat(open.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) CleanLeftovers(fd);
  CloseDescriptor(fd);
}

}  // namespace platform::fs
