#include "app/InstallerMain.h"

#include "app/ClosingScript.h"
#include "app/InteractiveModule.h"
#include "package/InstallerPackage.h"

int InstallerMain() {
  InstallerPackage package;
  if (!package.Load()) return 0;

  bool installSucceeded = false;
  if (package.settings.silent != 0) {
    installSucceeded = package.InstallAll();
  } else {
    int status = RunInteractiveModule(package, installSucceeded);
    if (status == 0) return 0;
  }
  if (installSucceeded && package.settings.run_end_script == 1) RunClosingScript();
  return 1;
}
