// Replacing is a rename. An object that takes the place of another (or of nothing) is
// made complete under a hidden temporary name of its own in the folder that will hold
// it, and only then renamed into place, so that whoever looks at the place, and a
// process killed at any moment, sees the old object or the complete new one.
//
// Temporary names start with ".installer-tmp-" (kTemporaryPrefix), followed by the
// process ID and a counter; folder listings of the program and the builder skip them.
// An object and its sidecar cannot be renamed in one step, so the data object's rename
// is the moment of the change, and the sidecar follows it: before that rename the new
// sidecar waits under a temporary name that names the inode, size and modification time
// of the object it belongs to ("...-s<inode>-<size>-<mtime>"; an empty one stands for
// "no sidecar"). A process killed between the two renames leaves the new object with
// that pending sidecar beside it, and a later run that writes into the folder completes
// the change (RemoveLeftovers), and removes the other leftovers of killed runs.
//
// Whether a run is still working in a folder is told by a lock, not by the process ID
// in the names (which another process may have by then, in this or another PID
// namespace): while a process has temporary objects in a folder it holds the folder's
// lock (flock) shared; leftovers are looked at only by a run that gets it whole, so
// when no other run is working there. Only this user's leftovers are ever completed or
// removed, and a pending sidecar only completes the change of this user's object: what
// others put into a shared folder under such names stays as it is.
//
// Every temporary object is made, renamed and removed relative to the descriptor of the
// folder that holds it, reached as OpenFolder.h says: a folder renamed, or replaced by
// a link, while the object is made does not change where it lands or what the commit
// renames.
//
// Host paths throughout (see HostPath.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/MacTypes.h"

namespace platform::fs {

class OpenFolder;

inline constexpr char kTemporaryPrefix[] = ".installer-tmp-";

// Whether a name (one component) is one of the temporary names above, or the sidecar
// of one.
bool IsTemporaryName(std::string_view name);

// Makes a new empty file under a fresh temporary name in folder and opens it for
// writing; *fd and *path get it, and *in, when given, the folder it is in as it was
// opened (OpenFolder.h). fLckdErr when folder is locked; fnfErr, dirNFErr or permErr as
// the host says.
OSErr CreateTemporaryFile(const std::string& folder, int* fd, std::string* path,
                          OpenFolder* in = nullptr);
// Makes a new empty folder under a fresh temporary name in folder. Until it is
// committed or removed it counts as under construction: files made in it are written
// under their own names (see IsUnderConstruction).
OSErr CreateTemporaryFolder(const std::string& folder, std::string* path);
// Makes a symbolic link holding text under a fresh temporary name in folder.
OSErr CreateTemporaryLink(const std::string& folder, const std::string& text, std::string* path);
// Whether folder is a temporary folder made by CreateTemporaryFolder, or lies inside
// one, that has not been committed or removed yet. Nobody else sees such a folder, so
// what is made in it needs no temporary name of its own.
bool IsUnderConstruction(const std::string& folder);

// The state of the object at target as a replacement sees it: noErr when it may be
// replaced (or nothing is there), fLckdErr when it, or with wholeTree anything inside
// it, is locked, or when the folder that holds it is locked.
OSErr CheckReplaceable(const std::string& target, bool wholeTree);

// Puts the complete object at temp (made by CreateTemporaryFile or -Folder, its sidecar
// under its own sidecar name) in the place of target, with its sidecar; the old
// object at target and its sidecar go. Without replace, dupFNErr when anything has the
// name; with it, fLckdErr when the old object is locked (see CheckReplaceable) and
// paramErr when a file would take the place of a folder. On failure nothing at target
// has changed and temp is still there for the caller to remove.
OSErr CommitObject(const std::string& temp, const std::string& target, bool replace);

// Puts the object at made in the place of the object at target, on one volume: in one
// step where the file system can swap two names, otherwise by renaming the old object
// aside (to made's path with "-old" added) and then the new one into place, the old
// one put back when the new one cannot follow. *old gets where the old object is now,
// for the caller to remove. On failure target holds what it held. Sidecars stay where they are.
OSErr SwapIntoPlace(const std::string& made, const std::string& target, std::string* old);

// Removes a temporary object that will not be committed, with everything in it and its
// sidecar.
OSErr RemoveTemporary(const std::string& temp);

// Completes or removes what runs that were killed left in folder (see above): once per
// folder and process, before the first temporary object is made there, when no other
// run holds the folder's lock.
void RemoveLeftovers(const std::string& folder);

}  // namespace platform::fs
