/*
 * Creates empty files with their Finder information already in place and changes the invisible and
 * locked state of existing ones. CreateFile clears the way first if replacement is allowed, builds
 * the information with InitialFinderInfo, makes the file and locks it last. SetFinderFlag is the
 * shared bit operation behind both creation and later changes.
 */
#include "files/CreateFile.h"

#include "platform/fs/Catalog.h"

namespace fs = platform::fs;

void SetFinderFlag(fs::FinderInfo* info, UInt16 flag, bool on) {
  UInt16 flags = fs::FinderFlags(info->data());
  // Other flags are kept: setting 0x4000 in 0x0100 gives 0x4100, and clearing 0x0100 from that
  // gives 0x4000.
  flags = on ? static_cast<UInt16>(flags | flag) : static_cast<UInt16>(flags & ~flag);
  fs::SetFinderFlags(info->data(), flags);
}

// The Finder information a new file starts with.
fs::FinderInfo InitialFinderInfo(const NewFileInfo* info) {
  NewFileInfo defaults;
  const NewFileInfo& settings = info != nullptr ? *info : defaults;
  fs::FinderInfo finder{};
  fs::SetFileType(finder.data(), settings.type);
  fs::SetFileCreator(finder.data(), settings.creator);
  // Invisibility is part of the Finder information the file is made with.
  SetFinderFlag(&finder, kIsInvisible, settings.invisible);
  return finder;
}

bool CreateFile(const PathString& path, const NewFileInfo* info, bool replaceExisting) {
  HostPath host;
  return PathToHostPath(path, &host) && CreateFile(host, info, replaceExisting);
}

bool CreateFile(const HostPath& path, const NewFileInfo* info, bool replaceExisting) {
  if (!path.IsAbsolute()) return false;
  const std::string& host = path.Bytes();
  fs::CatalogInfo existing;
  if (fs::GetCatalogInfo(host, &existing) == noErr) {
    fs::CatalogInfo target;
    // A link to a folder counts as a folder and is never replaced. A link whose target cannot be
    // examined does not, so it can be replaced like a file.
    bool folder =
        existing.kind == fs::ObjectKind::kFolder ||
        (existing.kind == fs::ObjectKind::kLink && fs::GetTargetInfo(host, &target) == noErr &&
         target.kind == fs::ObjectKind::kFolder);
    if (folder || !replaceExisting) return false;
    if (!DeleteFile(path, false)) return false;
  }
  if (fs::CreateFile(host, InitialFinderInfo(info)) != noErr) return false;
  if (info != nullptr && info->locked) fs::SetLocked(host, true);
  return true;
}

bool SetFileInvisible(const FSRef& file, bool invisible) {
  if (file.hostPath.empty()) return false;
  // Edits the stored information in place, so type, creator and the other flags survive.
  return fs::ModifyFinderInfo(file.hostPath.Bytes(), [invisible](fs::FinderInfo* info) {
           SetFinderFlag(info, kIsInvisible, invisible);
         }) == noErr;
}

bool SetFileLocked(const FSRef& file, bool locked) {
  if (file.hostPath.empty()) return false;
  return fs::SetLocked(file.hostPath.Bytes(), locked) == noErr;
}
