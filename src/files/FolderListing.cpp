#include "files/FolderListing.h"

#include <algorithm>

namespace {

// The last component of a path the scan gave, without asking the catalog again.
PathString EntryName(const PathString& entry) {
  size_t end = entry.size();
  while (end > 0 && entry[end - 1] == '/') --end;
  size_t slash = entry.rfind('/', end == 0 ? 0 : end - 1);
  return slash == PathString::npos ? entry.substr(0, end)
                                   : entry.substr(slash + 1, end - slash - 1);
}

}  // namespace

bool ListFolder(const PathString& folder, std::vector<FolderEntry>* entries) {
  PathString entry;
  bool isFolder = false;
  bool named = true;
  if (BeginFolderScan(folder, entry, &isFolder)) {
    do {
      if (entry.empty()) named = false;
      entries->push_back({entry, EntryName(entry), isFolder});
    } while (NextFolderEntry(entry, &isFolder));
    EndFolderScan();
  }
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return named;
}
