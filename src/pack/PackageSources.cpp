/*
 * Builds item nodes from paths on disk and hangs them in a package's tree. FolderTree recurses
 * through a folder, handing plain files to AddFile with the new folder as parent, and returns the
 * finished subtree; AddFolder attaches it only then, so a failure deep inside adds nothing to the
 * package. Without a parent, a package item is made to hold the node, but only after the read has
 * succeeded.
 */
#include "pack/PackageSources.h"

#include <utility>
#include <vector>

#include "files/FolderListing.h"
#include "files/Folders.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallLink.h"
#include "pack/ItemPacking.h"
#include "package/InstallerPackage.h"

InstallItem* PackageSources::AddFile(const HostPath& path, InstallItem* parent) {
  auto file = std::make_unique<InstallFile>();
  if (!ReadFileFromDisk(path, file.get())) return nullptr;
  if (parent != nullptr) return parent->AddChild(std::move(file));
  InstallItem* item = package_.AddItem(InstallItem::kApplication, InstallItem::kCurrentUser);
  item->AddChild(std::move(file));
  return item;
}

InstallItem* PackageSources::AddFolder(const HostPath& path, InstallItem* parent) {
  auto folder = FolderTree(path, std::string());
  if (!folder) return nullptr;
  if (parent != nullptr) return parent->AddChild(std::move(folder));
  InstallItem* item = package_.AddItem(InstallItem::kApplication, InstallItem::kCurrentUser);
  item->AddChild(std::move(folder));
  return item;
}

std::unique_ptr<InstallItem> PackageSources::FolderTree(const HostPath& path,
                                                        const std::string& relative) {
  auto folder = std::make_unique<InstallFolder>();
  if (!ReadFolderFromDisk(path, folder.get())) return nullptr;
  std::vector<FolderEntry> entries;
  if (!ListFolder(path, &entries)) return nullptr;
  for (const FolderEntry& entry : entries) {
    // With relative "sub/", a file "name" gives "sub/name" and a folder "sub/name/", which is
    // passed down as relative for its own entries.
    std::string inside = relative + entry.hostName + (entry.isFolder ? "/" : "");
    // Leaving out a folder here drops its whole subtree, as it is never listed.
    if (excludeEntry && excludeEntry(inside)) continue;
    InstallItem* added = nullptr;
    if (keepLinks && entry.isLink) {
      auto link = std::make_unique<InstallLink>();
      if (ReadLinkFromDisk(entry.path, link.get())) added = folder->AddChild(std::move(link));
    } else if (entry.isFolder || (entry.isLink && IsFolderPath(entry.path))) {
      // A link followed to a folder is packed as that folder.
      added = folder->AddChild(FolderTree(entry.path, inside));
    } else {
      added = AddFile(entry.path, folder.get());
    }
    // One entry that fails gives up the whole folder, rather than packing it without that entry.
    if (added == nullptr) return nullptr;
  }
  return folder;
}

InstallItem* PackageSources::AddPath(const HostPath& path, InstallItem* parent) {
  return IsFolderPath(path) ? AddFolder(path, parent) : AddFile(path, parent);
}
