#include "app/InstallerMain.h"

#include <cstdio>
#include <string>

#include "app/ClosingScript.h"
#include "app/InteractiveModule.h"
#include "package/InstallerPackage.h"

namespace {

// Where a run goes when its windows cannot be shown here. The terminal way takes over
// when standard input and output are a terminal; until then, and without one, the run
// says why on standard error in one line and ends as a wizard that could not open.
int WithoutWindows(const std::string& reason) {
  std::string line = reason;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  fprintf(stderr, "Installer: no windows can be shown: %s\n", line.c_str());
  return 0;
}

}  // namespace

int InstallerMain() {
  InstallerPackage package;
  if (!package.Load()) return 0;

  bool installSucceeded = false;
  if (package.settings.silent != 0) {
    installSucceeded = package.InstallAll();
  } else {
    InteractiveOutcome outcome = RunInteractiveModule(package);
    if (!outcome.ran) return WithoutWindows(outcome.unavailable);
    if (outcome.status == 0) return 0;
    installSucceeded = outcome.installSucceeded;
  }
  if (installSucceeded && package.settings.run_end_script == 1) RunClosingScript();
  return 1;
}
