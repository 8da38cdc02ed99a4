// The interactive way of a run as the executable reaches it: through the window module
// beside the executable (Contents/MacOS/InstallerUI.so), loaded only when a package is
// interactive, so that the executable links no window system and a silent run never
// loads one.
#pragma once

#include <string>

#include "package/BundleLayout.h"

class InstallerPackage;
struct InteractiveRequest;

// The module's file name is kWindowModuleFile (package/BundleLayout.h). The name and
// type of its one entry point, which runs RunInteractive (Interactive.h) and gives its
// result: an exit status, or kWindowsUnavailable with the reason in *unavailable.
constexpr char kInteractiveEntryName[] = "InstallerRunInteractive";
using InteractiveEntry = int (*)(InstallerPackage* package, const InteractiveRequest* request,
                                 bool* installSucceeded, std::string* unavailable);

// The entry point that tells the user the bundle is damaged, in an alert: 0 once it has
// been answered, or kWindowsUnavailable with the reason in *unavailable.
constexpr char kDamagedEntryName[] = "InstallerShowDamaged";
using DamagedEntry = int (*)(std::string* unavailable);

// What the attempt to open windows came to.
struct InteractiveOutcome {
  // True when windows could be used: status is then the run's exit status (0 when the
  // user quit on the splash window or the wizard could not open, 1 when it ran).
  bool ran = false;
  int status = 0;
  bool installSucceeded = false;
  // When windows could not be used (no display, one that cannot be reached, a module
  // that is missing or does not load): why, in one line, and nothing was shown.
  std::string unavailable;
};

// Loads the module and runs the windows through it.
InteractiveOutcome RunInteractiveModule(InstallerPackage& package,
                                        const InteractiveRequest& request);

// Loads the module and shows the alert of a damaged bundle through it; ran is false (with
// the reason) when no window can be shown.
InteractiveOutcome ShowDamagedInModule();
