// The file systems new files were made on, so that what was written can be flushed to
// the disk before it is said to be installed, at the cost of one flush per file system
// instead of one per object.
//
// Each file system is held by a descriptor opened when its first new file is made,
// before anything is written to that file: a flush through it reports every write error
// the file system has met since (a full disk behind delayed allocation, a failing
// disk, a network volume that went away), whichever object it hit. The files' own
// writeback is started as each is closed (NewFile.h), so that the disk is busy while
// the walk goes on and the flush finds little left to wait for. Safe to use from
// several threads; the list is the whole process's, and a flush empties it.
#pragma once

#include "platform/MacTypes.h"

namespace platform::fs {

// Notes the file system of the open folder folderFd, in which a new object is made.
void NoteWrittenVolume(int folderFd);

// Flushes every file system noted since the last flush (syncfs), then forgets them:
// noErr when all of them took what was written, otherwise the status of the first that
// did not (ioErr for a failing disk, dskFulErr for a full one), after the others were
// flushed too. A file system no descriptor could be opened for (the process out of
// descriptors) is flushed all the same, with every other one (sync).
OSErr FlushWrittenVolumes();

}  // namespace platform::fs
