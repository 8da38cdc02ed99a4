// The shared libraries an installer bundle carries because a target machine may lack
// them (docs/portability.md): gathered by the build of the tool into a folder beside the
// Installer (runtime/all and runtime/windows, cmake/StageRuntime.cmake), copied into
// each bundle's Contents/Frameworks and Contents/PlugIns, listed, and checked.
#pragma once

#include <string>
#include <vector>

#include "files/PathString.h"

// The Installer executable that comes with this mkinstaller: beside it (as in the build
// tree), else in ../lib/mkinstaller/ (as installed: bin/mkinstaller). The one beside it
// when neither exists.
HostPath ToolInstallerPath();

// The folder of libraries to carry that belongs to the Installer executable at
// installer: "runtime" beside it.
HostPath CarriedRuntimeFolder(const HostPath& installer);

// Whether runtime holds what a bundle needs: the Installer's libraries, and with
// windows, those of the window module and its platform plugin.
bool HasCarriedRuntime(const HostPath& runtime, bool windows);

// Copies the carried libraries into the bundle folder contents (Contents): those every
// run needs, and with windows those of the interactive run as well. False, with what
// failed in *error.
bool CopyCarriedRuntime(const HostPath& runtime, const HostPath& contents, bool windows,
                        std::string* error);

// What the bundle carries to run: a line per file of Contents/MacOS, Contents/Frameworks
// and Contents/PlugIns with its size, after a line with their count and total size.
std::string ListCarried(const HostPath& bundle);

// Adds to problems, one line each, every program or library of the bundle (below
// Contents/MacOS, Contents/Frameworks and Contents/PlugIns) whose run path would let
// the loader look outside the bundle: an empty entry or one relative to the working
// folder (either is the folder the Installer is started in), an absolute one (outside
// the bundle wherever it is moved), or one from $ORIGIN that climbs out of it.
void VerifyRunPaths(const HostPath& bundle, std::vector<std::string>* problems);

// Adds to problems, one line each, every library that the bundle's executables, its
// window module (with windows) and its carried libraries and plugins need and that is
// neither carried in Contents/Frameworks nor in the baseline of such a run.
void VerifyCarried(const HostPath& bundle, bool windows, std::vector<std::string>* problems);
