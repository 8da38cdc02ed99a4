// Paths as the program holds them, the file references they turn into, and every
// operation on paths: building them, asking the file system about them, changing it,
// finding the bundle's resources and special folders, and listing a folder.
//
// A PathString holds bytes in the default text encoding (Mac OS Roman): the paths a
// package names and the program's own interfaces speak. A relative one names an object
// inside the application bundle folder. The host's own paths (the bundle's location,
// the special folders, what a listing gives) are HostPaths and stay in the host's
// bytes; a PathString becomes one in one place, PathToHostPath, where its names are
// converted to UTF-8 and any relative part is appended to the bundle folder's host
// path. Every operation that reaches the disk takes a HostPath; the ones that take a
// PathString convert it and do the same.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/MacTypes.h"
#include "platform/fs/HostPath.h"

using PathString = std::string;
using platform::fs::HostPath;

// The reference of an existing file or folder.
struct FSRef {
  HostPath hostPath;  // absolute
  bool isFolder = false;
};

// The old-style specification of a file: its parent folder and its name, also for a
// file that is about to be created. Zeroed (parent empty) when nothing can be found.
struct FSSpec {
  HostPath parentHostPath;
  PathString name;
};

// A file URL: the absolute host path an object has or would have.
struct FileURL {
  HostPath hostPath;
  bool isFolder = false;
};
using CFURLRef = std::shared_ptr<const FileURL>;

enum CFURLPathStyle { kCFURLPOSIXPathStyle = 0, kCFURLHFSPathStyle = 1 };

// Text operations.
CFURLPathStyle GetPathStyle(const PathString& p);
bool IsRelativePath(const PathString& p);
void AddTrailingSlash(PathString& p);
PathString MakeAbsolutePath(const PathString& p);
// The bundle folder in the program's form, with a trailing '/'; empty when its host
// path has a name Mac OS Roman cannot express. What reaches the disk uses the host path.
PathString GetBundleFolderPath();
HostPath GetBundleFolderHostPath();
bool JoinPath(PathString& out, const char* name, const PathString& base);
PathString GetParentPath(const PathString& p, bool withSlash);
PathString GetLastComponent(const PathString& p, bool withoutExtension);
// The name of the object at p as a package stores it: its Mac OS Roman form, composed
// where the host holds a base letter and a combining accent. Empty when it has none.
PathString GetLastComponent(const HostPath& p, bool withoutExtension);
PathString GetExtension(const PathString& p, bool withDot);
void ReplaceExtension(PathString& p, const char* suffix);

// The one place where program paths become host paths. PathToHostPath reads p in its
// own style (POSIX or HFS), converts its names to the host's UTF-8 and, for a relative
// p, appends it to the bundle folder's host path; false (and *host empty) when p is
// empty or does not name an absolute path. PathFromHostPath gives the POSIX-form
// program path of a host path (with a trailing '/' when isFolder), or the empty path
// when a name has no Mac OS Roman form: only for showing or storing a name, never for
// reaching the object again.
bool PathToHostPath(const PathString& p, HostPath* host);
PathString PathFromHostPath(const HostPath& host, bool isFolder);

// File-system queries and changes. Each PathString form converts with PathToHostPath
// and does what the HostPath form does; a path that does not convert names nothing.
CFURLRef PathToURL(const PathString& p);
CFURLRef PathToURL(const HostPath& p);
bool PathExists(const PathString& p);
bool PathExists(const HostPath& p);
bool IsFolderPath(const PathString& p);
bool IsFolderPath(const HostPath& p);
// Whether the object at p is itself a symbolic link (an alias file), wherever it leads.
bool IsAliasPath(const PathString& p);
bool IsAliasPath(const HostPath& p);
// PathExists, IsAliasPath and IsFolderPath at once: false when nothing is at p; the
// path is looked up once, and a second time only for a link (whose target tells
// whether it leads to a folder).
bool DescribePath(const HostPath& p, bool* isLink, bool* isFolder);
// Whether this user may not look up p at all: a folder above it refuses the search
// (whatever is there is hidden from it), as opposed to nothing being there.
bool PathHidden(const HostPath& p);
bool PathToFSRef(const PathString& p, FSRef* ref);
bool PathToFSRef(const HostPath& p, FSRef* ref);
bool GetParentFSRef(const PathString& p, FSRef* ref);
void PathFromFSRef(PathString& out, const FSRef& ref);
FSSpec PathToFSSpec(const PathString& p);
// Makes the folder at p unless something is there already; p becomes the folder's
// program path (with a trailing '/').
bool CreateFolder(PathString& p);
bool CreateFolder(const HostPath& p);
bool DeleteFile(const PathString& p, bool unlinkIfBusy);
bool DeleteFile(const HostPath& p, bool unlinkIfBusy);
bool DeleteFolder(const PathString& p, bool recursive);
bool DeleteFolder(const HostPath& p, bool recursive);
FILE* OpenStdFile(const PathString& p, const char* mode);
FILE* OpenStdFile(const HostPath& p, const char* mode);

// Folder scan: one at a time, process-wide. Entries are the folder's host path joined
// with each name as the listing gives it.
// *isLink (where given) tells a symbolic link, from the listing itself.
bool BeginFolderScan(const HostPath& folder, HostPath& entry, bool* isFolder,
                     bool* isLink = nullptr);
bool NextFolderEntry(HostPath& entry, bool* isFolder, bool* isLink = nullptr);
bool EndFolderScan();
