// The names of the hidden folders a build works in beside its output NAME, made and
// read here only: ".NAME.mkinstaller-PROCESS-" for the bundle being laid out and
// ".NAME.mkinstaller-res-PROCESS-" for the resources staged and packed before it, each
// followed by the random part the folder's maker adds (files/WorkFolder.h). The process
// number lets a later build of the same output tell the leftovers of a killed build.
#pragma once

#include <string>
#include <string_view>

enum class WorkFolderKind { kBundle, kResources };

// The start of the name of a work folder of kind for a build of outputName by process
// (below 0: a builder that tells none, whose folders no later build takes for its own).
std::string WorkFolderPrefix(std::string_view outputName, WorkFolderKind kind, long process);

// Whether entryName is the name of a work folder, of either kind, that a build of
// outputName made with its process number.
bool IsWorkFolderName(std::string_view entryName, std::string_view outputName);
