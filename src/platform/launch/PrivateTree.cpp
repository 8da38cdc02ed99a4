/*
 * Builds and clears folder trees mostly through open folder descriptors, so that later steps act
 * on the folder already opened, not on a path looked up again. OpenParentAt walks to the parent of
 * a relative name, where MakeFolderAt and CreateFileAt then work on the last component.
 * RemoveInside empties a folder for both RemoveTree and the sweep. Error texts come from errno, so
 * they are built before another call can change it. A run folder's lock lasts while a copy of the
 * mark's descriptor is open; SweepStaleRunFolders takes a lock it can get as the sign of a dead
 * run.
 */
#include "platform/launch/PrivateTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::launch {
namespace {

// O_NOFOLLOW guards just the last component of a path, which is why OpenParentAt opens one
// component at a time.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The mark of a run folder in use, and the name it is made under before it is held.
constexpr char kMarkName[] = ".in-use";
constexpr char kNewMarkName[] = ".in-use.new";

bool IsNameCharacter(char c, bool suffix) {
  const bool alphanumeric =
      (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return alphanumeric || (!suffix && (c == '.' || c == '-' || c == '_'));
}

// Reads errno, so call it straight after the failing call. It returns false so that a caller can
// report and return in one statement.
bool Failed(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what + ": " + strerror(errno);
  return false;
}

// Opens the folder that holds the last component of relative, walking its components
// from root without following links; the last component in *leaf. -1 on failure.
int OpenParentAt(int root, const std::string& relative, std::string* leaf) {
  size_t slash = relative.rfind('/');
  *leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
  // A copy, so that the walk can close each folder it leaves while root stays open for the caller.
  int folder = dup(root);
  if (folder < 0 || slash == std::string::npos) return folder;
  size_t start = 0;
  // For "a/b/c" slash is 3: the passes open "a" and "b", start becomes 4 and the walk ends with
  // "c" as the leaf. An empty component, as in "a//b", makes openat fail.
  while (start < slash) {
    size_t end = relative.find('/', start);
    std::string part = relative.substr(start, end - start);
    int next = openat(folder, part.c_str(), kFolderFlags);
    close(folder);
    if (next < 0) return -1;
    folder = next;
    start = end + 1;
  }
  return folder;
}

// Takes over folder and closes it on every path, so callers must not close it again. An entry that
// cannot be removed makes the result false, but the others are still tried.
bool RemoveInside(int folder) {
  DIR* listing = fdopendir(folder);
  if (listing == nullptr) {
    close(folder);
    return false;
  }
  bool removed = true;
  // The names are gathered first because removing entries while readdir is running may change what
  // it returns.
  std::vector<std::string> names;
  while (dirent* entry = readdir(listing)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  int fd = dirfd(listing);
  for (const std::string& name : names) {
    // Without AT_REMOVEDIR this removes files and links themselves; a folder fails here and is
    // emptied below before it is removed.
    if (unlinkat(fd, name.c_str(), 0) == 0) continue;
    int inner = openat(fd, name.c_str(), kFolderFlags);
    if (inner < 0 || !RemoveInside(inner) || unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
      removed = false;
    }
  }
  closedir(listing);
  return removed;
}

}  // namespace

int OpenPrivateFolder(const std::string& path) {
  int folder = open(path.c_str(), kFolderFlags);
  if (folder < 0) return -1;
  struct stat info;
  // Checked on the open descriptor, so the folder tested is the one returned. Mode 0700 & 077 is 0
  // and passes; 0750 & 077 is 050 and is refused.
  if (fstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 077) != 0) {
    close(folder);
    return -1;
  }
  return folder;
}

bool MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string* path,
                       std::string* error, bool skipRuntime) {
  std::vector<std::string> bases;
  if (!parent.empty()) {
    bases.push_back(parent);
  } else {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      if (skipRuntime && strcmp(name, "XDG_RUNTIME_DIR") == 0) continue;
      const char* value = getenv(name);
      if (value != nullptr && value[0] == '/') bases.emplace_back(value);
    }
    bases.emplace_back("/tmp");
  }
  errno = ENOENT;
  for (const std::string& base : bases) {
    // With base "/tmp" and prefix "app." the pattern is "/tmp/app.XXXXXX"; mkdtemp replaces the
    // six X's in place, and six is also the shortest suffix IsRunFolderName accepts.
    std::string pattern = base + "/" + prefix + "XXXXXX";
    // mkdtemp makes the folder new, mode 0700, and never through a link.
    if (mkdtemp(pattern.data()) != nullptr) {
      *path = pattern;
      return true;
    }
  }
  return Failed(error, "no private folder could be made in " + bases.front());
}

int OpenOrMakeFolder(const std::string& path, std::string* error) {
  // An existing entry of any kind passes here; the open below refuses it unless it is a real
  // folder.
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    Failed(error, path);
    return -1;
  }
  int folder = open(path.c_str(), kFolderFlags);
  if (folder < 0) Failed(error, path);
  return folder;
}

bool MakeFolderAt(int root, const std::string& relative, std::string* error, bool* created) {
  std::string leaf;
  int parent = OpenParentAt(root, relative, &leaf);
  if (parent < 0) return Failed(error, relative);
  bool made = mkdirat(parent, leaf.c_str(), 0755) == 0;
  // Taken before an existing folder is counted as made, so it is true just for a folder new in
  // this call.
  if (created != nullptr) *created = made;
  if (!made && errno == EEXIST) {
    struct stat info;
    made = fstatat(parent, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    // Restores the reason for the message, since fstatat may have changed errno or a file may be
    // in the way.
    errno = EEXIST;
  }
  if (!made) Failed(error, relative);
  close(parent);
  return made;
}

int CreateFileAt(int root, const std::string& relative, bool executable, std::string* error) {
  std::string leaf;
  int parent = OpenParentAt(root, relative, &leaf);
  if (parent < 0) {
    Failed(error, relative);
    return -1;
  }
  // O_EXCL makes an existing name fail, even a link that points nowhere.
  int fd = openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  executable ? 0755 : 0644);
  if (fd < 0) Failed(error, relative);
  close(parent);
  return fd;
}

// A write may take fewer bytes than asked, so the loop goes on from where the last one stopped.
bool WriteAll(int fd, const void* data, size_t size, std::string* error) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t wrote = write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return Failed(error, "writing");
    bytes += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

// Some file systems report a failed write only at close, so a file counts as written after this
// succeeds.
bool CloseWritten(int fd, std::string* error) { return close(fd) == 0 || Failed(error, "writing"); }

bool RemoveTree(const std::string& path) {
  // Covers a file, a link or a path already gone; a folder makes unlink fail and goes on below.
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  int folder = open(path.c_str(), kFolderFlags);
  if (folder < 0) return false;
  bool removed = RemoveInside(folder);
  return rmdir(path.c_str()) == 0 && removed;
}

// A result smaller than size means the file ended there. An error gives -1 even after some bytes
// were read.
long long ReadAt(int fd, void* data, size_t size, unsigned long long offset) {
  size_t got = 0;
  while (got < size) {
    ssize_t read =
        pread(fd, static_cast<char*>(data) + got, size - got, static_cast<off_t>(offset + got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return -1;
    if (read == 0) break;
    got += static_cast<size_t>(read);
  }
  return static_cast<long long>(got);
}

int OpenToRead(const std::string& path, unsigned long long* size, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) {
      close(fd);
      // For a folder or device fstat succeeds and sets no errno, so a reason is supplied for the
      // message.
      errno = EINVAL;
    }
    Failed(error, path);
    return -1;
  }
  *size = static_cast<unsigned long long>(info.st_size);
  return fd;
}

void CloseFile(int fd) { close(fd); }

// The flock belongs to the open file, shared by inherited descriptors, so it lasts until this
// process and the programs holding a copy have closed it.
int MarkRunFolderInUse(int folder) {
  // Held before it takes its name, so that no one ever finds the mark not held.
  const int mark = openat(folder, kNewMarkName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (mark < 0) return -1;
  if (flock(mark, LOCK_EX) != 0 || renameat(folder, kNewMarkName, folder, kMarkName) != 0) {
    unlinkat(folder, kNewMarkName, 0);
    close(mark);
    return -1;
  }
  return mark;
}

// "app-1.2.Ab3dE9" passes: its last dot leaves a suffix of six. "notes.txt" fails with three, and
// ".bashrc" because nothing precedes the dot.
bool IsRunFolderName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const size_t suffix = name.size() - dot - 1;
  if (suffix < 6 || suffix > 10) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (i != dot && !IsNameCharacter(name[i], i > dot)) return false;
  }
  return true;
}

int SweepStaleRunFolders(const std::string& base, const std::string& except) {
  const int parent = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return 0;
  std::vector<std::string> names;
  // closedir closes the descriptor it was given, and parent is still needed to open and remove the
  // entries.
  const int listed = dup(parent);
  if (DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr) {
    while (dirent* entry = readdir(listing)) {
      if (entry->d_name != except && IsRunFolderName(entry->d_name)) {
        names.emplace_back(entry->d_name);
      }
    }
    closedir(listing);
  } else if (listed >= 0) {
    close(listed);
  }
  int removed = 0;
  for (const std::string& name : names) {
    const int folder = openat(parent, name.c_str(), kFolderFlags);
    if (folder < 0) continue;
    struct stat info;
    const bool ours = fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) &&
                      info.st_uid == geteuid() && (info.st_mode & 077) == 0;
    // O_NONBLOCK keeps a named pipe called like the mark from stalling the open until a writer
    // comes.
    const int mark =
        ours ? openat(folder, kMarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    // Stale: a mark of this user's that no launcher, and nothing it started, holds.
    const bool stale = mark >= 0 && fstat(mark, &info) == 0 && S_ISREG(info.st_mode) &&
                       info.st_uid == geteuid() && flock(mark, LOCK_EX | LOCK_NB) == 0;
    if (stale) {
      // Held while it goes, so that no other sweep takes it meanwhile.
      RemoveInside(folder);
      // RemoveInside has already closed folder. If something was left in it, this fails and the
      // folder is not counted.
      if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
    } else {
      close(folder);
    }
    if (mark >= 0) close(mark);
  }
  close(parent);
  return removed;
}

bool FreeRoom(int folder, unsigned long long* bytes) {
  // f_bavail leaves out blocks reserved for root and counts units of f_frsize: 1000 blocks of 4096
  // give 4096000 bytes.
  struct statvfs room;
  if (fstatvfs(folder, &room) != 0) return false;
  *bytes = static_cast<unsigned long long>(room.f_bavail) * room.f_frsize;
  return true;
}

}  // namespace platform::launch
