// Test support for hostile packages and faulty disks: a whole temporary tree laid out
// as a machine (home, installation root, temporary folder, the user's other files and
// an installer bundle), snapshots of it that show every change, the real programs run
// as child processes with limits of their own, and small file systems mounted in a
// mount namespace of the test process's own.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/PackageText.h"
#include "support/RunProgram.h"
#include "support/TestEnv.h"

namespace hostile {

namespace fs = std::filesystem;

using testsupport::Deflate;
using testsupport::Description;

// Every object below root, by its path relative to root, with what it is: a file's
// size, contents and permission bits, a folder's permission bits, a link's target.
// Links are never followed.
using Tree = std::map<std::string, std::string>;

inline Tree Snapshot(const std::string& root) {
  Tree tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    std::string relative = it->path().lexically_relative(root).string();
    char mode[16];
    snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (S_ISLNK(st.st_mode)) {
      tree[relative] = "link to " + fs::read_symlink(it->path(), ec).string();
    } else if (S_ISDIR(st.st_mode)) {
      tree[relative] = std::string("folder ") + mode;
    } else if (S_ISREG(st.st_mode)) {
      std::string bytes = st.st_size <= (16 << 20) ? testenv::ReadFile(it->path()) : "(large)";
      tree[relative] = std::string("file ") + mode + " " + std::to_string(st.st_size) + " " +
                       std::to_string(std::hash<std::string>()(bytes));
    } else {
      tree[relative] = "other";
    }
  }
  return tree;
}

// What changed between two snapshots, except at the allowed paths (relative to the
// snapshots' root) and everything below them. Empty when nothing else changed.
inline std::vector<std::string> ChangesOutside(const Tree& before, const Tree& after,
                                               const std::vector<std::string>& allowed) {
  auto isAllowed = [&](const std::string& path) {
    for (const std::string& a : allowed) {
      if (path == a || path.rfind(a + "/", 0) == 0) return true;
    }
    return false;
  };
  std::vector<std::string> changes;
  for (const auto& [path, what] : before) {
    if (isAllowed(path)) continue;
    auto it = after.find(path);
    if (it == after.end()) {
      changes.push_back("gone: " + path + " (" + what + ")");
    } else if (it->second != what) {
      changes.push_back("changed: " + path + " (" + what + " -> " + it->second + ")");
    }
  }
  for (const auto& [path, what] : after) {
    if (!isAllowed(path) && before.count(path) == 0) {
      changes.push_back("new: " + path + " (" + what + ")");
    }
  }
  return changes;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

using testsupport::Run;
using testsupport::RunOptions;
using testsupport::RunResult;

inline bool WriteProcFile(const char* path, const std::string& text) {
  FILE* file = fopen(path, "w");
  if (file == nullptr) return false;
  bool written = fputs(text.c_str(), file) >= 0;
  return fclose(file) == 0 && written;
}

// Mounts of this test process, private to it: the first call moves the process into a
// mount namespace of its own, so that whatever it mounts goes away with it. A process
// that is not root gets a user namespace too, where it is root of its own files, when
// the host allows that. False when neither can be had.
inline bool PrivateMounts() {
  static const bool available = [] {
    if (geteuid() != 0) {
      uid_t uid = geteuid();
      gid_t gid = getegid();
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
      if (!WriteProcFile("/proc/self/setgroups", "deny") ||
          !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return false;
      }
    } else if (unshare(CLONE_NEWNS) != 0) {
      return false;
    }
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return available;
}

// A tmpfs of the given size (and, when inodes is not negative, that many inodes, its root
// folder one of them; 0: as many as it takes, reported as none) mounted on an existing
// folder for the length of a scope.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, size_t bytes, long inodes = -1) : folder_(folder) {
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (inodes >= 0) options += ",nr_inodes=" + std::to_string(inodes);
    mounted_ = PrivateMounts() &&
               mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Makes the file system read-only from now on.
  bool MakeReadOnly() {
    return mounted_ && mount("tmpfs", folder_.c_str(), "tmpfs",
                             MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// Fills the file system that holds folder until fewer than `leave` bytes are free.
inline void FillDisk(const std::string& folder, size_t leave) {
  std::string filler = folder + "/.filler";
  FILE* file = fopen(filler.c_str(), "wb");
  if (file == nullptr) return;
  std::string block(4096, 'f');
  for (;;) {
    std::error_code ec;
    fs::space_info space = fs::space(folder, ec);
    if (ec || space.available < leave + block.size()) break;
    if (fwrite(block.data(), 1, block.size(), file) != block.size() || fflush(file) != 0) break;
  }
  fclose(file);
}

inline bool IsRoot() { return geteuid() == 0; }

inline void MakeFifo(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  mkfifo(path.c_str(), 0644);
}

}  // namespace hostile
