// The builder's step for what a package puts on the desktop: it reads and checks the
// desktop entries and icon pictures a request names, checks that each command leads to
// a program the item installs, and makes the package's desktop parts with the files
// they need in the bundle's Resources. Not copyable.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/CommandLine.h"
#include "install/InstallItem.h"
#include "package/DesktopParts.h"

class DesktopStaging {
 public:
  struct File {
    std::string resource;  // its path in Resources
    std::string bytes;
  };

  DesktopStaging() = default;
  DesktopStaging(const DesktopStaging&) = delete;
  DesktopStaging& operator=(const DesktopStaging&) = delete;

  // Reads every --desktop-entry and --icon-png of request and checks it: an entry as
  // CheckDesktopEntry does, a picture for a square PNG of a size not given twice.
  // shown names a path in messages. False with a one-line reason in *error.
  bool Check(const BuildRequest& request, const std::function<std::string(const HostPath&)>& shown,
             std::string* error);

  // For the items built from request (one each, in its order): checks that every
  // command's target is a file or link the item installs, with an execute bit when its
  // mode is known, and fills *parts, naming entries and icons after identifier. Files()
  // then holds what goes into Resources.
  bool Stage(const BuildRequest& request, const std::vector<std::unique_ptr<InstallItem>>& items,
             const std::string& identifier, DesktopParts* parts, std::string* error);

  const std::vector<File>& Files() const { return files_; }

 private:
  std::vector<std::string> entries_;  // the texts of the entries, in the request's order
  std::vector<std::pair<int, std::string>> icons_;  // size and bytes
  std::vector<File> files_;
};
