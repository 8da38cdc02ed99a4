// The interactive way of a run as the executable reaches it: through the window module
// beside the executable (Contents/MacOS/InstallerUI.so), loaded only when a package is
// interactive, so that the executable links no window system and a silent run never
// loads one.
#pragma once

class InstallerPackage;

// The module's file name, and the name and type of its one entry point, which runs
// RunInteractive (Interactive.h).
constexpr char kInteractiveModuleName[] = "InstallerUI.so";
constexpr char kInteractiveEntryName[] = "InstallerRunInteractive";
using InteractiveEntry = int (*)(InstallerPackage* package, bool* installSucceeded);

// Loads the module and runs the windows through it, with RunInteractive's result. A
// module that is missing or cannot be loaded counts as a wizard that could not open:
// 0, with installSucceeded false.
int RunInteractiveModule(InstallerPackage& package, bool& installSucceeded);
