// A whole folder listed at once, for code that walks a tree: the process-wide folder
// scan allows one listing at a time, so a walk that recurses must have each folder's
// entries in hand before it goes down.
#pragma once

#include <vector>

#include "files/PathString.h"

struct FolderEntry {
  PathString path;  // as the folder scan gives it: sub-folders end with '/'
  PathString name;  // its last component, as the catalog stores it
  bool isFolder = false;
};

// The entries of folder in ascending order of name, so that what is built from a tree
// does not depend on the order in which a file system lists it. The scan is closed
// before this returns. False when an entry has a name the program cannot hold (the scan
// gives it as an empty path); the other entries are listed all the same. A folder that
// cannot be listed, or is empty, gives no entries and true.
bool ListFolder(const PathString& folder, std::vector<FolderEntry>* entries);
