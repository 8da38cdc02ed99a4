// The first step of a build: whether what the request asks for can be built at all,
// found before anything is made. The output's folder must take a new bundle and an
// existing output must be a bundle that --force may replace (the leftovers of killed
// builds there are removed); the Installer, its window module and runtime, the texts,
// pictures, key, desktop parts and language folders must be there and be readable.
#pragma once

#include <string>

#include "builder/CommandLine.h"
#include "files/PathString.h"

class DesktopStaging;
class SourceWalk;

// False with a one-line reason in *error, which is empty when an interrupt signal
// stopped the check. *installer: the Installer executable the bundle is to carry. walk
// is told the output's folder and checks the language folders; desktop checks its parts.
bool CheckRequest(const BuildRequest& request, SourceWalk& walk, DesktopStaging& desktop,
                  HostPath* installer, std::string* error);
