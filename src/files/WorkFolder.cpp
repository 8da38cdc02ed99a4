/*
 * Draws random names until one can be created and locked, and keeps path_ set only while a folder
 * is held. Make first removes the folder an earlier Make left in the object.
 */
#include "files/WorkFolder.h"

#include <cstdio>
#include <random>

#include "platform/fs/FolderLock.h"
#include "platform/fs/RemoveTree.h"

namespace fs = platform::fs;

WorkFolder::WorkFolder() : lock_(std::make_unique<fs::FolderLock>()) {}

WorkFolder::~WorkFolder() = default;

bool WorkFolder::Make(const HostPath& parent, const std::string& prefix) {
  Remove();
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
    HostPath candidate = parent.JoinHost(prefix + suffix);
    OSErr status = lock_->MakeLocked(candidate.Bytes());
    if (status == noErr) {
      path_ = std::move(candidate);
      return true;
    }
    // Only a name already taken leads to another draw; any other error ends the search.
    if (status != dupFNErr) return false;
  }
  return false;
}

void WorkFolder::Remove() {
  if (path_.empty()) return;
  // The tree goes while the lock is still held, so that another build does not take it for an
  // abandoned one.
  fs::RemoveTree(path_.Bytes());
  lock_->Unlock();
  path_ = HostPath();
}

bool RemoveAbandonedWorkFolder(const HostPath& folder) {
  return folder.IsAbsolute() && fs::RemoveAbandonedFolder(folder.Bytes()) == noErr;
}
