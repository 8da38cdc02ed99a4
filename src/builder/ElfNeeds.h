// What a shared object or executable asks the dynamic loader for: the sonames of its
// DT_NEEDED entries and the run paths it is searched along (DT_RPATH, DT_RUNPATH), read
// with libelf.
#pragma once

#include <string>
#include <vector>

#include "files/PathString.h"

// The libraries the ELF object at path names as needed, in its order, and (when
// runPaths is given) its run path strings as written, colons and all. False when the
// file cannot be read or is not an ELF object with a dynamic section.
bool ReadNeededLibraries(const HostPath& path, std::vector<std::string>* needed,
                         std::vector<std::string>* runPaths = nullptr);
