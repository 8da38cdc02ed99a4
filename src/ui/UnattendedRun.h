// An interactive package installed with no questions, for administrators: the pages'
// rules decide what happens (a package with a license page installs only when the
// license was accepted on the command line), and the license's first line, the
// progress and the outcome go to standard error as plain lines (the progress line is
// redrawn in place when standard error is a terminal that can).
#pragma once

class InstallerPackage;

// The exit status of a wizard that went through its pages: 0 when the license was not
// accepted or the system is too old (nothing installed), 1 otherwise.
// installSucceeded tells whether an installation ran and reported success.
int RunUnattended(InstallerPackage& package, bool acceptLicense, bool& installSucceeded);
