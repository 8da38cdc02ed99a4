/*
 * Removes trees through RemoveTree; DeleteTree first insists that the path itself is a folder, a
 * test DeleteAnything leaves out.
 */
#include "files/DeleteTree.h"

#include "platform/fs/Catalog.h"
#include "platform/fs/RemoveTree.h"

namespace fs = platform::fs;

OSErr DeleteTree(const std::string& hostPath) {
  fs::CatalogInfo info;
  if (OSErr status = fs::GetCatalogInfo(hostPath, &info)) return status;
  if (info.kind != fs::ObjectKind::kFolder) return dirNFErr;
  return fs::RemoveTree(hostPath);
}

OSErr DeleteAnything(const std::string& hostPath) { return fs::RemoveTree(hostPath); }
