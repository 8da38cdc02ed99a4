#include "pack/PackageWriter.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "files/CopyObject.h"
#include "files/FolderListing.h"
#include "files/Folders.h"
#include "files/TreeCommit.h"
#include "files/WorkFolder.h"
#include "install/InstallFile.h"
#include "pack/BlockDeflate.h"
#include "pack/DescriptionWriter.h"
#include "pack/PackingPool.h"
#include "pack/WorkFolderName.h"
#include "package/BundleLayout.h"
#include "package/InstallerPackage.h"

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

}  // namespace

bool PackageWriter::WritePackage(const InstallerPackage& package, const HostPath& resourcesFolder,
                                 const BuildSettings& settings) {
  HostPath description = resourcesFolder.JoinMacRoman(kDescriptionFile);
  bool written = WriteDescription(package, description);
  if (!settings.packedResources.empty()) return written;

  std::vector<InstallFile*> files;
  for (const auto& item : package.Items()) CollectFiles(*item, &files);
  // The largest files first, so that no thread is left with a large one at the end.
  std::stable_sort(files.begin(), files.end(), [](const InstallFile* a, const InstallFile* b) {
    return a->PackingSize() > b->PackingSize();
  });

  int jobs = PackingPool::Threads(settings.jobs);
  // A large fork is compressed on as many threads as the build has.
  SetBlockDeflateThreads(jobs);
  PackProgressFunction progress = settings.packProgress;
  void* context = settings.packContext;

  // Each file writes only its own payload files, whose names were fixed when it was
  // added, so the files can be packed in any order and on any thread.
  PackingPool pool(resourcesFolder,
                   static_cast<int>(std::min(static_cast<size_t>(jobs), files.size())),
                   [progress, context](const InstallFile& file, PackOutcome outcome) {
                     if (progress != nullptr)
                       progress(file, outcome == PackOutcome::kPacked, context);
                   });
  for (InstallFile* file : files) pool.Add(file);
  return pool.Finish() && written;
}

bool PackageWriter::BuildBundle(const HostPath& bundlePath, const BuildSettings& settings,
                                bool overwrite) {
  settings_ = settings;
  if (bundlePath.empty()) return false;
  bool exists = PathExists(bundlePath);
  if (exists && !overwrite) return true;
  std::string_view name = bundlePath.Name();
  HostPath parent = bundlePath.Parent();
  if (name.empty() || name == "/" || !IsFolderPath(parent)) return false;

  // A new hidden folder beside the bundle, on the volume it is to stay on, so that one
  // rename puts it in place and a build that fails or is stopped leaves nothing but
  // this folder to remove.
  WorkFolder workFolder;
  if (!workFolder.Make(
          parent, WorkFolderPrefix(name, WorkFolderKind::kBundle, settings_.workFolderProcess))) {
    return false;
  }
  const HostPath& workParent = workFolder.Path();
  HostPath work = workParent.JoinHost(name);
  HostPath contents = work.JoinMacRoman("Contents");
  HostPath bundle = parent.JoinHost(name);
  // The old bundle stays in place until the new one is complete and on the disk; then
  // one swap exchanges them, and the old one goes with the work folder.
  bool built = CreateFolder(work) && CreateFolder(contents) && MakeBundleFolders(contents) &&
               CommitTree(work, bundle);
  workFolder.Remove();
  return built;
}

bool PackageWriter::MakeBundleFolders(const HostPath& contentsFolder) {
  if (!WriteInfoPlist(contentsFolder)) return false;
  HostPath macos = contentsFolder.JoinMacRoman("MacOS");
  if (!CreateFolder(macos) || !FillMacOSFolder(macos)) return false;
  HostPath resources = contentsFolder.JoinMacRoman("Resources");
  if (!PayloadsPacked()) return false;
  const HostPath& packed = settings_.packedResources;
  bool made = packed.empty() ? CreateFolder(resources)
                             : packed.Name() == "Resources" && MoveObject(packed, contentsFolder);
  return made && CopyResources(resources);
}

bool PackageWriter::CopyResources(const HostPath& resourcesFolder) {
  const HostPath& source = settings_.resourcesSource;
  if (source.empty()) return false;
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
