/*
 * Tells what stands at a path, puts small files and links there, and makes missing folders. Both
 * placing functions prepare the new object completely before the one step that gives it its name,
 * and report the first failing status. NewFile looks after its own temporary, while PlaceHostLink
 * must remove the one it made.
 */
#include "files/PlacedObject.h"

#include <memory>

#include "platform/fs/Catalog.h"
#include "platform/fs/NewFile.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/Replacement.h"

namespace fs = platform::fs;

PlacedKind KindAt(const HostPath& path) {
  fs::CatalogInfo info;
  // Any failed lookup reads as kNothing, also one refused for lack of rights.
  if (fs::GetCatalogInfo(path.Bytes(), &info) != noErr) return PlacedKind::kNothing;
  switch (info.kind) {
    case fs::ObjectKind::kFile:
      return PlacedKind::kFile;
    case fs::ObjectKind::kFolder:
      return PlacedKind::kFolder;
    case fs::ObjectKind::kLink:
      return PlacedKind::kLink;
    default:
      return PlacedKind::kOther;
  }
}

bool PlaceFileBytes(const HostPath& path, std::string_view bytes, uint32_t mode, OSErr* status) {
  if (!path.IsAbsolute()) {
    *status = paramErr;
    return false;
  }
  std::unique_ptr<fs::NewFile> file;
  if ((*status = fs::NewFile::Create(path.Bytes(), fs::FinderInfo(), &file, true)) != noErr) {
    return false;
  }
  if (!bytes.empty() &&
      file->Write(fs::Fork::Kind::kData, 0, bytes.data(), static_cast<int64_t>(bytes.size()),
                  status) != static_cast<int64_t>(bytes.size())) {
    // A short write may come without an error; ioErr keeps false from being paired with noErr.
    if (*status == noErr) *status = ioErr;
    file->Abandon();
    return false;
  }
  // Only the permission bits pass: 04755 becomes 0755.
  file->SetModeAndDate(mode & 0777, std::nullopt);
  *status = file->Finish();
  return *status == noErr;
}

bool PlaceHostLink(const HostPath& path, const HostPath& target, OSErr* status) {
  if (!path.IsAbsolute() || target.empty()) {
    *status = paramErr;
    return false;
  }
  const std::string& host = path.Bytes();
  fs::CatalogInfo existing;
  const bool exists = fs::GetCatalogInfo(host, &existing) == noErr;
  if (exists && existing.kind == fs::ObjectKind::kFolder) {
    *status = paramErr;
    return false;
  }
  if (exists && (*status = fs::CheckReplaceable(host, /*wholeTree=*/false)) != noErr) {
    return false;
  }
  std::string temporary;
  // Made in the link's own folder, so that the rename stays on one volume.
  if ((*status = fs::CreateTemporaryLink(fs::HostDirName(host), target.Bytes(), &temporary)) !=
      noErr) {
    return false;
  }
  *status = fs::CommitObject(temporary, host, /*replace=*/true);
  if (*status != noErr) fs::RemoveTemporary(temporary);
  return *status == noErr;
}

bool ReadHostLink(const HostPath& path, std::string* target) {
  return fs::ReadLink(path.Bytes(), target) == noErr;
}

// Works upward until something exists, then makes folders on the way back: with only "/a" there,
// "/a/b/c" makes "/a/b" first. An existing link to a folder will do.
bool MakeFolderPath(const HostPath& folder) {
  if (!folder.IsAbsolute()) return false;
  PlacedKind kind = KindAt(folder);
  if (kind != PlacedKind::kNothing) {
    fs::CatalogInfo info;
    return fs::GetTargetInfo(folder.Bytes(), &info) == noErr &&
           info.kind == fs::ObjectKind::kFolder;
  }
  if (folder.Bytes() != "/" && !MakeFolderPath(folder.Parent())) return false;
  OSErr status = fs::CreateFolder(folder.Bytes());
  // dupFNErr means something took the name since the lookup; a folder there is what was wanted.
  return status == noErr || (status == dupFNErr && KindAt(folder) == PlacedKind::kFolder);
}
