#include "app/main/InteractiveWay.h"

#include <string>

#include "app/main/InteractiveModule.h"
#include "platform/term/StandardStreams.h"
#include "platform/term/Terminal.h"
#include "ui/TerminalWizard.h"
#include "ui/UnattendedRun.h"

namespace term = platform::term;

int RunInteractiveWay(InstallerPackage& package, const RunOptions& options,
                      bool& installSucceeded) {
  installSucceeded = false;
  if (options.unattended) return RunUnattended(package, options.acceptLicense, installSucceeded);
  if (options.way != RunOptions::Way::kTerminal) {
    InteractiveOutcome outcome = RunInteractiveModule(package);
    if (outcome.ran) {
      installSucceeded = outcome.installSucceeded;
      return outcome.status;
    }
    const bool haveTerminal =
        term::IsTerminal(term::Stream::kInput) && term::IsTerminal(term::Stream::kOutput);
    if (options.way == RunOptions::Way::kWindows || !haveTerminal) {
      term::WriteMessage(term::Stream::kError,
                         "Installer: no windows can be shown: " + outcome.unavailable);
      return 0;
    }
  }
  return RunTerminalWay(package, installSucceeded);
}

int RunTerminalWay(InstallerPackage& package, bool& installSucceeded) {
  term::Terminal terminal(term::Stream::kOutput, true);
  TerminalWizard wizard(package, terminal);
  const int status = wizard.Run();
  installSucceeded = wizard.installSucceeded;
  return status;
}
