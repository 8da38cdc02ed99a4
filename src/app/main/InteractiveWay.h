// How an interactive package meets its user, by the command line's choice: through the
// windows, in the terminal, or unattended. With no choice the windows come first, and
// the terminal takes over when they cannot open and the run has a terminal to use.
#pragma once

#include "app/main/RunOptions.h"

class InstallerPackage;

// The exit status of the way taken, as the windows give it (0 when nothing ran);
// installSucceeded tells whether an installation ran and reported success. When no way
// can be taken, one line on standard error says why, and the status is 0.
int RunInteractiveWay(InstallerPackage& package, const RunOptions& options, bool& installSucceeded);

// Tells the user that the bundle is damaged (its package description cannot be read):
// in an alert when windows can be shown, else on the terminal when the run has one;
// nothing more in an unattended run, or with neither.
void TellDamagedBundle(const RunOptions& options);

// The terminal way on standard input and output. The exit status is the way's, or that of
// the run with administrator rights it went on in (then installSucceeded is false).
int RunTerminalWay(InstallerPackage& package, const RunOptions& options, bool& installSucceeded);
