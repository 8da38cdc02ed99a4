/*
 * Builds a folder either under a temporary name or directly in its place, then commits or removes
 * it. Create makes that choice and records it in temporary_: when empty, the folder already has
 * its own name, so Commit has nothing to move and Abandon removes target_ instead.
 */
#include "files/NewFolder.h"

#include "platform/fs/AppleDouble.h"
#include "platform/fs/Catalog.h"
#include "platform/fs/NameLimit.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/Replacement.h"

namespace fs = platform::fs;

NewFolder::~NewFolder() {
  if (open_) Abandon();
}

bool NewFolder::Create(const HostPath& path, bool replaceExisting) {
  if (open_) Abandon();
  const std::string& host = path.Bytes();
  if (!path.IsAbsolute() || fs::SidecarPathOf(host).empty()) {
    lastStatus_ = paramErr;
    return false;
  }
  if (!fs::SidecarNameFits(host)) {
    lastStatus_ = bdNamErr;
    return false;
  }
  std::string folder = fs::HostDirName(host);
  fs::CatalogInfo existing;
  bool exists = fs::GetCatalogInfo(host, &existing) == noErr;
  if (exists && !replaceExisting) {
    lastStatus_ = dupFNErr;
    return false;
  }
  // Checked before anything is built, so a locked object is refused with nothing to undo.
  if (exists && (lastStatus_ = fs::CheckReplaceable(host, /*wholeTree=*/true)) != noErr) {
    return false;
  }
  target_ = host;
  replace_ = replaceExisting;
  // An existing object calls for a temporary folder even here, since it keeps the name until
  // Commit.
  if (!exists && fs::IsUnderConstruction(folder)) {
    lastStatus_ = fs::CreateFolder(host);
    // The object can be used again, and a name left from an earlier folder would mislead Commit
    // and Abandon.
    temporary_.clear();
  } else {
    lastStatus_ = fs::CreateTemporaryFolder(folder, &temporary_);
  }
  if (lastStatus_ != noErr) return false;
  buildPath_ = HostPath(temporary_.empty() ? target_ : temporary_);
  open_ = true;
  return true;
}

bool NewFolder::Commit(bool keepOnFailure) {
  if (!open_) return false;
  open_ = false;
  if (temporary_.empty()) {
    lastStatus_ = noErr;
    return true;
  }
  lastStatus_ = fs::CommitObject(temporary_, target_, replace_);
  if (lastStatus_ == noErr) return true;
  if (keepOnFailure) {
    // Still open, so the destructor removes the folder if the caller does not.
    open_ = true;
  } else {
    fs::RemoveTemporary(temporary_);
  }
  return false;
}

void NewFolder::Abandon() {
  if (!open_) return;
  open_ = false;
  if (!temporary_.empty()) {
    fs::RemoveTemporary(temporary_);
  } else {
    // Made in place inside a folder that is being built: nobody has seen it.
    fs::RemoveTemporary(target_);
  }
}
