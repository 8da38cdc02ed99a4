#include "files/TreeCommit.h"

#include "platform/fs/Catalog.h"
#include "platform/fs/TreeCommit.h"

namespace fs = platform::fs;

bool CommitTree(const PathString& built, const PathString& destination) {
  std::string from;
  std::string to;
  if (!PathToHostPath(built, &from) || !PathToHostPath(destination, &to)) return false;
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
