// Process numbers, so that a program can name what it leaves on disk after itself.
// (Whether the one that left something still runs is told by a lock, never by its
// number: see platform/fs/FolderLock.h.)
#pragma once

namespace platform::system {

int CurrentProcessId();

}  // namespace platform::system
