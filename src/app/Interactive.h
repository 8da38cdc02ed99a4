// The interactive way of a run: the splash window, then the wizard. Everything that
// needs a window system is entered through this one function, so that a silent run
// never starts one.
#pragma once

class InstallerPackage;

// Runs the windows for a loaded package. Returns the exit status: 0 when the user quit
// on the splash window or the wizard could not open, 1 when the wizard ran.
// installSucceeded tells whether the wizard's installation reported success.
int RunInteractive(InstallerPackage& package, bool& installSucceeded);
