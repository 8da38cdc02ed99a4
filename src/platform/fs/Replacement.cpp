#include "platform/fs/Replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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
#include "platform/fs/StatusFromErrno.h"
#include "platform/fs/detail/Descriptor.h"
#include "platform/fs/detail/FreshFolders.h"

namespace platform::fs {
namespace {

constexpr std::string_view kPrefix = kTemporaryPrefix;
constexpr std::string_view kPendingMark = "-s";
constexpr int kNameAttempts = 1000;

struct Registry {
  std::mutex lock;
  std::unordered_set<std::string> cleaned;
  std::vector<std::string> underConstruction;
};

Registry& State() {
  static auto* registry = new Registry;
  return *registry;
}

std::atomic<uint64_t> nameCounter{0};

std::string NewTemporaryName() {
  return std::string(kPrefix) + std::to_string(getpid()) + "-" + std::to_string(++nameCounter);
}

bool IsLockedMode(mode_t mode) { return !S_ISLNK(mode) && (mode & 0222) == 0; }

OSErr LastStatus() { return StatusFromErrno(errno); }

// A folder that is locked is not written into, by anyone: root passes the permission
// bits, so they are looked at here. Folders this process made itself are not locked.
OSErr CheckFolderWritable(const std::string& folder) {
  if (IsFreshFolder(folder) || IsUnderConstruction(folder)) return noErr;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return LastStatus();
  if (!S_ISDIR(st.st_mode)) return dirNFErr;
  return IsLockedMode(st.st_mode) ? fLckdErr : noErr;
}

// Removes the entry name in the folder dirFd with everything in it, never following a
// link. The host error number of the first failure, 0 when it is gone.
int RemoveAt(int dirFd, const char* name) {
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dirFd, name, 0) == 0 || errno == ENOENT ? 0 : errno;
  int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  // Root may remove what it cannot read; anyone else needs to list and change it.
  if ((st.st_mode & 0700) != 0700) fchmod(fd, st.st_mode | 0700);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    int error = errno;
    close(fd);
    return error;
  }
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    std::string_view n = entry->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  int error = 0;
  for (const std::string& n : names) {
    if (int e = RemoveAt(dirfd(dir), n.c_str())) error = error != 0 ? error : e;
  }
  closedir(dir);
  if (error != 0) return error;
  return unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

int RemovePath(const std::string& path) {
  std::string folder = HostDirName(path);
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno;
  std::string name(HostBaseName(path));
  int error = RemoveAt(dirFd, name.c_str());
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

void Unregister(const std::string& temp) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  auto& list = r.underConstruction;
  for (auto it = list.begin(); it != list.end();) {
    it = *it == temp ? list.erase(it) : std::next(it);
  }
}

// The process ID a temporary name (or its sidecar's name) was made by; 0 when it has
// none.
pid_t OwnerOf(std::string_view name) {
  if (IsSidecarName(name)) name.remove_prefix(2);
  name.remove_prefix(kPrefix.size());
  pid_t pid = 0;
  auto result = std::from_chars(name.data(), name.data() + name.size(), pid);
  return result.ec == std::errc() ? pid : 0;
}

bool IsRunning(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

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

}  // namespace

bool IsTemporaryName(std::string_view name) {
  if (IsSidecarName(name)) name.remove_prefix(2);
  return name.substr(0, kPrefix.size()) == kPrefix;
}

OSErr CreateTemporaryFile(const std::string& folder, int* fd, std::string* path) {
  *fd = -1;
  RemoveLeftovers(folder);
  if (OSErr status = CheckFolderWritable(folder)) return status;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = HostJoin(folder, NewTemporaryName());
    int made = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (made >= 0) {
      GiveToInvokingUser(made, candidate);
      *fd = made;
      *path = std::move(candidate);
      return noErr;
    }
    if (errno != EEXIST) return LastStatus();
  }
  return ioErr;
}

OSErr CreateTemporaryFolder(const std::string& folder, std::string* path) {
  RemoveLeftovers(folder);
  if (OSErr status = CheckFolderWritable(folder)) return status;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = HostJoin(folder, NewTemporaryName());
    if (mkdir(candidate.c_str(), 0777) == 0) {
      GiveToInvokingUser(-1, candidate);
      NoteFreshFolder(candidate);
      Registry& r = State();
      std::lock_guard<std::mutex> hold(r.lock);
      r.underConstruction.push_back(candidate);
      *path = std::move(candidate);
      return noErr;
    }
    if (errno != EEXIST) return LastStatus();
  }
  return ioErr;
}

OSErr CreateTemporaryLink(const std::string& folder, const std::string& text, std::string* path) {
  RemoveLeftovers(folder);
  if (OSErr status = CheckFolderWritable(folder)) return status;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = HostJoin(folder, NewTemporaryName());
    if (symlink(text.c_str(), candidate.c_str()) == 0) {
      GiveToInvokingUser(-1, candidate);
      *path = std::move(candidate);
      return noErr;
    }
    if (errno != EEXIST) return LastStatus();
  }
  return ioErr;
}

bool IsUnderConstruction(const std::string& folder) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  for (const std::string& root : r.underConstruction) {
    if (folder.size() >= root.size() && folder.compare(0, root.size(), root) == 0 &&
        (folder.size() == root.size() || folder[root.size()] == '/')) {
      return true;
    }
  }
  return false;
}

OSErr CheckReplaceable(const std::string& target, bool wholeTree) {
  if (OSErr status = CheckFolderWritable(HostDirName(target))) return status;
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return errno == ENOENT ? noErr : LastStatus();
  if (IsLockedMode(st.st_mode)) return fLckdErr;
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
  std::string oldAt;  // where a folder swapped out is now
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
    result = rename(temp.c_str(), target.c_str());
  }
  if (result != 0) {
    OSErr status = LastStatus();
    undoPending();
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
  if (S_ISDIR(made.st_mode)) {
    Unregister(temp);
    NoteChangeAt(temp, true);
  }
  if (!oldAt.empty()) RemovePath(oldAt);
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
  Unregister(temp);
  int error = RemovePath(temp);
  std::string sidecar = SidecarPathOf(temp);
  if (!sidecar.empty() && unlink(sidecar.c_str()) != 0 && errno != ENOENT && error == 0) {
    error = errno;
  }
  return StatusFromErrno(error);
}

void RemoveLeftovers(const std::string& folder) {
  if (IsFreshFolder(folder) || IsUnderConstruction(folder)) return;
  {
    Registry& r = State();
    std::lock_guard<std::mutex> hold(r.lock);
    if (!r.cleaned.insert(folder).second) return;
  }
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return;
  }
  std::vector<std::string> leftovers;
  std::unordered_map<uint64_t, std::string> byInode;
  while (struct dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (IsTemporaryName(name)) {
      pid_t owner = OwnerOf(name);
      if (owner != getpid() && !IsRunning(owner)) leftovers.emplace_back(name);
    } else if (!IsSidecarName(name)) {
      byInode.emplace(entry->d_ino, std::string(name));
    }
  }
  int fd = dirfd(dir);
  for (const std::string& name : leftovers) {
    Binding binding;
    if (!IsSidecarName(name) && ParseBinding(name, &binding)) {
      // A change that was cut short between its two renames is completed.
      auto bound = [&](const std::string& candidate, struct stat* st) {
        return fstatat(fd, candidate.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 &&
               st->st_ino == binding.inode;
      };
      struct stat st;
      const std::string* owner = nullptr;
      auto it = byInode.find(binding.inode);
      if (it != byInode.end() && bound(it->second, &st)) {
        owner = &it->second;
      } else {
        // Some file systems list other numbers than they report for the object.
        for (const auto& entry : byInode) {
          if (bound(entry.second, &st)) {
            owner = &entry.second;
            break;
          }
        }
      }
      struct stat pendingStat;
      if (owner != nullptr && st.st_size == binding.size && MtimeOf(st) == binding.mtime &&
          fstatat(fd, name.c_str(), &pendingStat, AT_SYMLINK_NOFOLLOW) == 0) {
        std::string sidecar = "._" + *owner;
        if (pendingStat.st_size == 0) {
          unlinkat(fd, sidecar.c_str(), 0);
        } else if (renameat(fd, name.c_str(), fd, sidecar.c_str()) == 0) {
          continue;
        }
      }
    }
    RemoveAt(fd, name.c_str());
  }
  closedir(dir);
}

}  // namespace platform::fs
