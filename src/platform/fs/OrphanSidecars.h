// Sidecar files (._NAME) that belong to nothing: listings never show sidecars, so a
// tool that packs a tree asks for these to tell its author what it would leave out.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace platform::fs {

// The names of the entries of folder that have a sidecar's name while no object of
// the name they belong to is beside them, in the host's bytes.
OSErr ListOrphanSidecars(const std::string& folder, std::vector<std::string>* names);

}  // namespace platform::fs
