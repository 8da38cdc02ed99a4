#include "files/TreeCommit.h"

#include "platform/fs/Catalog.h"
#include "platform/fs/TreeCommit.h"

namespace fs = platform::fs;

bool CommitTree(const HostPath& built, const HostPath& destination) {
  if (!built.IsAbsolute() || !destination.IsAbsolute()) return false;
  const std::string& from = built.Bytes();
  const std::string& to = destination.Bytes();
  if (fs::SyncTree(from) != noErr) return false;
  fs::CatalogInfo info;
  if (fs::GetCatalogInfo(to, &info) != noErr) return fs::RenameObject(from, to) == noErr;
  OSErr swapped = fs::ExchangeObjects(from, to);
  if (swapped != paramErr) return swapped == noErr;
  std::string aside = from + "-old";
  if (fs::RenameObject(to, aside) != noErr) return false;
  if (fs::RenameObject(from, to) != noErr) {
    fs::RenameObject(aside, to);
    return false;
  }
  return true;
}

bool FlushTree(const HostPath& path) {
  return path.IsAbsolute() && fs::SyncTree(path.Bytes()) == noErr;
}
