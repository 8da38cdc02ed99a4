// The spine of a run: load the bundle's package, install it silently or through the
// windows, run the closing script when asked, and give the exit status.
#pragma once

// Exit status 0 when the package does not load or no wizard ran, 1 when a run took
// place (whatever was installed).
int InstallerMain();
