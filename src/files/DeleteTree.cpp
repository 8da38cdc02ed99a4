#include "files/DeleteTree.h"

#include "platform/fs/Catalog.h"
#include "platform/fs/CatalogIterator.h"
#include "platform/fs/PathConversion.h"

namespace fs = platform::fs;

namespace {

OSErr DeleteUnlocking(const std::string& path) {
  OSErr status = fs::DeleteObject(path);
  if (status == fLckdErr && fs::SetLocked(path, false) == noErr) status = fs::DeleteObject(path);
  return status;
}

}  // namespace

OSErr DeleteTree(const std::string& hostPath) {
  fs::CatalogInfo info;
  if (OSErr status = fs::GetCatalogInfo(hostPath, &info)) return status;
  if (info.kind != fs::ObjectKind::kFolder) return dirNFErr;
  if (info.locked) fs::SetLocked(hostPath, false);

  fs::CatalogIterator entries;
  OSErr status = entries.Open(hostPath, /*followLink=*/false);
  std::string name;
  fs::ObjectKind kind;
  while (status == noErr) {
    status = entries.Next(&name, &kind);
    if (status != noErr) break;
    std::string child = fs::HostJoin(hostPath, name);
    status = kind == fs::ObjectKind::kFolder ? DeleteTree(child) : DeleteUnlocking(child);
  }
  entries.Close();
  if (status != errFSNoMoreItems) return status;
  return DeleteUnlocking(hostPath);
}

OSErr DeleteAnything(const std::string& hostPath) {
  fs::CatalogInfo info;
  OSErr status = fs::GetCatalogInfo(hostPath, &info);
  if (status == fnfErr) return noErr;
  if (status != noErr) return status;
  if (info.kind == fs::ObjectKind::kFolder) return DeleteTree(hostPath);
  return DeleteUnlocking(hostPath);
}
