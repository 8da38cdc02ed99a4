// The deep copy of a file or folder with every fork and setting, and moving one within
// a volume.
#pragma once

#include "files/PathString.h"

// Copies the object at source, with everything it holds, into destinationFolder under
// the same name. False, with nothing left of the copy, when the name is taken there,
// when a folder would be copied into itself, or when anything cannot be copied.
bool CopyObject(const PathString& source, const PathString& destinationFolder);
bool CopyObject(const HostPath& source, const HostPath& destinationFolder);
// Moves the file or folder at source, with everything it holds, into destinationFolder
// under the same name, when both are on one volume. False, with nothing changed, when
// they are not, when the name is taken there, or when source cannot be moved.
bool MoveObject(const PathString& source, const PathString& destinationFolder);
bool MoveObject(const HostPath& source, const HostPath& destinationFolder);
// Moves the object at source to destination, a new name in the same folder or in another
// on one volume; a link is moved itself, never followed. False, with nothing changed,
// when destination is taken or source cannot be moved there.
bool MoveObjectAs(const HostPath& source, const HostPath& destination);
