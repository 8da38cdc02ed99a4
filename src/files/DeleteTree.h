// Deleting whole trees of the catalog, for DeleteFolder and for taking back a copy
// that failed. Host paths.
#pragma once

#include <string>

#include "platform/MacTypes.h"

// Deletes the folder at hostPath with everything in it, depth first, locked or not,
// from the open descriptor of each folder (platform/fs/RemoveTree.h): a symbolic link
// inside is removed itself, never what it points at, and a folder renamed in while it
// goes is not entered. dirNFErr when hostPath is not a folder; otherwise the first
// status other than noErr.
OSErr DeleteTree(const std::string& hostPath);

// Deletes whatever is at hostPath: a file or link (unlocked first when locked) or a
// folder tree. noErr when nothing is there.
OSErr DeleteAnything(const std::string& hostPath);
