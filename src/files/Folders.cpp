/*
 * Resolves special folders in two steps: DomainOf turns the numeric domain into the platform's
 * enumeration, then the platform layer supplies the path. FSFindFolder may create the folder,
 * while FSFolderPath only works out where it belongs.
 */
#include "files/Folders.h"

#include "platform/fs/SpecialFolders.h"

namespace fs = platform::fs;

namespace {

// Leaves *which unset on false, so callers must return before using it.
bool DomainOf(SInt16 domain, fs::Domain* which) {
  switch (domain) {
    case kSystemDomain:
      *which = fs::Domain::kSystem;
      return true;
    case kLocalDomain:
      *which = fs::Domain::kLocal;
      return true;
    case kNetworkDomain:
      *which = fs::Domain::kNetwork;
      return true;
    case kUserDomain:
      *which = fs::Domain::kUser;
      return true;
    case kClassicDomain:
      *which = fs::Domain::kClassic;
      return true;
    default:
      return false;
  }
}

}  // namespace

OSErr FSFindFolder(SInt16 domain, OSType folderType, bool createFolder, FSRef* ref) {
  if (ref == nullptr) return paramErr;
  fs::Domain which;
  // An unknown domain is reported like a missing folder, with fnfErr.
  if (!DomainOf(domain, &which)) return fnfErr;
  std::string path;
  // On failure *ref keeps its earlier contents; both its fields are set only once a path is known.
  if (OSErr status = fs::FindSpecialFolder(which, folderType, createFolder, &path)) return status;
  ref->hostPath = HostPath(std::move(path));
  ref->isFolder = true;
  return noErr;
}

OSErr FSFolderPath(SInt16 domain, OSType folderType, HostPath* path) {
  fs::Domain which;
  std::string found;
  if (!DomainOf(domain, &which)) return fnfErr;
  if (OSErr status = fs::SpecialFolderPath(which, folderType, &found)) return status;
  *path = HostPath(std::move(found));
  return noErr;
}
