// Putting a finished folder tree in place of what is at a path, with no moment at which
// the path holds half of either.
#pragma once

#include "files/PathString.h"

// Flushes the tree at built to the disk, then puts it at destination (on the same
// volume): with one swap when destination holds something, which then ends up in
// built's folder for the caller to delete (at built itself, or at built's path with
// "-old" added on a file system that cannot swap, where the old object is renamed
// aside first and put back when the new one cannot follow); with a rename that never
// replaces anything when destination is free. False, with destination as it was, on
// any failure.
bool CommitTree(const HostPath& built, const HostPath& destination);

// Flushes the tree at path to the disk as CommitTree does before it swaps: done early,
// on another thread, while the rest of the tree is being made, it leaves the commit
// less to wait for. False when the flush failed (CommitTree's own flush reports it).
bool FlushTree(const HostPath& path);

// Flushes to the disk what was written on every file system new files were made on
// since the last such flush (platform/fs/WrittenVolumes.h). False when one of them
// could not take it all; kNotFlushed says so to the user.
bool FlushWrittenFiles();
inline constexpr char kNotFlushed[] = "what was written could not be flushed to the disk";
