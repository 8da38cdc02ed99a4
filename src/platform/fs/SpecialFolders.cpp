#include "platform/fs/SpecialFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "platform/fs/Catalog.h"
#include "platform/fs/InvokingUser.h"
#include "platform/fs/PathConversion.h"

namespace platform::fs {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The path an environment variable names (INSTALLER_ROOT, HOME, TMPDIR), absolute. A
// relative one is taken from the working folder the first time it is seen, so that a
// later change of working folder moves nothing; empty when unset, or when relative and
// the working folder is gone.
std::string AbsoluteVariable(const char* name) {
  static auto* lock = new std::mutex;
  static auto* seen = new std::map<std::pair<std::string, std::string>, std::string>;
  std::string value = Environment(name);
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  if (value.empty() || value[0] == '/') return value;
  std::lock_guard<std::mutex> hold(*lock);
  auto key = std::make_pair(std::string(name), value);
  auto it = seen->find(key);
  if (it != seen->end()) return it->second;
  std::string absolute;
  char* here = getcwd(nullptr, 0);
  if (here != nullptr) {
    absolute = HostJoin(here, value);
    free(here);
  }
  return seen->emplace(key, absolute).first->second;
}

// The root a domain's folders hang from; false when the domain has none.
bool DomainRoot(Domain domain, std::string* root) {
  std::string staged = AbsoluteVariable("INSTALLER_ROOT");
  // A relative root whose working folder is gone roots nothing.
  if (staged.empty() && !Environment("INSTALLER_ROOT").empty()) return false;
  std::string base = staged.empty() ? "/" : staged;
  switch (domain) {
    case Domain::kSystem:
      *root = HostJoin(base, "System");
      return true;
    case Domain::kLocal:
      *root = base;
      return true;
    case Domain::kNetwork:
      *root = HostJoin(base, "Network");
      return true;
    case Domain::kUser:
      *root = UserHome();
      return !root->empty();
    case Domain::kClassic:
      return false;
  }
  return false;
}

bool IsFolder(const std::string& path) {
  CatalogInfo info;
  return GetTargetInfo(path, &info) == noErr && info.kind == ObjectKind::kFolder;
}

// Makes folder unless it is there, and first its root when that may be made.
OSErr MakeFolder(const std::string& root, bool makeRoot, const std::string& folder) {
  if (IsFolder(folder)) return noErr;
  if (makeRoot && !IsFolder(root)) {
    OSErr status = CreateFolder(root);
    if (status != noErr && status != dupFNErr) return status;
  }
  OSErr status = CreateFolder(folder);
  if (status == dupFNErr && IsFolder(folder)) return noErr;
  return status;
}

// Makes folder (absolute) and every missing folder above it.
OSErr MakeFolderPath(const std::string& folder) {
  if (IsFolder(folder)) return noErr;
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return fnfErr;
  if (OSErr status = MakeFolderPath(slash == 0 ? "/" : folder.substr(0, slash))) return status;
  OSErr status = CreateFolder(folder);
  if (status == dupFNErr && IsFolder(folder)) return noErr;
  return status;
}

// The user's freedesktop data folder below the home at root: XDG_DATA_HOME when it is
// absolute (a relative one is to be ignored), else ~/.local/share.
std::string UserDataFolder(const std::string& root) {
  std::string dataHome = Environment("XDG_DATA_HOME");
  while (dataHome.size() > 1 && dataHome.back() == '/') dataHome.pop_back();
  if (!dataHome.empty() && dataHome[0] == '/') return dataHome;
  return HostJoin(root, ".local/share");
}

// The types whose folders are told where they belong and never made by a lookup.
bool IsPlaceType(OSType type) {
  return type == FourCC("cusr") || type == FourCC("xapp") || type == FourCC("xico") ||
         type == FourCC("xbin");
}

// The folder of a type below a domain's root; empty for an unknown type.
std::string FolderOf(Domain domain, OSType type, const std::string& root) {
  if (type == FourCC("apps")) {
    return HostJoin(root, domain == Domain::kLocal ? "opt" : "Applications");
  }
  if (type == FourCC("dlib")) return HostJoin(root, "Library");
  if (type == FourCC("temp")) {
    std::string folder = AbsoluteVariable("TMPDIR");
    return folder.empty() ? "/tmp" : folder;
  }
  if (type == FourCC("rcpt")) {
    // A user's receipts, and everyone else's in one folder below the local root.
    if (domain == Domain::kUser) return HostJoin(UserDataFolder(root), "installer/receipts");
    std::string local;
    if (!DomainRoot(Domain::kLocal, &local)) return std::string();
    return HostJoin(local, "var/lib/installer/receipts");
  }
  if (IsPlaceType(type)) {
    if (type == FourCC("cusr")) return domain == Domain::kUser ? root : std::string();
    if (domain != Domain::kUser && domain != Domain::kLocal) return std::string();
    const bool user = domain == Domain::kUser;
    if (type == FourCC("xbin")) return HostJoin(root, user ? ".local/bin" : "usr/local/bin");
    std::string data = user ? UserDataFolder(root) : HostJoin(root, "usr/local/share");
    return HostJoin(data, type == FourCC("xapp") ? "applications" : "icons");
  }
  return std::string();
}

}  // namespace

std::string UserHome() {
  InvokingUser user;
  if (FindInvokingUser(&user)) return user.home;
  return AbsoluteVariable("HOME");
}

OSErr SpecialFolderPath(Domain domain, OSType type, std::string* path) {
  path->clear();
  std::string root;
  if (!DomainRoot(domain, &root)) return fnfErr;
  *path = FolderOf(domain, type, root);
  return path->empty() ? fnfErr : noErr;
}

OSErr FindSpecialFolder(Domain domain, OSType type, bool create, std::string* path) {
  path->clear();
  std::string root;
  if (!DomainRoot(domain, &root)) return fnfErr;
  std::string folder = FolderOf(domain, type, root);
  if (folder.empty()) return fnfErr;
  if (IsPlaceType(type)) {
    *path = folder;
    return noErr;
  }
  const bool alwaysThere = type == FourCC("dlib");
  if (type == FourCC("rcpt") && !IsFolder(folder)) {
    // Several levels deep, each made as it is missing.
    if (!create) return fnfErr;
    if (OSErr status = MakeFolderPath(folder)) return status;
  } else if (!IsFolder(folder)) {
    if (!create && !alwaysThere) return fnfErr;
    bool makeRoot = domain == Domain::kSystem || domain == Domain::kNetwork;
    if (type == FourCC("temp")) makeRoot = false;
    if (OSErr status = MakeFolder(root, makeRoot, folder)) return status;
  }
  *path = folder;
  return noErr;
}

}  // namespace platform::fs
