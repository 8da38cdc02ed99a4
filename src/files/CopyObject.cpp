/*
 * Copies and moves catalog objects given by absolute host paths, with overloads that convert a
 * PathString first. CopyObject checks the source, the destination folder and the name before
 * anything is written, then lets one Copier walk the source recursively, choosing a routine by the
 * kind of object. Each routine makes the target, fills it and sets permissions or dates last; the
 * first failure stops the walk, and CopyObject removes the partial tree. Moves are a rename, so no
 * contents pass through the buffer.
 */
#include "files/CopyObject.h"

#include <vector>

#include "files/CreateFile.h"
#include "files/DeleteTree.h"
#include "platform/fs/Catalog.h"
#include "platform/fs/CatalogIterator.h"
#include "platform/fs/FinderInfo.h"
#include "platform/fs/Fork.h"
#include "platform/fs/PathConversion.h"

namespace fs = platform::fs;

namespace {

constexpr size_t kCopyBufferSize = 262144;
constexpr OSType kBusyFileType = FourCC("bzy ");

// Copying: one buffer for every fork of the whole copy.
class Copier {
 public:
  // Allocated once because CopyFork is done with the buffer before it returns; the recursion
  // through folders never needs two at a time.
  Copier() : buffer_(kCopyBufferSize) {}

  // Copies the object at source to target (which does not exist yet). *created tells
  // whether target was made, so that a failure can take it back.
  OSErr Copy(const std::string& source, const fs::CatalogInfo& info, const std::string& target,
             bool* created) {
    *created = false;
    fs::FinderInfo finder;
    // Read before anything is made, so a failure here leaves *created false and nothing to take
    // back.
    if (OSErr status = fs::ReadFinderInfo(source, &finder)) return status;
    // The copy is new to the Finder.
    SetFinderFlag(&finder, kHasBeenInited, false);
    switch (info.kind) {
      case fs::ObjectKind::kFile:
        return CopyFile(source, info, finder, target, created);
      case fs::ObjectKind::kFolder:
        return CopyFolder(source, info, finder, target, created);
      case fs::ObjectKind::kLink:
        return CopyLink(source, info, finder, target, created);
      // An object that is not a file, folder or link gives paramErr, and one such object deep in a
      // folder fails the whole copy.
      case fs::ObjectKind::kOther:
        break;
    }
    return paramErr;
  }

 private:
  OSErr CopyFork(const std::string& source, const std::string& target, fs::Fork::Kind kind,
                 const fs::FinderInfo* finder) {
    std::unique_ptr<fs::Fork> in;
    if (OSErr status = fs::Fork::Open(source, kind, fs::Fork::Access::kRead, &in)) return status;
    // Returns before the target's resource fork is opened, so an empty one causes no write there.
    // CopyFile sets the Finder information itself afterwards, so nothing is lost by skipping it
    // here.
    if (kind == fs::Fork::Kind::kResource && in->Size() == 0) return in->Close();
    std::unique_ptr<fs::Fork> out;
    if (OSErr status = fs::Fork::Open(target, kind, fs::Fork::Access::kWrite, &out)) {
      return status;
    }
    OSErr status = noErr;
    for (;;) {
      // Ends on a read of 0 bytes or on an error. With full reads, a fork of 600000 bytes goes
      // over in pieces of 262144, 262144 and 75712.
      int64_t got = in->Read(buffer_.data(), static_cast<int64_t>(buffer_.size()), &status);
      if (status != noErr || got == 0) break;
      // A short write without a status becomes ioErr; otherwise a truncated copy would pass for a
      // complete one.
      if (out->Write(buffer_.data(), got, &status) != got) {
        if (status == noErr) status = ioErr;
        break;
      }
    }
    // The resource fork's sidecar takes the final Finder information with its head.
    if (finder != nullptr && out->HoldsFinderInfo()) out->SetFinderInfo(*finder);
    // Closing the output can fail too, so its status counts, but an earlier read or write error
    // takes precedence as the cause.
    OSErr closed = out->Close();
    in->Close();
    return status != noErr ? status : closed;
  }

  OSErr CopyFile(const std::string& source, const fs::CatalogInfo& info,
                 const fs::FinderInfo& finder, const std::string& target, bool* created) {
    // Marked busy until its forks are complete.
    fs::FinderInfo busy = finder;
    fs::SetFileType(busy.data(), kBusyFileType);
    if (OSErr status = fs::CreateFile(target, busy)) return status;
    *created = true;
    if (OSErr status = CopyFork(source, target, fs::Fork::Kind::kData, nullptr)) return status;
    if (OSErr status = CopyFork(source, target, fs::Fork::Kind::kResource, &finder)) {
      return status;
    }
    // Replaces the busy type in every case, including when the resource fork was empty and
    // CopyFork never reached SetFinderInfo.
    OSErr status = fs::ModifyFinderInfo(target, [&](fs::FinderInfo* i) { *i = finder; });
    if (status != noErr) return status;
    return Finish(target, info);
  }

  OSErr CopyFolder(const std::string& source, const fs::CatalogInfo& info,
                   const fs::FinderInfo& finder, const std::string& target, bool* created) {
    // The folder is made first so that its children have somewhere to go; from then on any failure
    // leaves a partial tree, which *created reports.
    if (OSErr status = fs::CreateFolder(target)) return status;
    *created = true;
    if (!fs::IsZero(finder)) {
      OSErr status = fs::ModifyFinderInfo(target, [&](fs::FinderInfo* i) { *i = finder; });
      if (status != noErr) return status;
    }
    fs::CatalogIterator entries;
    if (OSErr status = entries.Open(source, /*followLink=*/false)) return status;
    std::string name;
    fs::ObjectKind kind;
    OSErr status;
    // The loop is left only with a status other than noErr: errFSNoMoreItems means every entry was
    // copied, anything else is a failure of the listing or of a child.
    while ((status = entries.Next(&name, &kind)) == noErr) {
      std::string child = fs::HostJoin(source, name);
      fs::CatalogInfo childInfo;
      if ((status = fs::GetCatalogInfo(child, &childInfo)) != noErr) break;
      // Not looked at afterwards: a failed child lies inside the top target, which CopyObject
      // removes whole.
      bool childCreated;
      status = Copy(child, childInfo, fs::HostJoin(target, name), &childCreated);
      if (status != noErr) break;
    }
    entries.Close();
    if (status != errFSNoMoreItems) return status;
    // Must follow the children: adding entries changes the folder's modification date, and
    // permissions without write access could refuse them.
    return Finish(target, info);
  }

  OSErr CopyLink(const std::string& source, const fs::CatalogInfo& info,
                 const fs::FinderInfo& finder, const std::string& target, bool* created) {
    std::string linkTarget;
    if (OSErr status = fs::ReadLink(source, &linkTarget)) return status;
    if (OSErr status = fs::CreateLink(linkTarget, target)) return status;
    *created = true;
    if (!fs::IsZero(finder)) {
      OSErr status = fs::ModifyFinderInfo(target, [&](fs::FinderInfo* i) { *i = finder; });
      if (status != noErr) return status;
    }
    // A link gets its dates but not the permissions step that Finish applies to files and folders.
    return fs::SetTimes(target, info.modified, info.accessed);
  }

  // Permissions (a locked source gives a locked copy) and dates, once the contents
  // are complete.
  static OSErr Finish(const std::string& target, const fs::CatalogInfo& info) {
    if (OSErr status = fs::SetPermissions(target, info.permissions)) return status;
    return fs::SetTimes(target, info.modified, info.accessed);
  }

  std::vector<char> buffer_;
};

}  // namespace

bool CopyObject(const PathString& source, const PathString& destinationFolder) {
  HostPath from;
  HostPath into;
  return PathToHostPath(source, &from) && PathToHostPath(destinationFolder, &into) &&
         CopyObject(from, into);
}

bool CopyObject(const HostPath& sourcePath, const HostPath& destinationPath) {
  if (!sourcePath.IsAbsolute() || !destinationPath.IsAbsolute()) return false;
  const std::string& from = sourcePath.Bytes();
  const std::string& into = destinationPath.Bytes();
  fs::CatalogInfo info;
  fs::CatalogInfo folder;
  if (fs::GetCatalogInfo(from, &info) != noErr) return false;
  // The destination may be a link to a folder, so its target is examined, while the source is
  // described as it is itself.
  if (fs::GetTargetInfo(into, &folder) != noErr || folder.kind != fs::ObjectKind::kFolder) {
    return false;
  }
  std::string name(fs::HostBaseName(from));
  std::string resolvedSource;
  // A source such as "/a/b/." has no usable last component, so the name comes from the canonical
  // path, here "b". The root has no name to copy under and is refused.
  if (name == "." || name == ".." || name == "/") {
    if (fs::CanonicalPath(from, &resolvedSource) != noErr) return false;
    name = std::string(fs::HostBaseName(resolvedSource));
    if (name == "/") return false;
  }
  if (info.kind == fs::ObjectKind::kFolder) {
    // Never into itself or one of its own sub-folders.
    std::string realSource;
    std::string realDestination;
    if (fs::CanonicalPath(from, &realSource) != noErr ||
        fs::CanonicalPath(into, &realDestination) != noErr) {
      return false;
    }
    // The added slash keeps the comparison to whole components. For source "/a/b", destination
    // "/a/b/c" starts with "/a/b/" and is refused, while "/a/bc" is only a sibling and passes.
    if (realDestination == realSource ||
        realDestination.compare(0, realSource.size() + 1, realSource + "/") == 0) {
      return false;
    }
  }
  std::string target = fs::HostJoin(into, name);
  fs::CatalogInfo existing;
  if (fs::GetCatalogInfo(target, &existing) == noErr) return false;

  Copier copier;
  bool created = false;
  OSErr status = copier.Copy(from, info, target, &created);
  // Deletes only what this copy made. When making the target failed, created is still false and
  // whatever may be at that path is left alone.
  if (status != noErr && created) DeleteAnything(target);
  return status == noErr;
}

bool MoveObject(const PathString& source, const PathString& destinationFolder) {
  HostPath from;
  HostPath into;
  return PathToHostPath(source, &from) && PathToHostPath(destinationFolder, &into) &&
         MoveObject(from, into);
}

bool MoveObject(const HostPath& sourcePath, const HostPath& destinationPath) {
  if (!sourcePath.IsAbsolute() || !destinationPath.IsAbsolute()) return false;
  const std::string& from = sourcePath.Bytes();
  const std::string& into = destinationPath.Bytes();
  std::string_view name = fs::HostBaseName(from);
  // Unlike CopyObject, a move does not resolve such names; it refuses them.
  if (name == "." || name == ".." || name == "/") return false;
  fs::CatalogInfo info;
  fs::CatalogInfo folder;
  // Volumes are compared with the folder a destination link leads to, since that is where the
  // object would land.
  if (fs::GetCatalogInfo(from, &info) != noErr || fs::GetTargetInfo(into, &folder) != noErr ||
      folder.kind != fs::ObjectKind::kFolder || info.volumeID != folder.volumeID) {
    return false;
  }
  return fs::RenameObject(from, fs::HostJoin(into, name)) == noErr;
}

bool MoveObjectAs(const HostPath& source, const HostPath& destination) {
  // Checks nothing else itself: a taken name or another volume shows up as RenameObject's status.
  if (!source.IsAbsolute() || !destination.IsAbsolute()) return false;
  return fs::RenameObject(source.Bytes(), destination.Bytes()) == noErr;
}
