// A whole folder listed at once, for code that walks a tree: the process-wide folder
// scan allows one listing at a time, so a walk that recurses must have each folder's
// entries in hand before it goes down.
#pragma once

#include <string>
#include <vector>

#include "files/PathString.h"

struct FolderEntry {
  HostPath path;         // the folder's host path joined with the name the listing gave
  std::string hostName;  // that name, in the host's bytes
  PathString name;       // its Mac OS Roman form (composed); empty when it has none
  bool isFolder = false;
  bool isLink = false;  // a symbolic link (isFolder is then false)
};

// The entries of folder in ascending order of name (Mac OS Roman form, then host
// bytes), so that what is built from a tree does not depend on the order in which a
// file system lists it. The scan is closed before this returns. False when an entry
// has a name without a Mac OS Roman form (its name is then empty); the other entries
// are listed all the same. A folder that cannot be listed, or is empty, gives no
// entries and true.
bool ListFolder(const HostPath& folder, std::vector<FolderEntry>* entries);
// The same without the paths (path stays empty): for a folder of very many entries that
// are visited one after another, each path made when it is needed.
bool ListFolderNames(const HostPath& folder, std::vector<FolderEntry>* entries);

// Whether folder's entries can be read, for code that must not take a folder it may
// not list for an empty one. When not, LastFileErrorText gives the host's reason.
bool CanListFolder(const HostPath& folder);

// The sidecar files (._NAME) in folder whose object is not beside them, by their names
// in the host's bytes: listings leave them out, so what would be lost with them can be
// told.
std::vector<std::string> OrphanSidecarNames(const HostPath& folder);

// The paths below root (relative, in the host's bytes, sorted) of every file and
// symbolic link, sidecars included, which is what a bundle's manifest covers. With
// others, only regular files go into relative and the rest that are not folders (links,
// pipes, devices) into others, each as it is itself, never through a link. False when a
// folder cannot be read.
bool ListTreeFiles(const HostPath& root, std::vector<std::string>* relative,
                   std::vector<std::string>* others = nullptr);
