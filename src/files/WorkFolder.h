// A hidden folder beside a build's output that the build works in: of a name nobody
// else uses, and locked for as long as the object lives, so that another build can
// tell it from one that a killed build left (see platform/fs/FolderLock.h). Going, the
// object unlocks the folder; removing it is the owner's job. Not copyable.
#pragma once

#include <memory>
#include <string>

#include "files/PathString.h"

namespace platform::fs {
class FolderLock;
}  // namespace platform::fs

class WorkFolder {
 public:
  WorkFolder();
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // Makes the folder in parent, named prefix and a random suffix. False when it cannot
  // be made (LastFileError says why).
  bool Make(const HostPath& parent, const std::string& prefix);
  const HostPath& Path() const { return path_; }
  // Removes the folder with everything in it and forgets it.
  void Remove();

 private:
  HostPath path_;
  std::unique_ptr<platform::fs::FolderLock> lock_;
};

// Removes a work folder that a killed build left: only a folder (never a link) of this
// user that no build holds locked goes, and nothing outside it. False when it stays.
bool RemoveAbandonedWorkFolder(const HostPath& folder);
