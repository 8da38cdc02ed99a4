// Gathering files and folders from disk into a package's item tree, each file drawing
// its payload names as it is read. Not copyable.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "files/PathString.h"

class InstallItem;
class InstallerPackage;

class PackageSources {
 public:
  explicit PackageSources(InstallerPackage& package) : package_(package) {}
  PackageSources(const PackageSources&) = delete;
  PackageSources& operator=(const PackageSources&) = delete;

  // Symbolic links inside a folder that is added are kept as links (InstallLink) when
  // set; otherwise what they lead to is added in their place. Paths given to the Add
  // operations themselves are always followed.
  bool keepLinks = false;
  // When set, an entry of an added folder for which it answers true is left out; it is
  // given the entry's path below the folder first added, in the host's bytes
  // ("sub/name", with a trailing '/' for a folder).
  std::function<bool(const std::string& relative)> excludeEntry;

  // A new InstallFile read from path, appended to parent's children. Without a parent a
  // new default item of the package holds it, and that item is returned instead of the
  // file. Null, and nothing added, when path cannot be read.
  InstallItem* AddFile(const HostPath& path, InstallItem* parent);
  // A new InstallFolder read from path and filled with everything inside it (entries in
  // name order), placed as AddFile places a file. Null, and nothing added, when the
  // folder or anything inside it cannot be read or has a name Mac OS Roman cannot hold.
  InstallItem* AddFolder(const HostPath& path, InstallItem* parent);
  // AddFolder for a folder, AddFile for anything else.
  InstallItem* AddPath(const HostPath& path, InstallItem* parent);

 private:
  // The folder at path with what it holds; relative is its path below the folder that
  // was added first ("" for that one).
  std::unique_ptr<InstallItem> FolderTree(const HostPath& path, const std::string& relative);

  InstallerPackage& package_;
};
