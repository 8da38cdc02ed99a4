// The catalog: files, folders and symbolic links on the host's disks, with the
// Finder information and resource fork each object keeps in its sidecar (see
// Sidecar.h). Paths are host paths (UTF-8, absolute; see HostPath.h).
//
// Every operation returns noErr or a status: fnfErr (nothing there), dupFNErr (the
// name is taken), fLckdErr (the object is locked), fBsyErr (a folder is not empty),
// permErr (the host refused), dirNFErr (a folder on the way is not a folder), paramErr
// (the object cannot take the operation), ioErr (anything else).
//
// Rules every operation keeps:
// - A sidecar belongs to its object: it is created, removed and renamed with it, and
//   an orphaned sidecar left by someone else never passes to a new object of its name.
// - Locked means that no write permission bit is set. A locked object is never
//   deleted, renamed, replaced or written through this layer, whoever runs it.
// - Nothing that deletes or writes follows a symbolic link: it acts on the link.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/MacTypes.h"
#include "platform/fs/FinderInfo.h"

namespace platform::fs {

enum class ObjectKind { kFile, kFolder, kLink, kOther };

struct Timestamp {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
};

struct CatalogInfo {
  ObjectKind kind = ObjectKind::kOther;
  bool locked = false;       // no write permission bit; a link is never locked
  uint64_t nodeID = 0;       // the inode number
  uint64_t volumeID = 0;     // the device
  uint32_t permissions = 0;  // the permission bits (mode & 07777)
  uint64_t dataLength = 0;   // the data fork's length in bytes
  Timestamp modified;
  Timestamp accessed;
};

// Facts about the object at path itself (a link is reported as a link).
OSErr GetCatalogInfo(const std::string& path, CatalogInfo* info);
// Facts about what path leads to, through a final link; fnfErr for a dangling link.
OSErr GetTargetInfo(const std::string& path, CatalogInfo* info);
// Whether the object at path itself (never through a link) may be trusted by this
// process as its own: it belongs to the process's effective user or to root. False when
// nothing is there.
bool OwnedBySelfOrRoot(const std::string& path);

// A new empty file with the given Finder information (all zero: no sidecar). The
// permission bits are those of a new file under the process's umask. dupFNErr when
// anything already has the name.
OSErr CreateFile(const std::string& path, const FinderInfo& finderInfo);
// A new empty folder, one level: the parent must exist.
OSErr CreateFolder(const std::string& path);
// A new symbolic link at path holding target.
OSErr CreateLink(const std::string& target, const std::string& path);
OSErr ReadLink(const std::string& path, std::string* target);

// Deletes a file, a link or an empty folder, and its sidecar. A folder that holds
// nothing but orphaned sidecars counts as empty. fBsyErr for any other folder.
OSErr DeleteObject(const std::string& path);
// Removes the directory entry at path without looking at locks or folders (the
// "unlink a busy file" escape); fails for a folder.
OSErr UnlinkObject(const std::string& path);
// Renames (or moves within one volume) an object with its sidecar; dupFNErr when
// newPath is taken.
OSErr RenameObject(const std::string& oldPath, const std::string& newPath);

// Locks (clears every write permission bit) or unlocks (gives the owner write
// permission). paramErr for a link.
OSErr SetLocked(const std::string& path, bool locked);
// Sets the permission bits exactly, lock included. paramErr for a link.
OSErr SetPermissions(const std::string& path, uint32_t permissions);
// Sets the modification and access dates of the object itself (a link: the link).
OSErr SetTimes(const std::string& path, const Timestamp& modified, const Timestamp& accessed);

// The Finder information of the object at path: all zero when it has none or its
// sidecar is damaged. fnfErr when there is no object.
OSErr ReadFinderInfo(const std::string& path, FinderInfo* info);
// Reads the Finder information, lets change edit it and writes it back, opening the
// sidecar once. fLckdErr for a locked object; the sidecar goes away when the result is
// all zero and the object has no resource fork.
OSErr ModifyFinderInfo(const std::string& path, const std::function<void(FinderInfo*)>& change);

// The absolute path with every link and "." or ".." resolved.
OSErr CanonicalPath(const std::string& path, std::string* canonical);

// A C library stream on a file, with an fopen mode ("rb", "wb", "ab", "r+b", "wx" ...).
// Write modes never follow a final link and refuse a locked file before anything is
// truncated; a file they create starts without metadata. Only regular files open.
// Null on failure, with the status in *status when it is not null.
FILE* OpenStream(const std::string& path, const char* mode, OSErr* status);

}  // namespace platform::fs
