#include "platform/fs/InvokingUser.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/fs/PathConversion.h"

namespace platform::fs {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A user id as the variables spell it: decimal digits only, and not root.
bool ParseUid(const std::string& text, uint32_t* uid) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value == 0 || value >= UINT32_MAX) return false;
  *uid = static_cast<uint32_t>(value);
  return true;
}

// The account of uid, read once per uid: a run may ask for every file it makes.
bool Account(uint32_t uid, InvokingUser* user) {
  static auto* lock = new std::mutex;
  static auto* known = new std::map<uint32_t, InvokingUser>;
  std::lock_guard<std::mutex> hold(*lock);
  auto it = known->find(uid);
  if (it == known->end()) {
    InvokingUser found;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    struct passwd entry;
    struct passwd* result = nullptr;
    while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == ERANGE &&
           buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
    }
    if (result == nullptr) return false;
    found.uid = uid;
    found.gid = entry.pw_gid;
    found.name = entry.pw_name != nullptr ? entry.pw_name : "";
    found.home = entry.pw_dir != nullptr ? entry.pw_dir : "";
    it = known->emplace(uid, found).first;
  }
  *user = it->second;
  return true;
}

bool OwnedFolder(const std::string& path, uint32_t uid) {
  struct stat st;
  return !path.empty() && path[0] == '/' && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == uid;
}

}  // namespace

bool FindInvokingUser(InvokingUser* user) {
  if (getuid() != 0 || geteuid() != 0) return false;
  uint32_t uid = 0;
  // pkexec clears the environment and sets its own variable; a SUDO_UID beside it is
  // left over from further out.
  if (!ParseUid(Environment("PKEXEC_UID"), &uid) && !ParseUid(Environment("SUDO_UID"), &uid)) {
    return false;
  }
  InvokingUser found;
  if (!Account(uid, &found)) return false;
  std::string home = Environment("HOME");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (OwnedFolder(home, uid)) found.home = home;
  while (found.home.size() > 1 && found.home.back() == '/') found.home.pop_back();
  // An account without a home of its own (home "/", or none) has nothing to be given.
  if (found.home.empty() || found.home == "/" || found.home[0] != '/') return false;
  *user = std::move(found);
  return true;
}

namespace {

// Whether an object this process has just made at path goes to the invoking user, and
// who that is.
bool GoesToInvokingUser(const std::string& path, InvokingUser* user) {
  // Cheap for every other run: most never run as root.
  if (geteuid() != 0) return false;
  if (!FindInvokingUser(user)) return false;
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char* here = getcwd(nullptr, 0);
    if (here == nullptr) return false;
    absolute = HostJoin(here, path);
    free(here);
  }
  std::string_view inside = absolute;
  return inside.size() > user->home.size() && inside.substr(0, user->home.size()) == user->home &&
         inside[user->home.size()] == '/';
}

}  // namespace

void GiveToInvokingUser(int fd, const std::string& path) {
  InvokingUser user;
  if (!GoesToInvokingUser(path, &user)) return;
  if (fd >= 0) {
    (void)fchown(fd, user.uid, user.gid);
  } else {
    (void)fchownat(AT_FDCWD, path.c_str(), user.uid, user.gid, AT_SYMLINK_NOFOLLOW);
  }
}

void GiveToInvokingUserAt(int dirFd, const std::string& name, const std::string& path) {
  InvokingUser user;
  if (!GoesToInvokingUser(path, &user)) return;
  (void)fchownat(dirFd, name.c_str(), user.uid, user.gid, AT_SYMLINK_NOFOLLOW);
}

}  // namespace platform::fs
