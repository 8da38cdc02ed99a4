/*
 * Puts the shared libraries a bundle carries into its Contents folder, lists them, and checks that
 * the bundle finds what it needs without reaching outside itself. Copying merges the "all" tree
 * and, with windows, the "windows" tree into one Frameworks folder. The listing and both checks
 * walk the bundle as it lies on disk, so they make sense only once the copy is done. Copying stops
 * at its first failure, while the checks collect their findings as text and go on.
 */
#include "builder/CarriedRuntime.h"

#include <cstdio>
#include <set>
#include <string_view>

#include "builder/Baseline.h"
#include "builder/ElfNeeds.h"
#include "files/CopyObject.h"
#include "files/FolderListing.h"
#include "files/WholeFile.h"
#include "package/BundleLayout.h"

namespace {

HostPath Join(const HostPath& folder, const char* name) { return folder.JoinMacRoman(name); }

// Copies every entry of from into the folder into (made when missing), beside what is
// already there.
bool MergeInto(const HostPath& from, const HostPath& into, std::string* error) {
  // A missing source counts as nothing to copy, so a runtime without windows/Frameworks still
  // succeeds. HasCarriedRuntime is the test for folders that must be there.
  if (!IsFolderPath(from)) return true;
  if (!IsFolderPath(into) && !CreateFolder(into)) {
    *error = "could not make " + into.Bytes();
    return false;
  }
  std::vector<FolderEntry> entries;
  ListFolder(from, &entries);
  for (const FolderEntry& entry : entries) {
    // Entries copied before a failure stay where they are; nothing is rolled back here.
    if (!CopyObject(entry.path, into)) {
      *error = entry.path.Bytes() + ": could not be copied into the bundle";
      return false;
    }
  }
  return true;
}

// path is used to read the file; shown names it in messages and tells RunPathFault which folder
// the object is in.
struct CarriedFile {
  HostPath path;
  std::string shown;  // from Contents on
};

// Every file below folder, depth first, in name order.
void CollectFiles(const HostPath& folder, const std::string& shown,
                  std::vector<CarriedFile>* files) {
  std::vector<FolderEntry> entries;
  ListFolder(folder, &entries);
  for (const FolderEntry& entry : entries) {
    std::string name = shown + "/" + entry.hostName;
    if (entry.isFolder) {
      CollectFiles(entry.path, name, files);
    } else {
      files->push_back({entry.path, name});
    }
  }
}

// MacOS is left out because VerifyCarried filters that folder itself; CarriedObjects adds it for
// the other callers.
std::vector<CarriedFile> CarriedFiles(const HostPath& contents) {
  std::vector<CarriedFile> files;
  for (const char* folder : {"Frameworks", "PlugIns"}) {
    CollectFiles(Join(contents, folder), folder, &files);
  }
  return files;
}

// Why one entry of a run path would let the loader look outside the bundle, or empty.
// folder is the object's folder, from Contents on ("MacOS", "PlugIns/platforms").
std::string RunPathFault(std::string_view entry, const std::string& folder) {
  if (entry.empty()) return "an empty entry, which is the working folder";
  if (entry[0] == '/') return "an absolute entry, outside the bundle wherever it is moved";
  std::string_view rest;
  for (std::string_view origin : {"$ORIGIN", "${ORIGIN}"}) {
    // The origin must be followed by '/' or the end, so "$ORIGINAL/lib" is not taken for
    // "$ORIGIN".
    if (entry.substr(0, origin.size()) == origin &&
        (entry.size() == origin.size() || entry[origin.size()] == '/')) {
      rest = entry.substr(origin.size());
      break;
    }
  }
  // The pointer is null only when neither spelling matched. A bare "$ORIGIN" leaves an empty view
  // with its pointer set and goes on as the object's own folder.
  if (rest.data() == nullptr) return "an entry relative to the working folder";
  // Folders of the bundle, from its own folder down to the object's.
  int depth = 2;  // Contents, and the object's first folder
  // "MacOS" stays at 2 and "PlugIns/platforms" gives 3. From 3, "$ORIGIN/../../Frameworks" goes 2,
  // 1, 2 and passes; four ".." reach -1 and are refused. Depth 0 is the bundle folder itself.
  for (char c : folder) depth += c == '/' ? 1 : 0;
  while (!rest.empty()) {
    // rest starts with '/', so the search begins behind it: "/../lib" yields the part ".." and
    // leaves "/lib".
    size_t end = rest.find('/', 1);
    std::string_view part = rest.substr(1, end == std::string_view::npos ? end : end - 1);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (part == "..") {
      // Tested at every step, so an entry that leaves the bundle and comes back in by name is
      // refused too.
      if (--depth < 0) return "an entry that leads out of the bundle";
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return std::string();
}

// Every program and library below MacOS, Frameworks and PlugIns of contents.
std::vector<CarriedFile> CarriedObjects(const HostPath& contents) {
  std::vector<CarriedFile> files;
  CollectFiles(Join(contents, "MacOS"), "MacOS", &files);
  for (const CarriedFile& file : CarriedFiles(contents)) files.push_back(file);
  return files;
}

std::string Megabytes(unsigned long long bytes) {
  char text[32];
  snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

HostPath ToolInstallerPath() {
  HostPath own = GetBundleFolderHostPath();
  HostPath beside = Join(own, "Installer");
  if (PathExists(beside)) return beside;
  // With the tool in /usr/local/bin this is /usr/local/lib/mkinstaller/Installer.
  HostPath installed = Join(Join(Join(own.Parent(), "lib"), "mkinstaller"), "Installer");
  return PathExists(installed) ? installed : beside;
}

HostPath CarriedRuntimeFolder(const HostPath& installer) {
  return Join(installer.Parent(), "runtime");
}

bool HasCarriedRuntime(const HostPath& runtime, bool windows) {
  if (!IsFolderPath(Join(runtime, "all"))) return false;
  // Only the presence of the folders is tested, not what they hold.
  return !windows || IsFolderPath(Join(Join(runtime, "windows"), "PlugIns"));
}

bool CopyCarriedRuntime(const HostPath& runtime, const HostPath& contents, bool windows,
                        std::string* error) {
  HostPath frameworks = Join(contents, "Frameworks");
  if (!MergeInto(Join(Join(runtime, "all"), "Frameworks"), frameworks, error)) return false;
  if (!windows) return true;
  HostPath shared = Join(runtime, "windows");
  return MergeInto(Join(shared, "Frameworks"), frameworks, error) &&
         MergeInto(Join(shared, "PlugIns"), Join(contents, "PlugIns"), error);
}

std::string ListCarried(const HostPath& bundle) {
  std::vector<CarriedFile> files = CarriedObjects(Join(bundle, "Contents"));
  unsigned long long total = 0;
  std::string lines;
  for (const CarriedFile& file : files) {
    long long size = FileSizeOf(file.path);
    // A size that is not positive stays out of the total, since a negative one cast to unsigned
    // would become huge.
    if (size > 0) total += static_cast<unsigned long long>(size);
    lines += "  " + file.shown + "  " + std::to_string(size) + " bytes\n";
  }
  return "carried programs and libraries: " + std::to_string(files.size()) + " files, " +
         std::to_string(total) + " bytes (" + Megabytes(total) + ")\n" + lines;
}

void VerifyRunPaths(const HostPath& bundle, std::vector<std::string>* problems) {
  for (const CarriedFile& object : CarriedObjects(Join(bundle, "Contents"))) {
    std::vector<std::string> needed;
    std::vector<std::string> runPaths;
    // A file whose needs cannot be read is passed over, not reported.
    if (!ReadNeededLibraries(object.path, &needed, &runPaths)) continue;
    // "PlugIns/platforms/x.so" gives "PlugIns/platforms", the form from which RunPathFault counts
    // the depth.
    const std::string folder = object.shown.substr(0, object.shown.rfind('/'));
    for (const std::string& runPath : runPaths) {
      std::string_view rest = runPath;
      std::string fault;
      // Splitting at each ':' keeps empty entries: "/a:" holds two, the second empty. An empty run
      // path is likewise checked as one empty entry.
      while (fault.empty()) {
        const size_t colon = rest.find(':');
        fault = RunPathFault(rest.substr(0, colon), folder);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
      if (!fault.empty()) {
        problems->push_back("Contents/" + object.shown + " has the run path \"" + runPath +
                            "\", with " + fault +
                            ": it could load libraries from outside the bundle");
        // One line per object is enough, so its remaining run paths are not looked at.
        break;
      }
    }
  }
}

void VerifyCarried(const HostPath& bundle, bool windows, std::vector<std::string>* problems) {
  HostPath contents = Join(bundle, "Contents");
  HostPath frameworks = Join(contents, "Frameworks");
  std::vector<CarriedFile> objects;
  std::vector<FolderEntry> executables;
  ListFolder(Join(contents, "MacOS"), &executables);
  for (const FolderEntry& entry : executables) {
    // Without windows the window module is not held to its needs, whose libraries
    // CopyCarriedRuntime leaves out in that case.
    if (entry.isFolder || (!windows && entry.hostName == kWindowModuleFile)) continue;
    objects.push_back({entry.path, "MacOS/" + entry.hostName});
  }
  for (const CarriedFile& file : CarriedFiles(contents)) objects.push_back(file);

  std::set<std::string> reported;
  for (const CarriedFile& object : objects) {
    std::vector<std::string> needed;
    if (!ReadNeededLibraries(object.path, &needed)) continue;
    for (const std::string& soname : needed) {
      if (IsBaselineLibrary(soname, windows)) continue;
      if (PathExists(frameworks.JoinHost(soname))) continue;
      // Each missing library is reported once, with the first object found to need it.
      if (!reported.insert(soname).second) continue;
      problems->push_back("Contents/" + object.shown + " needs " + soname +
                          ", which is neither carried in Contents/Frameworks nor in the " +
                          "baseline every target has");
    }
  }
}
