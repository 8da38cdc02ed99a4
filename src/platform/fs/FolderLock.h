// Folders a run works in and holds locked (flock) while it lives, so that another run
// tells a folder that is in use from one that a run killed outright (SIGKILL, a crash,
// a power cut) left behind: left behind means "not locked", whatever became of the
// process that made it. The lock goes with the process, however it ends.
//
// Host paths.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace platform::fs {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Makes a new folder at path (nothing may have the name) and locks it before
  // anyone can take it for a leftover. dupFNErr when the name is taken.
  OSErr MakeLocked(const std::string& path);
  void Unlock();

 private:
  int fd_ = -1;
};

// Removes the folder at path, the way RemoveTree does, when it is a folder (not a
// link) of this process's user that nobody holds locked. noErr when it went or nothing
// is there; fBsyErr when it is in use, permErr when it is not this user's.
OSErr RemoveAbandonedFolder(const std::string& path);

}  // namespace platform::fs
