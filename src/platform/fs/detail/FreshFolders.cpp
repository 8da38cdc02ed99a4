/*
 * Keeps one process-wide set of folder paths behind a mutex. NoteFreshFolder adds a path,
 * NoteChangeAt takes out whatever a change may have spoiled, and IsFreshFolder only looks. Paths
 * are compared as plain text, so callers must spell a folder the same way each time.
 */
#include "platform/fs/detail/FreshFolders.h"

#include <mutex>
#include <unordered_set>

#include "platform/fs/PathConversion.h"

namespace platform::fs {
namespace {

struct Registry {
  std::mutex lock;
  std::unordered_set<std::string> folders;
};

Registry& Folders() {
  // Never freed, so it can still be used while other static objects are destroyed at exit.
  static auto* registry = new Registry;
  return *registry;
}

}  // namespace

void NoteFreshFolder(const std::string& path) {
  Registry& r = Folders();
  std::lock_guard<std::mutex> hold(r.lock);
  r.folders.insert(path);
}

void NoteChangeAt(const std::string& path, bool isFolder) {
  Registry& r = Folders();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.folders.empty()) return;
  r.folders.erase(HostDirName(path));
  if (!isFolder) return;
  r.folders.erase(path);
  // A folder that goes or moves takes the folders below it along.
  std::string below = path + "/";
  // The slash in below keeps a change at /a/b from dropping /a/bc.
  for (auto it = r.folders.begin(); it != r.folders.end();) {
    it = it->compare(0, below.size(), below) == 0 ? r.folders.erase(it) : std::next(it);
  }
}

bool IsFreshFolder(const std::string& path) {
  Registry& r = Folders();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.folders.count(path) != 0;
}

}  // namespace platform::fs
