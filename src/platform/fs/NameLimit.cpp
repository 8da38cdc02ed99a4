/*
 * Checks sidecar names against a folder's limit, trying a fixed short bound first and a locked,
 * process-wide cache of pathconf answers after it.
 */
#include "platform/fs/NameLimit.h"

#include <unistd.h>

#include <mutex>
#include <unordered_map>

#include "platform/fs/PathConversion.h"

namespace platform::fs {
namespace {

constexpr size_t kDefaultLimit = 255;
constexpr size_t kShortestLimit = 14;

}  // namespace

size_t MaxNameLength(const std::string& folder) {
  static auto* lock = new std::mutex;
  static auto* limits = new std::unordered_map<std::string, size_t>;
  std::lock_guard<std::mutex> hold(*lock);
  auto it = limits->find(folder);
  if (it != limits->end()) return it->second;
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  // The default is not stored, so a folder made later is asked again.
  if (limit <= 0) return kDefaultLimit;
  return limits->emplace(folder, static_cast<size_t>(limit)).first->second;
}

bool SidecarNameFits(const std::string& path) {
  // A 12-byte name makes 14 and passes at once; 13 makes 15 and needs the folder's limit.
  const size_t length = HostBaseName(path).size() + 2;
  // Every file system takes names of the shortest limit POSIX allows without asking.
  return length <= kShortestLimit || length <= MaxNameLength(HostDirName(path));
}

}  // namespace platform::fs
