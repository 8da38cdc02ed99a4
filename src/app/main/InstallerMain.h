// The spine of a run: read the options, load the bundle's package, install it silently
// or by the way the options choose (InteractiveWay.h), run the closing script when
// asked, and give the exit status.
#pragma once

#include <span>

// args are the arguments after the program's name. Exit status 0 when the options are
// not understood or ask for help, the package does not load or no wizard ran; 1 when a
// run took place and every node its installation tried was installed (or there was
// none); 3 when an installation ran and some node could not be installed.
int InstallerMain(std::span<const char* const> args);
