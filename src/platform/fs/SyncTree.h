// Flushing a finished tree to the disk before it is swapped into place, so that it
// survives a crash (files/TreeCommit does the swap).
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace platform::fs {

// Flushes every file and folder of the tree at path (the root included) to the disk,
// without following links, and nothing else of its volume: the writeback of every file
// is started first, then each object is flushed in turn (the first failure's status is
// returned, after the rest of the tree was tried). A write error the file system only
// reports now (a full disk behind delayed allocation, a network volume) shows here.
OSErr SyncTree(const std::string& path);

}  // namespace platform::fs
