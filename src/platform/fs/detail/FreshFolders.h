// Folders this process has made that can hold no sidecar without its object: nothing
// in them has been deleted, unlinked or renamed through this layer since, and nothing
// with a sidecar's name has been made in them. A file made in such a folder has nobody
// else's sidecar to clear away, which spares an installation a look-up per file.
//
// Changes made by other processes are not seen; one that puts a sidecar into a folder
// while this process fills it could as well have put it there just after the file was
// made. Safe to use from several threads.
#pragma once

#include <string>

namespace platform::fs {

// A folder was made at path (a host path).
void NoteFreshFolder(const std::string& path);
// Something at path was deleted, unlinked or renamed, or an object with a sidecar's
// name was made there: its folder is no longer fresh, and when it is a folder itself,
// neither is it nor any folder below it.
void NoteChangeAt(const std::string& path, bool isFolder);
bool IsFreshFolder(const std::string& path);

}  // namespace platform::fs
