// The building side of InstallerPackage: gathering files and folders from disk into
// the item tree, writing installer.dat and the payload files, and laying out a bundle.

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "files/FolderListing.h"
#include "files/Folders.h"
#include "files/CopyObject.h"
#include "files/TreeCommit.h"
#include "install/BlockDeflate.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallLink.h"
#include "package/InstallerPackage.h"
#include "package/PackingPool.h"

namespace {

void CollectFiles(const InstallItem& node, std::vector<InstallFile*>* files) {
  for (const auto& child : node.Children()) {
    if (child->kind == InstallItem::kFile) {
      files->push_back(static_cast<InstallFile*>(child.get()));
    } else {
      CollectFiles(*child, files);
    }
  }
}

// A new hidden folder beside the bundle to be built that no other build is using: the
// bundle is made there, on the volume it is to stay on, so that one rename puts it in
// place and a build that fails or is stopped leaves nothing but this folder to remove.
bool MakeWorkFolder(const HostPath& parent, std::string_view name, const std::string& tag,
                    HostPath* work) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
    HostPath candidate = parent.JoinHost("." + std::string(name) + ".mkinstaller-" +
                                         (tag.empty() ? std::string() : tag + "-") + suffix);
    if (PathExists(candidate)) continue;
    if (CreateFolder(candidate)) {
      *work = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

InstallItem* InstallerPackage::AddItem(int location, int domain) {
  auto item = std::make_unique<InstallItem>();
  item->location = location;
  item->domain = domain;
  item->replace = InstallItem::kAlways;
  items_.push_back(std::move(item));
  return items_.back().get();
}

InstallItem* InstallerPackage::AddFile(const HostPath& path, InstallItem* parent) {
  auto file = std::make_unique<InstallFile>();
  if (!file->ReadFromDisk(path)) return nullptr;
  if (parent != nullptr) return parent->AddChild(std::move(file));
  InstallItem* item = AddItem(InstallItem::kApplication, InstallItem::kCurrentUser);
  item->AddChild(std::move(file));
  return item;
}

InstallItem* InstallerPackage::AddFolder(const HostPath& path, InstallItem* parent) {
  auto folder = AddFolderTree(path, std::string());
  if (!folder) return nullptr;
  if (parent != nullptr) return parent->AddChild(std::move(folder));
  InstallItem* item = AddItem(InstallItem::kApplication, InstallItem::kCurrentUser);
  item->AddChild(std::move(folder));
  return item;
}

std::unique_ptr<InstallItem> InstallerPackage::AddFolderTree(const HostPath& path,
                                                             const std::string& relative) {
  auto folder = std::make_unique<InstallFolder>();
  if (!folder->ReadFromDisk(path)) return nullptr;
  std::vector<FolderEntry> entries;
  if (!ListFolder(path, &entries)) return nullptr;
  for (const FolderEntry& entry : entries) {
    std::string inside = relative + entry.hostName + (entry.isFolder ? "/" : "");
    if (excludeEntry && excludeEntry(inside)) continue;
    InstallItem* added = nullptr;
    if (keepLinks && entry.isLink) {
      auto link = std::make_unique<InstallLink>();
      if (link->ReadFromDisk(entry.path)) added = folder->AddChild(std::move(link));
    } else if (entry.isFolder || (entry.isLink && IsFolderPath(entry.path))) {
      // A link followed to a folder is packed as that folder.
      added = folder->AddChild(AddFolderTree(entry.path, inside));
    } else {
      added = AddFile(entry.path, folder.get());
    }
    if (added == nullptr) return nullptr;
  }
  return folder;
}

InstallItem* InstallerPackage::AddPath(const HostPath& path, InstallItem* parent) {
  return IsFolderPath(path) ? AddFolder(path, parent) : AddFile(path, parent);
}

bool InstallerPackage::WritePackage(const HostPath& resourcesFolder) {
  outputFolder_ = resourcesFolder;
  HostPath description = resourcesFolder.JoinMacRoman("installer.dat");
  bool written = WriteDescription(description);
  if (buildSettings_ != nullptr && !buildSettings_->packedResources.empty()) return written;

  std::vector<InstallFile*> files;
  for (const auto& item : items_) CollectFiles(*item, &files);
  // The largest files first, so that no thread is left with a large one at the end.
  std::stable_sort(files.begin(), files.end(), [](const InstallFile* a, const InstallFile* b) {
    return a->PackingSize() > b->PackingSize();
  });

  int jobs = PackingPool::Threads(buildSettings_ != nullptr ? buildSettings_->jobs : 1);
  // A large fork is compressed on as many threads as the build has.
  SetBlockDeflateThreads(jobs);
  PackProgressFunction progress =
      buildSettings_ != nullptr ? buildSettings_->packProgress : nullptr;
  void* context = buildSettings_ != nullptr ? buildSettings_->packContext : nullptr;

  // Each file writes only its own payload files, whose names were fixed when it was
  // added, so the files can be packed in any order and on any thread.
  PackingPool pool(resourcesFolder, static_cast<int>(std::min(static_cast<size_t>(jobs), files.size())),
                   [progress, context](const InstallFile& file, bool packed) {
                     if (progress != nullptr) progress(file, packed, context);
                   });
  for (InstallFile* file : files) pool.Add(file);
  return pool.Finish() && written;
}

bool InstallerPackage::Build(const HostPath& bundlePath, BuildSettings* settings, int buildKind) {
  buildSettings_ = settings;
  if (buildKind == kBuildBundle) return BuildBundle(bundlePath, true);
  return false;
}

bool InstallerPackage::BuildBundle(const HostPath& bundlePath, bool overwrite) {
  if (bundlePath.empty()) return false;
  bool exists = PathExists(bundlePath);
  if (exists && !overwrite) return true;
  std::string_view name = bundlePath.Name();
  HostPath parent = bundlePath.Parent();
  if (name.empty() || name == "/" || !IsFolderPath(parent)) return false;

  HostPath workParent;
  std::string tag = buildSettings_ != nullptr ? buildSettings_->workFolderTag : std::string();
  if (!MakeWorkFolder(parent, name, tag, &workParent)) return false;
  HostPath work = workParent.JoinHost(name);
  HostPath contents = work.JoinMacRoman("Contents");
  HostPath bundle = parent.JoinHost(name);
  // The old bundle stays in place until the new one is complete and on the disk; then
  // one swap exchanges them, and the old one goes with the work folder.
  bool built = CreateFolder(work) && CreateFolder(contents) &&
               MakeBundleFolders(contents, kBuildBundle) && CommitTree(work, bundle);
  DeleteFolder(workParent, true);
  return built;
}

bool InstallerPackage::MakeBundleFolders(const HostPath& contentsFolder, int buildKind) {
  if (!PrepareContentsA(contentsFolder) || !PrepareContentsB(contentsFolder)) return false;
  HostPath macos = contentsFolder.JoinMacRoman("MacOS");
  if (!CreateFolder(macos) || !FillMacOSFolder(macos, buildKind)) return false;
  HostPath resources = contentsFolder.JoinMacRoman("Resources");
  const HostPath packed = buildSettings_ != nullptr ? buildSettings_->packedResources : HostPath();
  bool made = packed.empty() ? CreateFolder(resources)
                             : packed.Name() == "Resources" && MoveObject(packed, contentsFolder);
  return made && CopyResources(resources, buildKind);
}

bool InstallerPackage::CopyResources(const HostPath& resourcesFolder, int /*buildKind*/) {
  if (buildSettings_ == nullptr || buildSettings_->resourcesSource.empty()) return false;
  const HostPath& source = buildSettings_->resourcesSource;
  if (!IsFolderPath(source)) return false;
  std::vector<FolderEntry> entries;
  ListFolder(source, &entries);
  for (const FolderEntry& entry : entries) {
    if (entry.path.Extension() != "lproj") continue;
    if (!CopyObject(entry.path, resourcesFolder)) return false;
  }
  HostPath icon = source.JoinMacRoman("installer.icns");
  if (PathExists(icon) && !CopyObject(icon, resourcesFolder)) return false;
  // The files of the desktop parts (DesktopParts.h).
  HostPath desktop = source.JoinMacRoman("desktop");
  if (IsFolderPath(desktop) && !CopyObject(desktop, resourcesFolder)) return false;
  return true;
}
