/*
 * Answers questions about host objects, and changes them, through the platform file layer,
 * reducing its status codes to true or false. Except for SidecarOf, the functions refuse a path
 * that is not absolute before they call that layer.
 */
#include "files/HostAttributes.h"

#include "platform/fs/AppleDouble.h"
#include "platform/fs/Catalog.h"
#include "platform/fs/PathConversion.h"

namespace fs = platform::fs;

bool ReadHostAttributes(const HostPath& path, bool followLink, uint32_t* mode, int64_t* modified) {
  fs::CatalogInfo info;
  if (!path.IsAbsolute()) return false;
  OSErr status =
      followLink ? fs::GetTargetInfo(path.Bytes(), &info) : fs::GetCatalogInfo(path.Bytes(), &info);
  // Both outputs are written only after this test, so a failure leaves the caller's values alone.
  // The mask keeps the low twelve bits: 0100755 would become 0755.
  if (status != noErr) return false;
  *mode = info.permissions & 07777;
  *modified = info.modified.seconds;
  return true;
}

bool ReadObjectIdentity(const HostPath& path, uint64_t* volume, uint64_t* node) {
  fs::CatalogInfo info;
  if (!path.IsAbsolute() || fs::GetTargetInfo(path.Bytes(), &info) != noErr) return false;
  *volume = info.volumeID;
  *node = info.nodeID;
  return true;
}

bool SetHostMode(const HostPath& path, uint32_t mode) {
  return path.IsAbsolute() && fs::SetPermissions(path.Bytes(), mode & 07777) == noErr;
}

bool SetHostModified(const HostPath& path, int64_t modified) {
  fs::CatalogInfo info;
  // SetTimes takes both dates, so the access date is read first and handed back unchanged.
  if (!path.IsAbsolute() || fs::GetCatalogInfo(path.Bytes(), &info) != noErr) return false;
  fs::Timestamp when;
  when.seconds = modified;
  return fs::SetTimes(path.Bytes(), when, info.accessed) == noErr;
}

bool ReadLinkText(const HostPath& path, PathString* target) {
  std::string text;
  if (!path.IsAbsolute() || fs::ReadLink(path.Bytes(), &text) != noErr) return false;
  // The link may be readable and this still fail, when its text cannot be converted.
  return fs::FromHostPath(text, target);
}

bool ReadLinkHostText(const HostPath& path, std::string* text) {
  return path.IsAbsolute() && fs::ReadLink(path.Bytes(), text) == noErr;
}

bool OwnedBySelfOrRoot(const HostPath& path) {
  return path.IsAbsolute() && fs::OwnedBySelfOrRoot(path.Bytes());
}

HostPath SidecarOf(const HostPath& path) { return HostPath(fs::SidecarPathOf(path.Bytes())); }

bool MakeLink(const HostPath& path, const PathString& target) {
  std::string text;
  // An empty target is refused before anything is made. Below, a target that converts to "/" gets
  // no second slash.
  if (!path.IsAbsolute() || target.empty() || !fs::ToHostPath(target, &text)) return false;
  // The conversion drops a trailing '/', which a link to a folder may well hold.
  if (target.back() == '/' && text != "/") text += '/';
  return fs::CreateLink(text, path.Bytes()) == noErr;
}
