// The interactive way of a run: the splash window, then the wizard. Everything that
// needs a window system is entered through this one function, so that a silent run
// never starts one.
#pragma once

#include <string>

class InstallerPackage;

// RunInteractive's result when no window can be shown here at all (no display, one that
// cannot be reached, a window system that does not load): not an exit status, since the
// run may still go on another way.
constexpr int kWindowsUnavailable = -1;

// Runs the windows for a loaded package. Returns the exit status: 0 when the user quit
// on the splash window or the wizard could not open, 1 when the wizard ran; or
// kWindowsUnavailable, with a one-line reason in *unavailable when given, before
// anything is shown. installSucceeded tells whether the wizard's installation reported
// success.
int RunInteractive(InstallerPackage& package, bool& installSucceeded,
                   std::string* unavailable = nullptr);

// The alert of a bundle whose package description cannot be read: the installer is
// damaged and should be downloaded again. 0 once it has been answered; or
// kWindowsUnavailable, with a one-line reason in *unavailable when given.
int ShowDamaged(std::string* unavailable = nullptr);
