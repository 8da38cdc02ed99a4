/*
 * Passes questions about a place to platform::fs, giving it the path's bytes and, where a status
 * comes back, turning noErr into true.
 */
#include "files/TargetChecks.h"

#include "platform/fs/Catalog.h"
#include "platform/fs/Replacement.h"
#include "strings/CFStringHolder.h"

namespace fs = platform::fs;

bool IsLockedPath(const HostPath& p) {
  fs::CatalogInfo info;
  // An empty path or a failed lookup counts as not locked, so false does not prove that the object
  // exists.
  return !p.empty() && fs::GetCatalogInfo(p.Bytes(), &info) == noErr && info.locked;
}

bool IsTemporaryName(std::string_view name) { return fs::IsTemporaryName(name); }

bool GetVolumeRoom(const HostPath& existing, VolumeRoom* room) {
  return fs::GetVolumeRoom(existing.Bytes(), room) == noErr;
}

WriteAccess GetWriteAccess(const HostPath& folder) { return fs::GetWriteAccess(folder.Bytes()); }

HostPath NearestExistingFolder(const HostPath& path) {
  return HostPath(fs::NearestExistingFolder(path.Bytes()));
}

void GetPlacedObject(const HostPath& path, PlacedObject* object) {
  fs::GetPlacedObject(path.Bytes(), object);
}

std::string DisplayText(const PathString& text) {
  return CFStringHolder(text.c_str()).ToString(kCFStringEncodingUTF8);
}
