// Paths as the program holds them, the file references they turn into, and every
// operation on paths: building them, asking the file system about them, changing it,
// finding the bundle's resources and special folders, and listing a folder.
//
// A PathString holds bytes in the default text encoding (Mac OS Roman). Every call
// that reaches the disk converts them to the host's UTF-8 names in one place; a name
// on disk that Mac OS Roman cannot express comes back as the empty path. A relative
// path names an object inside the application bundle folder.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/MacTypes.h"

using PathString = std::string;

// The reference of an existing file or folder.
struct FSRef {
  std::string hostPath;  // absolute, UTF-8, no trailing '/' (except the root)
  bool isFolder = false;
};

// The old-style specification of a file: its parent folder and its name, also for a
// file that is about to be created. Zeroed (parent empty) when nothing can be found.
struct FSSpec {
  std::string parentHostPath;
  PathString name;
};

// A file URL: the absolute host path an object has or would have.
struct FileURL {
  std::string hostPath;
  bool isFolder = false;
};
using CFURLRef = std::shared_ptr<const FileURL>;

enum CFURLPathStyle { kCFURLPOSIXPathStyle = 0, kCFURLHFSPathStyle = 1 };

// Text operations.
CFURLPathStyle GetPathStyle(const PathString& p);
bool IsRelativePath(const PathString& p);
void AddTrailingSlash(PathString& p);
PathString MakeAbsolutePath(const PathString& p);
PathString GetBundleFolderPath();
bool JoinPath(PathString& out, const char* name, const PathString& base);
PathString GetParentPath(const PathString& p, bool withSlash);
PathString GetLastComponent(const PathString& p, bool withoutExtension);
PathString GetExtension(const PathString& p, bool withDot);
void ReplaceExtension(PathString& p, const char* suffix);

// The one place where program paths become host paths and back. PathToHostPath makes
// p absolute, reads it in its own style (POSIX or HFS) and converts its names to the
// host's UTF-8; false when p is empty or does not convert. PathFromHostPath gives the
// POSIX-form program path of a host path (with a trailing '/' when isFolder), or the
// empty path when a name has no Mac OS Roman form.
bool PathToHostPath(const PathString& p, std::string* host);
PathString PathFromHostPath(const std::string& host, bool isFolder);

// File-system queries and changes.
CFURLRef PathToURL(const PathString& p);
bool PathExists(const PathString& p);
bool IsFolderPath(const PathString& p);
// Whether the object at p is itself a symbolic link (an alias file), wherever it leads.
bool IsAliasPath(const PathString& p);
bool PathToFSRef(const PathString& p, FSRef* ref);
bool GetParentFSRef(const PathString& p, FSRef* ref);
void PathFromFSRef(PathString& out, const FSRef& ref);
FSSpec PathToFSSpec(const PathString& p);
bool CreateFolder(PathString& p);
bool DeleteFile(const PathString& p, bool unlinkIfBusy);
bool DeleteFolder(const PathString& p, bool recursive);
FILE* OpenStdFile(const PathString& p, const char* mode);
bool GetBundleResourcePath(PathString& out, const char* name);

// Folder scan: one at a time, process-wide.
bool BeginFolderScan(const PathString& folder, PathString& entry, bool* isFolder);
bool NextFolderEntry(PathString& entry, bool* isFolder);
bool EndFolderScan();
