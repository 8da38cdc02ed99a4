// Questions an installation asks about a place before it writes there.
#pragma once

#include <string>
#include <string_view>

#include "files/PathString.h"
#include "platform/fs/WritePlace.h"

// Whether the object at p is locked: a locked file is never replaced, and nothing is
// written into, replaced or entered in a locked folder, whoever runs the installer.
// A link is never locked.
bool IsLockedPath(const HostPath& p);

// Whether name (one component) is one of the hidden temporary names an installation
// writes under (".installer-tmp-..."), or the sidecar of one: an object of such a name
// would be taken for the leftover of a killed run and removed.
bool IsTemporaryName(std::string_view name);

// The rights and the room of a place, asked before anything is written there (see
// platform/fs/WritePlace.h); host paths, which must be absolute.
using VolumeRoom = platform::fs::VolumeRoom;
using WriteAccess = platform::fs::WriteAccess;
using PlacedObject = platform::fs::PlacedObject;
bool GetVolumeRoom(const HostPath& existing, VolumeRoom* room);
WriteAccess GetWriteAccess(const HostPath& folder);
HostPath NearestExistingFolder(const HostPath& path);
void GetPlacedObject(const HostPath& path, PlacedObject* object);

// Program text (Mac OS Roman) as UTF-8, for messages.
std::string DisplayText(const PathString& text);
