/*
 * Flushes trees and moves a built one into place, by rename or by swap.
 */
#include "files/TreeCommit.h"

#include "platform/fs/Catalog.h"
#include "platform/fs/Replacement.h"
#include "platform/fs/SyncTree.h"
#include "platform/fs/WrittenVolumes.h"

namespace fs = platform::fs;

bool CommitTree(const HostPath& built, const HostPath& destination) {
  if (!built.IsAbsolute() || !destination.IsAbsolute()) return false;
  const std::string& from = built.Bytes();
  const std::string& to = destination.Bytes();
  // Must come before the rename: otherwise a crash could leave the new name leading to contents
  // not yet on the disk.
  if (fs::SyncTree(from) != noErr) return false;
  fs::CatalogInfo info;
  // A failed lookup is taken as a free place.
  if (fs::GetCatalogInfo(to, &info) != noErr) return fs::RenameObject(from, to) == noErr;
  std::string old;
  return fs::SwapIntoPlace(from, to, &old) == noErr;
}

bool FlushTree(const HostPath& path) {
  return path.IsAbsolute() && fs::SyncTree(path.Bytes()) == noErr;
}

bool FlushWrittenFiles() { return fs::FlushWrittenVolumes() == noErr; }
