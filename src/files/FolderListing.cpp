/*
 * Gathers folder contents into vectors and sorts them before returning. List drives the
 * process-wide scan for both public listings, which differ only in whether paths are kept. The
 * other functions go to the platform layer directly and do not use that scan.
 */
#include "files/FolderListing.h"

#include <algorithm>

#include "platform/fs/CatalogIterator.h"
#include "platform/fs/OrphanSidecars.h"
#include "platform/fs/TreeFiles.h"

namespace {

bool List(const HostPath& folder, bool paths, std::vector<FolderEntry>* entries) {
  HostPath entry;
  bool isFolder = false;
  bool isLink = false;
  bool named = true;
  if (BeginFolderScan(folder, entry, &isFolder, &isLink)) {
    do {
      // Built before the next step, because NextFolderEntry reuses entry for the following one.
      FolderEntry listed{paths ? entry : HostPath(), std::string(entry.Name()),
                         GetLastComponent(entry, false), isFolder, isLink};
      if (listed.name.empty()) named = false;
      entries->push_back(std::move(listed));
    } while (NextFolderEntry(entry, &isFolder, &isLink));
    // Reached only when the scan began.
    EndFolderScan();
  }
  // Entries without a Mac OS Roman name share the empty name and come first, ordered by host name.
  // The sort covers the whole vector, including anything the caller had in it.
  std::sort(entries->begin(), entries->end(), [](const FolderEntry& a, const FolderEntry& b) {
    return a.name != b.name ? a.name < b.name : a.hostName < b.hostName;
  });
  return named;
}

}  // namespace

bool ListFolder(const HostPath& folder, std::vector<FolderEntry>* entries) {
  return List(folder, /*paths=*/true, entries);
}

bool ListFolderNames(const HostPath& folder, std::vector<FolderEntry>* entries) {
  return List(folder, /*paths=*/false, entries);
}

bool CanListFolder(const HostPath& folder) {
  platform::fs::CatalogIterator listing;
  return folder.IsAbsolute() && listing.Open(folder.Bytes()) == noErr;
}

std::vector<std::string> OrphanSidecarNames(const HostPath& folder) {
  std::vector<std::string> names;
  if (folder.IsAbsolute()) platform::fs::ListOrphanSidecars(folder.Bytes(), &names);
  std::sort(names.begin(), names.end());
  return names;
}

bool ListTreeFiles(const HostPath& root, std::vector<std::string>* relative,
                   std::vector<std::string>* others) {
  // Cleared before the root is checked, so a relative root gives false and empty lists.
  relative->clear();
  if (others != nullptr) others->clear();
  return root.IsAbsolute() && platform::fs::ListTreeFiles(root.Bytes(), relative, others) == noErr;
}
