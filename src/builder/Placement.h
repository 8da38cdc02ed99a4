// The step of a build that places what the source walk read into the package's items,
// one for each item the request asks for: each node under the name it installs as (its
// own or the one given with --as), refused when two sources of one item would have one
// name or two top-level nodes would install at the same place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "builder/CommandLine.h"

class InstallItem;
class InstallerPackage;

// read: one node for each source of the request, in its order; null for a source that
// was read into none. The nodes are moved into *package as they are placed; those
// left in *read when it fails go with it, so the caller stops what reads them first.
// False with a one-line reason in *error.
bool PlaceSources(const BuildRequest& request, std::vector<std::unique_ptr<InstallItem>>* read,
                  InstallerPackage* package, std::string* error);
