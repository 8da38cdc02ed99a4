#include "platform/fs/SpecialFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/fs/Catalog.h"
#include "platform/fs/PathConversion.h"

namespace platform::fs {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// INSTALLER_ROOT as an absolute path. A relative one is taken from the working folder
// the first time it is seen, so that a later change of working folder moves nothing.
std::string StagingRoot() {
  static auto* lock = new std::mutex;
  static auto* seen = new std::map<std::string, std::string>;
  std::string staged = Environment("INSTALLER_ROOT");
  while (staged.size() > 1 && staged.back() == '/') staged.pop_back();
  if (staged.empty() || staged[0] == '/') return staged;
  std::lock_guard<std::mutex> hold(*lock);
  auto it = seen->find(staged);
  if (it != seen->end()) return it->second;
  std::string absolute;
  char* here = getcwd(nullptr, 0);
  if (here != nullptr) {
    absolute = HostJoin(here, staged);
    free(here);
  }
  return seen->emplace(staged, absolute).first->second;
}

// The root a domain's folders hang from; false when the domain has none.
bool DomainRoot(Domain domain, std::string* root) {
  std::string staged = StagingRoot();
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
      *root = Environment("HOME");
      while (root->size() > 1 && root->back() == '/') root->pop_back();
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

}  // namespace

OSErr FindSpecialFolder(Domain domain, OSType type, bool create, std::string* path) {
  path->clear();
  std::string root;
  if (!DomainRoot(domain, &root)) return fnfErr;
  std::string folder;
  bool alwaysThere = false;
  if (type == FourCC("apps")) {
    folder = HostJoin(root, "Applications");
  } else if (type == FourCC("dlib")) {
    folder = HostJoin(root, "Library");
    alwaysThere = true;
  } else if (type == FourCC("temp")) {
    folder = Environment("TMPDIR");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) folder = "/tmp";
  } else {
    return fnfErr;
  }
  if (!IsFolder(folder)) {
    if (!create && !alwaysThere) return fnfErr;
    bool makeRoot = domain == Domain::kSystem || domain == Domain::kNetwork;
    if (type == FourCC("temp")) makeRoot = false;
    if (OSErr status = MakeFolder(root, makeRoot, folder)) return status;
  }
  *path = folder;
  return noErr;
}

}  // namespace platform::fs
