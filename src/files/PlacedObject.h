// Small objects put in place whole, in the host's own paths: a file of a few bytes (a
// desktop entry, an icon) and a symbolic link to a host path. Each is made under a
// hidden temporary name beside its place and renamed into it, so that the place holds
// the old object or the complete new one, and nothing is ever written through a link
// that stands in the place (the link itself is replaced). Callers decide beforehand
// whether what is there may go.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/PathString.h"

// What stands at path itself (a link is told as a link, never followed).
enum class PlacedKind { kNothing, kFile, kFolder, kLink, kOther };
PlacedKind KindAt(const HostPath& path);

// Makes the file at path holding bytes, with the permission bits mode, replacing what
// is there unless it is a folder or locked. *status gets the status; true on noErr.
bool PlaceFileBytes(const HostPath& path, std::string_view bytes, uint32_t mode, OSErr* status);

// Makes the symbolic link at path holding target's bytes as they are, replacing what
// is there (a link itself) unless it is a folder or locked.
bool PlaceHostLink(const HostPath& path, const HostPath& target, OSErr* status);

// The text of the link at path; false when there is no link there.
bool ReadHostLink(const HostPath& path, std::string* target);

// Makes folder and every missing folder above it. True when it is (now) a folder.
bool MakeFolderPath(const HostPath& folder);
