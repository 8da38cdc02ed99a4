// The longest name, in bytes of its host (UTF-8) form, that the file system holding a
// folder takes: pathconf's _PC_NAME_MAX, asked once per folder and process. An object
// whose sidecar name ("._" + its name) would be longer cannot keep its metadata.
#pragma once

#include <cstddef>
#include <string>

namespace platform::fs {

// 255 when the folder cannot be asked (it does not exist yet, for example).
size_t MaxNameLength(const std::string& folder);

// Whether the sidecar of the object at path has a name its folder takes.
bool SidecarNameFits(const std::string& path);

}  // namespace platform::fs
