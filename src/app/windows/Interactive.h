// The interactive way of a run: the splash window, then the wizard. Everything that
// needs a window system is entered through this one function, so that a silent run
// never starts one.
#pragma once

#include <string>
#include <vector>

class InstallerPackage;

// What the executable asks of the windows beyond the package.
struct InteractiveRequest {
  // A run with administrator rights, started by one whose pages were gone through: no
  // splash, and the wizard begins with the installation.
  bool installing = false;
  // The arguments that run this Installer again with administrator rights, straight into
  // the installation in windows; empty: the wizard offers no such way.
  std::vector<std::string> rerunArgs;
};

// RunInteractive's result when no window can be shown here at all (no display, one that
// cannot be reached, a window system that does not load): not an exit status, since the
// run may still go on another way.
constexpr int kWindowsUnavailable = -1;

// Runs the windows for a loaded package. Returns the exit status: 0 when the user quit
// on the splash window or the wizard could not open, 1 when the wizard ran, or the
// status of the run with administrator rights it went on in; or kWindowsUnavailable,
// with a one-line reason in *unavailable when given, before anything is shown.
// installSucceeded tells whether the wizard's own installation reported success.
int RunInteractive(InstallerPackage& package, bool& installSucceeded,
                   std::string* unavailable = nullptr,
                   const InteractiveRequest& request = InteractiveRequest());

// The alert of a bundle whose package description cannot be read: the installer is
// damaged and should be downloaded again. 0 once it has been answered; or
// kWindowsUnavailable, with a one-line reason in *unavailable when given.
int ShowDamaged(std::string* unavailable = nullptr);
