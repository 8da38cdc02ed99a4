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
#include "platform/fs/PathConversion.h"
#include "platform/fs/RemoveTree.h"
#include "platform/fs/StatusFromErrno.h"
#include "platform/fs/detail/Descriptor.h"
#include "platform/fs/detail/FreshFolders.h"

namespace platform::fs {
namespace {

constexpr std::string_view kPrefix = kTemporaryPrefix;
constexpr std::string_view kPendingMark = "-s";
constexpr int kNameAttempts = 1000;

// A folder this process makes temporary objects in, while it has any there: it holds
// the folder's lock shared for that time (see HoldFolder).
struct HeldFolder {
  int fd = -1;  // the folder, locked shared; -1 when it could not be locked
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
// bits, so they are looked at here. Folders this process made itself are not locked.
OSErr CheckFolderWritable(const std::string& folder) {
  if (IsFreshFolder(folder) || IsUnderConstruction(folder)) return noErr;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return LastStatus();
  if (!S_ISDIR(st.st_mode)) return dirNFErr;
  if (IsLockedMode(st.st_mode)) return fLckdErr;
  return CheckOwners(folder);
}

int RemovePath(const std::string& path) {
  std::string folder = HostDirName(path);
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno;
  std::string name(HostBaseName(path));
  int error = RemoveTreeAt(dirFd, name.c_str());
  close(dirFd);
  return error;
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
void HoldFolder(Registry& r, const std::string& folder) {
  HeldFolder& held = r.held[folder];
  if (held.objects++ > 0 || IsFreshFolder(folder) || BuiltBelow(r, folder)) return;
  held.fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held.fd < 0) return;
  if (r.cleaned.insert(folder).second && flock(held.fd, LOCK_EX | LOCK_NB) == 0) {
    CleanLeftovers(held.fd);
  }
  // From whole to shared; another run may take it whole in between, when this process
  // has nothing of its own in the folder yet.
  LockShared(held.fd);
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

// Makes a temporary object in folder under a fresh name with make (the host error
// number, 0 when made; EEXIST tries another name).
template <typename Make>
OSErr MakeTemporary(const std::string& folder, Make make, std::string* path) {
  Registry& r = State();
  std::unique_lock<std::mutex> hold(r.lock);
  HoldFolder(r, folder);
  hold.unlock();
  OSErr status = CheckFolderWritable(folder);
  for (int attempt = 0; status == noErr; ++attempt) {
    if (attempt == kNameAttempts) {
      status = ioErr;
      break;
    }
    std::string candidate = HostJoin(folder, NewTemporaryName());
    int error = make(candidate);
    if (error == 0) {
      hold.lock();
      r.temporaries.emplace(candidate, folder);
      *path = std::move(candidate);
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

}  // namespace

bool IsTemporaryName(std::string_view name) {
  if (IsSidecarName(name)) name.remove_prefix(2);
  return name.substr(0, kPrefix.size()) == kPrefix;
}

OSErr CreateTemporaryFile(const std::string& folder, int* fd, std::string* path) {
  *fd = -1;
  return MakeTemporary(
      folder,
      [fd](const std::string& candidate) {
        *fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (*fd < 0) return errno;
        GiveToInvokingUser(*fd, candidate);
        return 0;
      },
      path);
}

OSErr CreateTemporaryFolder(const std::string& folder, std::string* path) {
  OSErr status = MakeTemporary(
      folder,
      [](const std::string& candidate) {
        if (mkdir(candidate.c_str(), 0777) != 0) return errno;
        GiveToInvokingUser(-1, candidate);
        return 0;
      },
      path);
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
      [&text](const std::string& candidate) {
        if (symlink(text.c_str(), candidate.c_str()) != 0) return errno;
        GiveToInvokingUser(-1, candidate);
        return 0;
      },
      path);
}

bool IsUnderConstruction(const std::string& folder) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  return BuiltBelow(r, folder);
}

OSErr CheckReplaceable(const std::string& target, bool wholeTree) {
  if (OSErr status = CheckFolderWritable(HostDirName(target))) return status;
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return errno == ENOENT ? noErr : LastStatus();
  if (IsLockedMode(st.st_mode)) return fLckdErr;
  if (S_ISDIR(st.st_mode)) {
    if (OSErr status = CheckOwners(target)) return status;
  }
  if (!wholeTree || !S_ISDIR(st.st_mode)) return noErr;
  std::string folder = HostDirName(target);
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return LastStatus();
  std::string name(HostBaseName(target));
  bool locked = HoldsLocked(dirFd, name.c_str());
  close(dirFd);
  return locked ? fLckdErr : noErr;
}

OSErr CommitObject(const std::string& temp, const std::string& target, bool replace) {
  struct stat made;
  if (lstat(temp.c_str(), &made) != 0) return LastStatus();
  std::string folder = HostDirName(target);
  struct stat old;
  bool exists = lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return LastStatus();
  if (exists) {
    if (!replace) return dupFNErr;
    if (IsLockedMode(old.st_mode)) return fLckdErr;
    if (S_ISDIR(old.st_mode) && !S_ISDIR(made.st_mode)) return paramErr;
  }
  std::string tempSidecar = SidecarPathOf(temp);
  std::string targetSidecar = SidecarPathOf(target);
  if (tempSidecar.empty() || targetSidecar.empty()) return paramErr;
  struct stat side;
  bool newSidecar = lstat(tempSidecar.c_str(), &side) == 0 && S_ISREG(side.st_mode);
  // An orphaned sidecar under the target's name goes too; a folder this process made
  // can hold none.
  bool oldSidecar = (exists || !IsFreshFolder(folder)) && lstat(targetSidecar.c_str(), &side) == 0;

  // The sidecar waits under a name bound to the object it belongs to.
  std::string pending;
  if (newSidecar || oldSidecar) {
    pending = temp + std::string(kPendingMark) + std::to_string(made.st_ino) + "-" +
              std::to_string(made.st_size) + "-" + std::to_string(MtimeOf(made));
    if (newSidecar) {
      if (rename(tempSidecar.c_str(), pending.c_str()) != 0) return LastStatus();
    } else {
      int marker =
          open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (marker < 0) return LastStatus();
      GiveToInvokingUser(marker, pending);
      CloseDescriptor(marker);
    }
  }
  auto undoPending = [&] {
    if (pending.empty()) return;
    if (newSidecar) {
      rename(pending.c_str(), tempSidecar.c_str());
    } else {
      unlink(pending.c_str());
    }
  };

  // The moment of the change.
  std::string oldAt;  // where the old object is now, for it to go last
  int result;
  if (!exists) {
    result = renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      struct stat again;
      if (lstat(target.c_str(), &again) == 0) {
        errno = EEXIST;
      } else {
        result = rename(temp.c_str(), target.c_str());
      }
    }
  } else if (S_ISDIR(old.st_mode) || S_ISDIR(made.st_mode)) {
    OSErr swapped = SwapIntoPlace(temp, target, &oldAt);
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
      std::string kept = temp + "-old";
      if (link(target.c_str(), kept.c_str()) == 0) oldAt = std::move(kept);
    }
    result = rename(temp.c_str(), target.c_str());
  }
  if (result != 0) {
    OSErr status = LastStatus();
    undoPending();
    if (!oldAt.empty()) unlink(oldAt.c_str());
    return status;
  }

  if (!pending.empty()) {
    if (newSidecar) {
      rename(pending.c_str(), targetSidecar.c_str());
    } else {
      unlink(targetSidecar.c_str());
      unlink(pending.c_str());
    }
  }
  if (S_ISDIR(made.st_mode)) NoteChangeAt(temp, true);
  if (!oldAt.empty()) RemovePath(oldAt);
  Forget(temp);
  return noErr;
}

OSErr SwapIntoPlace(const std::string& made, const std::string& target, std::string* old) {
  if (renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    *old = made;
    return noErr;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return LastStatus();
  std::string aside = made + "-old";
  if (rename(target.c_str(), aside.c_str()) != 0) return LastStatus();
  if (rename(made.c_str(), target.c_str()) != 0) {
    OSErr status = LastStatus();
    rename(aside.c_str(), target.c_str());
    return status;
  }
  *old = std::move(aside);
  return noErr;
}

OSErr RemoveTemporary(const std::string& temp) {
  int error = RemovePath(temp);
  std::string sidecar = SidecarPathOf(temp);
  if (!sidecar.empty() && unlink(sidecar.c_str()) != 0 && errno != ENOENT && error == 0) {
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
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) CleanLeftovers(fd);
  CloseDescriptor(fd);
}

}  // namespace platform::fs
