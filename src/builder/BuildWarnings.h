// The step of a build that finds what is odd about a package that is built all the
// same: no version, items for the user mixed with items for everyone, pages without
// their texts, a splash picture of another size, strings tables that lack texts, texts
// that cannot be shown as written.
#pragma once

#include <string>
#include <vector>

#include "builder/CommandLine.h"

class InstallerPackage;

// One line each, in the order they are told.
std::vector<std::string> BuildWarnings(const BuildRequest& request,
                                       const InstallerPackage& package);
