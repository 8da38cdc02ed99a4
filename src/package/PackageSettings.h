// The four installer settings of a package description, read directly by the entry
// point and the wizard.
#pragma once

#include "platform/MacTypes.h"

struct PackageSettings {
  // Bit set of the wizard's pages.
  SInt32 steps = 0;
  // Carried from the description and back; compared with nothing.
  SInt32 min_os_version = 0;
  // Not 0: install at once, without any window.
  SInt32 silent = 0;
  // Exactly 1: run the closing script after a successful installation.
  SInt32 run_end_script = 0;
};
