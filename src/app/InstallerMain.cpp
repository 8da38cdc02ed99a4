/*
 * Settles the options before loading the package, so bad options or a help request end the run
 * without touching the bundle.
 */
#include "app/InstallerMain.h"

#include <string>

#include "app/ClosingScript.h"
#include "app/InteractiveWay.h"
#include "app/RunOptions.h"
#include "package/InstallerPackage.h"
#include "platform/term/StandardStreams.h"

namespace term = platform::term;

int InstallerMain(std::span<const char* const> args) {
  RunOptions options;
  std::string error;
  if (!ParseRunOptions(args, &options, &error)) {
    term::WriteBytes(term::Stream::kError, "Installer: " + error + "\n");
    return 0;
  }
  if (options.help) {
    term::WriteBytes(term::Stream::kOutput, RunOptionsHelp());
    return 0;
  }

  InstallerPackage package;
  if (!package.Load()) return 0;

  bool installSucceeded = false;
  if (package.settings.silent != 0) {
    installSucceeded = package.InstallAll();
  } else {
    // Status 0 ends the run before the closing script; any other status becomes 1 below.
    int status = RunInteractiveWay(package, options, installSucceeded);
    if (status == 0) return 0;
  }
  // Only the exact value 1 asks for the script; 2 would not.
  if (installSucceeded && package.settings.run_end_script == 1) RunClosingScript();
  return 1;
}
