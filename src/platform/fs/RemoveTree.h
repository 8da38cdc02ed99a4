// Removing a tree the way `rm -r` does: from an open folder, entry by entry relative
// to the descriptor of the folder that holds it, never following a link (a link is
// removed itself) and never going into a folder that is not the one that was looked
// at, so that nobody who can rename things inside the tree while it goes can steer
// the removal anywhere else. Permission bits do not stop it (a folder it cannot list
// is opened up first, as a locked object is unlocked by going).
//
// Host paths.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace platform::fs {

// Removes whatever is at path (a file, a link or a folder with everything in it) and
// its sidecar. noErr when nothing is there; otherwise the status of the first failure,
// after the rest of the tree was tried.
OSErr RemoveTree(const std::string& path);

// Removes the entry name of the open folder dirFd, as RemoveTree does (without its
// sidecar). The host error number of the first failure, 0 when it is gone.
int RemoveTreeAt(int dirFd, const char* name);

}  // namespace platform::fs
