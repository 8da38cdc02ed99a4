// A folder that takes the place of another object, or of nothing, complete: it is
// built under a hidden temporary name beside that place and renamed into it once its
// contents are in, so that until then the place holds what it held. Inside a folder
// that is itself being built (nobody sees it yet) it is made under its own name.
// Not copyable; the destructor removes a folder that was started and not committed.
#pragma once

#include "files/PathString.h"

class NewFolder {
 public:
  NewFolder() = default;
  ~NewFolder();
  NewFolder(const NewFolder&) = delete;
  NewFolder& operator=(const NewFolder&) = delete;

  // Starts the folder for path. False when it cannot be made; LastStatus() then says
  // why: dupFNErr when something has the name and replaceExisting is false; fLckdErr
  // when the folder to hold it is locked or, with replaceExisting, the object there or
  // anything inside it is; bdNamErr when the name leaves no room for its sidecar's.
  bool Create(const HostPath& path, bool replaceExisting);
  // The path the folder's contents are made below.
  const HostPath& BuildPath() const { return buildPath_; }
  // Puts the folder in its place (the old object there goes). False, with the place
  // unchanged and the new folder removed, when it cannot; with keepOnFailure the new
  // folder stays, as started, for the caller to take things out of it and Abandon.
  bool Commit(bool keepOnFailure = false);
  // Removes the folder with what was made in it; the place keeps what it held.
  void Abandon();

  OSErr LastStatus() const { return lastStatus_; }

 private:
  OSErr lastStatus_ = noErr;
  std::string target_;     // host path of the place
  std::string temporary_;  // host path of the folder being built; empty when made in place
  HostPath buildPath_;
  bool replace_ = false;
  bool open_ = false;
};
