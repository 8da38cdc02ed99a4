// Every file of a tree as the host holds it, sidecars included: what a manifest of a
// bundle covers, where the catalog's listings would hide the sidecars.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace platform::fs {

// The paths, relative to root and in the host's bytes, of every regular file and
// symbolic link below root, sorted bytewise. Links are listed, never entered. With
// others, only regular files go into relative, and everything else that is not a
// folder (links, pipes, devices, sockets) into others, as the entries themselves are
// (never through a link). ioErr (or the status of the failure) when a folder cannot be
// read.
OSErr ListTreeFiles(const std::string& root, std::vector<std::string>* relative,
                    std::vector<std::string>* others = nullptr);

}  // namespace platform::fs
