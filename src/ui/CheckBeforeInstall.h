// The check before the first write (install/InstallCheck.h) as the runs without pages
// meet it: a silent or unattended run that finds something in the way writes nothing
// and tells each cause once, on one line of standard error.
#pragma once

class InstallerPackage;

// Checks package's items. False when something stands in the way; then each problem
// has been told as `Installer: CAUSE` on standard error.
bool CheckBeforeInstall(const InstallerPackage& package);
