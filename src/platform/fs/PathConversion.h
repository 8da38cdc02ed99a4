// Names as the program holds them and as the host's disks hold them. Program paths are
// bytes in Mac OS Roman; host paths are UTF-8. Every call of the catalog takes host
// paths, and these functions are the one place where the two meet.
//
// HFS-form paths ("Disk:Folder:File") are taken as input too: the root volume's name
// maps to "/", any other volume name to "/Volumes/NAME".
#pragma once

#include <string>
#include <string_view>

namespace platform::fs {

// The host path of a POSIX-form program path: the bytes decoded from Mac OS Roman and
// encoded as UTF-8, with trailing '/' removed (the root stays "/"). False, with *host
// empty, for an empty path or one holding a NUL byte, which no host call could name.
bool ToHostPath(std::string_view programPath, std::string* host);

// The host path of an HFS-form path. The first component is a volume name; the others
// are names inside it, and an empty last component (a trailing ':') marks a folder.
// False for a path without a volume name or with an empty, "." or ".." component in
// the middle, because those would not name the object the text spells out.
bool HfsToHostPath(std::string_view hfsPath, std::string* host);

// The program path of a host path. False, with *program empty, when a name is not
// well-formed UTF-8 or holds a character Mac OS Roman cannot express (a base letter
// followed by a combining accent counts as its precomposed letter).
bool FromHostPath(std::string_view host, std::string* program);

// The name of the volume mounted at "/", in Mac OS Roman. "Macintosh HD" until set.
void SetRootVolumeName(std::string_view macRomanName);
std::string RootVolumeName();

// The last component of a host path ("/" for the root) and the folder holding it
// ("/" for a name directly under the root, "." for a single relative name).
std::string_view HostBaseName(std::string_view host);
std::string HostDirName(std::string_view host);

// host + '/' + name without doubling the separator after the root.
std::string HostJoin(std::string_view folder, std::string_view name);

}  // namespace platform::fs
