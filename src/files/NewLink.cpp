/*
 * Makes a symbolic link at a path, directly or by way of a temporary link that is then committed
 * to the name. The temporary link is skipped only when the name is free and its folder is itself
 * still being built.
 */
#include "files/NewLink.h"

#include "platform/fs/AppleDouble.h"
#include "platform/fs/Catalog.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/Replacement.h"

namespace fs = platform::fs;

bool PlaceLink(const HostPath& path, const PathString& target, bool replaceExisting,
               OSErr* status) {
  std::string text;
  if (!path.IsAbsolute() || target.empty() || fs::SidecarPathOf(path.Bytes()).empty() ||
      !fs::ToHostPath(target, &text)) {
    *status = paramErr;
    return false;
  }
  // The conversion drops a trailing '/', which a link to a folder may well hold.
  if (target.back() == '/' && text != "/") text += '/';
  const std::string& host = path.Bytes();
  const std::string folder = fs::HostDirName(host);
  fs::CatalogInfo existing;
  const bool exists = fs::GetCatalogInfo(host, &existing) == noErr;
  if (exists && !replaceExisting) {
    *status = dupFNErr;
    return false;
  }
  if (!exists && fs::IsUnderConstruction(folder)) {
    *status = fs::CreateLink(text, host);
    return *status == noErr;
  }
  // Refusing a locked object before the temporary link exists leaves nothing to clean up.
  if (exists && (*status = fs::CheckReplaceable(host, /*wholeTree=*/true)) != noErr) return false;
  std::string temporary;
  if ((*status = fs::CreateTemporaryLink(folder, text, &temporary)) != noErr) return false;
  *status = fs::CommitObject(temporary, host, replaceExisting);
  // The caller gets the status of the failed commit, not that of this removal.
  if (*status != noErr) fs::RemoveTemporary(temporary);
  return *status == noErr;
}
