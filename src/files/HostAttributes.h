// What a Linux tree holds beyond forks and Finder information: permission bits,
// modification dates and symbolic links, read from sources and given to what an
// installation makes.
#pragma once

#include <cstdint>
#include <string>

#include "files/PathString.h"

// The permission bits (07777) and the modification date (whole seconds since 1970, UTC)
// of the object at path; through a final link when followLink, else of the link itself.
bool ReadHostAttributes(const HostPath& path, bool followLink, uint32_t* mode, int64_t* modified);

// The volume and node numbers of what path leads to (through links): two paths with
// the same pair name one object, which is how a loop of links shows.
bool ReadObjectIdentity(const HostPath& path, uint64_t* volume, uint64_t* node);

// Sets the permission bits of the file or folder at path (never through a link).
bool SetHostMode(const HostPath& path, uint32_t mode);
// Sets the modification date of the object at path itself (a link: the link).
bool SetHostModified(const HostPath& path, int64_t modified);

// The text a symbolic link at path holds, in Mac OS Roman (as a package stores it);
// false when path is no link or its text has no Mac OS Roman form.
bool ReadLinkText(const HostPath& path, PathString* target);
// The same text in the host's bytes, as it is.
bool ReadLinkHostText(const HostPath& path, std::string* text);
// Whether the object at path itself belongs to this process's effective user or to root
// (what a receipt that the process acts on must be).
bool OwnedBySelfOrRoot(const HostPath& path);
// The sidecar of the object at path ("dir/._name"); empty for the root.
HostPath SidecarOf(const HostPath& path);
// A new symbolic link at path holding target (Mac OS Roman, written in the host's
// UTF-8). False when anything is at path already.
bool MakeLink(const HostPath& path, const PathString& target);
