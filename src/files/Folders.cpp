#include "files/Folders.h"

#include "platform/fs/SpecialFolders.h"

namespace fs = platform::fs;

OSErr FSFindFolder(SInt16 domain, OSType folderType, bool createFolder, FSRef* ref) {
  if (ref == nullptr) return paramErr;
  fs::Domain which;
  switch (domain) {
    case kSystemDomain:
      which = fs::Domain::kSystem;
      break;
    case kLocalDomain:
      which = fs::Domain::kLocal;
      break;
    case kNetworkDomain:
      which = fs::Domain::kNetwork;
      break;
    case kUserDomain:
      which = fs::Domain::kUser;
      break;
    case kClassicDomain:
      which = fs::Domain::kClassic;
      break;
    default:
      return fnfErr;
  }
  std::string path;
  if (OSErr status = fs::FindSpecialFolder(which, folderType, createFolder, &path)) return status;
  ref->hostPath = HostPath(std::move(path));
  ref->isFolder = true;
  return noErr;
}
