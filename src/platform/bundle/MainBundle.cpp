/*
 * Works out which application bundle the process belongs to and answers look-ups of its Info.plist
 * values and resource files. One process-wide state holds the path set by a caller, the path
 * detected from the executable, and the parsed plists by bundle path. Look-ups begin with
 * MainBundlePath, where a set path wins over the detected one. From it comes the resources folder,
 * then an ordered list of language folders in which a resource name is tried on disk. Setting
 * another path drops the plists and the cached strings, which belong to the earlier bundle.
 */
#include "platform/bundle/MainBundle.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/bundle/InfoPlist.h"
#include "platform/bundle/Languages.h"
#include "platform/bundle/LocalizedStrings.h"
#include "platform/bundle/detail/FileBytes.h"

namespace platform::bundle {
namespace {

constexpr size_t kMaxPlistBytes = 4 * 1024 * 1024;

struct State {
  std::optional<std::string> chosen;    // set by SetMainBundlePath
  std::optional<std::string> detected;  // from the running executable, once
  std::map<std::string, std::unique_ptr<InfoPlist>> plists;
};

State& GetState() {
  // Allocated once and not deleted, so it can still be used while other static objects are
  // destroyed at exit.
  static auto* state = new State;
  return *state;
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DetectBundle() {
  std::vector<char> buffer(4096);
  // readlink adds no terminating zero, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  return BundleFolderOfExecutable(std::string(buffer.data(), static_cast<size_t>(n)));
}

bool HasContentsFolder(const std::string& bundle) {
  bool isFolder = false;
  return PathIsThere(bundle + "/Contents", &isFolder) && isFolder;
}

// The pointer stays good until SetMainBundlePath clears the map.
const InfoPlist* Plist(const std::string& bundle) {
  auto& plists = GetState().plists;
  auto it = plists.find(bundle);
  if (it == plists.end()) {
    auto plist = std::make_unique<InfoPlist>();
    std::string path =
        HasContentsFolder(bundle) ? bundle + "/Contents/Info.plist" : bundle + "/Info.plist";
    std::string bytes;
    // A file that cannot be read leaves the InfoPlist unparsed, and it is kept all the same, so a
    // missing plist is not tried again on each query.
    if (ReadFileBytes(path, kMaxPlistBytes, &bytes)) plist->Parse(bytes);
    it = plists.emplace(bundle, std::move(plist)).first;
  }
  return it->second.get();
}

// A resource name stays inside the resources folder.
bool IsSafeResourceName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Whole components are compared: "a/../b" is refused, "a..b" is allowed.
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string BundleFolderOfExecutable(const std::string& executablePath) {
  std::string folder = DirName(executablePath);
  // For "/Apps/X.app/Contents/MacOS/x" the folder is "/Apps/X.app/Contents/MacOS", and two steps
  // up give "/Apps/X.app".
  if (BaseName(folder) == "MacOS" && BaseName(DirName(folder)) == "Contents") {
    return DirName(DirName(folder));
  }
  return folder;
}

std::string MainBundlePath() {
  State& state = GetState();
  if (state.chosen) return *state.chosen;
  // An empty result is stored too, so a failed detection is not repeated.
  if (!state.detected) state.detected = DetectBundle();
  return *state.detected;
}

void SetMainBundlePath(const std::string& hostPath) {
  State& state = GetState();
  // Trailing slashes are cut because the path becomes a map key and gets "/Contents" appended; "/"
  // alone stays.
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) {
    // The detected path is kept, so going back to it needs no new look at the executable.
    state.chosen.reset();
  } else {
    state.chosen = path;
  }
  state.plists.clear();
  ForgetCachedStrings();
}

std::string ResourcesPath() {
  std::string bundle = MainBundlePath();
  if (bundle.empty()) return bundle;
  return HasContentsFolder(bundle) ? bundle + "/Contents/Resources" : bundle;
}

bool GetInfoString(const std::string& key, std::string* value) {
  std::string bundle = MainBundlePath();
  if (bundle.empty()) return false;
  return Plist(bundle)->GetString(key, value);
}

namespace {

// The folders a resource is looked for in, in order; a folder may repeat when the
// development region is also a preferred language.
std::vector<std::string> ResourceFolders() {
  std::string resources = ResourcesPath();
  if (resources.empty()) return {};
  std::vector<std::string> folders{resources};
  auto add = [&](const std::string& language) {
    std::string folder = resources + "/" + language + ".lproj";
    // A folder already listed keeps its earlier place and is not added again, so FindResources
    // does not report one path twice.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  };
  for (const auto& language : PreferredLanguageFolders()) add(language);
  // The result of the next call is not checked: this default relies on a failed look-up leaving
  // the string as it was.
  std::string region = "English";
  GetInfoString("CFBundleDevelopmentRegion", &region);
  for (const auto& language : LanguageFolderNames(region)) add(language);
  return folders;
}

}  // namespace

bool FindResource(const std::string& name, std::string* path, bool* isFolder) {
  if (!IsSafeResourceName(name)) return false;
  for (const auto& folder : ResourceFolders()) {
    std::string candidate = folder + "/" + name;
    bool folderFound = false;
    if (PathIsThere(candidate, &folderFound)) {
      *path = candidate;
      // isFolder may be null, path may not; neither is written when nothing is found.
      if (isFolder != nullptr) *isFolder = folderFound;
      return true;
    }
  }
  return false;
}

std::vector<std::string> FindResources(const std::string& name) {
  std::vector<std::string> found;
  if (!IsSafeResourceName(name)) return found;
  for (const auto& folder : ResourceFolders()) {
    std::string candidate = folder + "/" + name;
    bool folderFound = false;
    if (PathIsThere(candidate, &folderFound)) found.push_back(candidate);
  }
  return found;
}

}  // namespace platform::bundle
