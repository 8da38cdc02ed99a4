// The check before the first write (install/InstallCheck.h) as the runs meet it. A
// silent or unattended run that finds something in the way writes nothing and tells
// each cause once, on one line of standard error; the wizard's faces show the causes
// before the installation page and stay where they are, and the page before it shows
// the space the installation needs.
#pragma once

#include <string>

class InstallCheck;
class InstallerPackage;

// Checks package's items. False when something stands in the way; then each problem
// has been told as `Installer: CAUSE` on standard error.
bool CheckBeforeInstall(const InstallerPackage& package);

// The causes check found, one a line (line feeds between them).
std::u16string ProblemLines(const InstallCheck& check);

// The space the installation needs and the space there is, one line for each file
// system it writes on (with its mount point after it when there are several); empty
// when it adds nothing anywhere.
std::u16string SpaceLines(const InstallCheck& check);
