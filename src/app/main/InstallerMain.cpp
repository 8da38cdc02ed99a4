#include "app/main/InstallerMain.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main/ClosingScript.h"
#include "app/main/InteractiveWay.h"
#include "app/main/ReceiptCommands.h"
#include "app/main/RunOptions.h"
#include "package/DesktopInstall.h"
#include "package/InstalledPackages.h"
#include "package/InstallerPackage.h"
#include "platform/system/Elevation.h"
#include "platform/term/StandardStreams.h"
#include "ui/CheckBeforeInstall.h"
#include "ui/WizardFlow.h"

namespace term = platform::term;

int InstallerMain(std::span<const char* const> args) {
  RunOptions options;
  std::string error;
  if (!ParseRunOptions(args, &options, &error)) {
    term::WriteMessage(term::Stream::kError, "Installer: " + error);
    return 0;
  }
  int status = 0;
  if (RunIfUninstaller(options, &status)) return status;
  if (options.help) {
    term::WriteBytes(term::Stream::kOutput, RunOptionsHelp());
    return 0;
  }
  if (options.damaged) {
    TellDamagedBundle(options);
    return 0;
  }
  if (options.query != RunOptions::Query::kNone) return RunReceiptCommand(options);
  // A run with administrator rights takes the environment its starter passed on.
  for (const std::string& entry : options.environment) {
    platform::system::AdoptCrossingVariable(entry);
  }

  InstallerPackage package;
  if (!package.Load()) {
    TellDamagedBundle(options);
    return 0;
  }
  // A silent run that cannot install everything writes nothing, the log included.
  if (package.settings.silent != 0 && !CheckBeforeInstall(package)) return 0;

  // INSTALLER_LOG names a file (a host path) that every installation appends its log to;
  // a run that installs nothing leaves it as it was.
  const char* log = std::getenv("INSTALLER_LOG");
  if (log != nullptr) package.SetLogPath(log);
  // A run that asks nothing never goes back to an older version unless told to.
  if ((package.settings.silent != 0 || options.unattended) && !options.allowDowngrade) {
    InstalledVersion installed = CompareWithInstalled();
    if (installed.kind == InstalledVersion::Kind::kDowngrade) {
      term::WriteMessage(
          term::Stream::kError,
          "Installer: " + installed.Describe() + "; nothing was installed (" +
              "--allow-downgrade installs " +
              (installed.offered.empty() ? std::string("it") : "version " + installed.offered) +
              ")");
      return 0;
    }
  }
  bool installSucceeded = false;
  status = 1;
  if (package.settings.silent != 0) {
    package.SetFailureStream(stderr);
    // Nothing happens between the loading and the installation: one reading is enough.
    installSucceeded = package.InstallAll(/*readAgain=*/false);
  } else {
    status = RunInteractiveWay(package, options, installSucceeded);
  }
  if (status == 0) return 0;
  // A way that went on in a run with administrator rights gives that run's status, and
  // such a run that could show no window says so to the one that started it.
  if (status == 3 || status == kStatusNoWindowsWithRights) return status;
  if (installSucceeded && package.settings.run_end_script == 1) RunClosingScript();
  // Only a wizard's finish page chooses it: silent and unattended runs start nothing.
  if (installSucceeded && package.openChosen) StartInstalledApplication(package.DesktopResult());
  // A run that took place but could not install everything says so.
  return installSucceeded && package.FailedNodes() > 0 ? 3 : 1;
}
