// A symbolic link put in the place of another object, or of nothing, in one step: made
// under a hidden temporary name beside the place and renamed into it (see NewFolder.h).
#pragma once

#include "files/PathString.h"

// Makes the link at path holding target (Mac OS Roman, relative or absolute). Without
// replaceExisting, dupFNErr when anything has the name; with it, what is there goes
// (a link itself, never what it leads to), unless it, anything inside it, or the folder
// that holds it is locked (fLckdErr). *status gets the status; true on noErr.
bool PlaceLink(const HostPath& path, const PathString& target, bool replaceExisting, OSErr* status);
