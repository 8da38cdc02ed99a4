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
  if (options.installing) {
    term::Terminal terminal(term::Stream::kOutput, false);
    TerminalWizard wizard(package, terminal);
    const int status = wizard.RunInstallationOnly();
    installSucceeded = wizard.installSucceeded;
    return status;
  }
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
  return RunTerminalWay(package, options, installSucceeded);
}

void TellDamagedBundle(const RunOptions& options) {
  if (options.unattended || options.installing) return;
  if (options.way != RunOptions::Way::kTerminal && ShowDamagedInModule().ran) return;
  if (!term::IsTerminal(term::Stream::kInput) || !term::IsTerminal(term::Stream::kOutput)) return;
  term::Terminal terminal(term::Stream::kOutput, false);
  TerminalWizard::SayDamaged(terminal);
}

int RunTerminalWay(InstallerPackage& package, const RunOptions& options, bool& installSucceeded) {
  term::Terminal terminal(term::Stream::kOutput, true);
  TerminalWizard wizard(package, terminal);
  // Through sudo the same Installer goes on with the same options, past its pages.
  if (options.way == RunOptions::Way::kTerminal) wizard.rerunArgs.push_back("--terminal");
  if (options.allowDowngrade) wizard.rerunArgs.push_back("--allow-downgrade");
  wizard.rerunArgs.push_back("--installing");
  const int status = wizard.Run();
  installSucceeded = wizard.installSucceeded;
  // The run with administrator rights did the installation and has said how it went.
  if (wizard.elevatedStatus >= 0) return wizard.elevatedStatus;
  return status;
}
