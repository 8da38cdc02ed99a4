#include "app/main/InteractiveWay.h"

#include <string>
#include <vector>

#include "app/main/InteractiveModule.h"
#include "app/windows/Interactive.h"
#include "platform/system/Elevation.h"
#include "platform/term/StandardStreams.h"
#include "platform/term/Terminal.h"
#include "ui/TerminalWizard.h"
#include "ui/UnattendedRun.h"
#include "ui/WizardFlow.h"

namespace term = platform::term;

namespace {

// The arguments that run this Installer again with administrator rights, past its pages
// and the same way (way: --terminal, --windows or none), with the same options and the
// environment that crosses.
std::vector<std::string> RerunArgs(const RunOptions& options, const char* way) {
  std::vector<std::string> args;
  if (way != nullptr) args.push_back(way);
  if (options.allowDowngrade) args.push_back("--allow-downgrade");
  args.push_back("--installing");
  for (const std::string& entry : platform::system::CrossingEnvironment()) {
    args.push_back("--environment");
    args.push_back(entry);
  }
  return args;
}

}  // namespace

int RunInteractiveWay(InstallerPackage& package, const RunOptions& options,
                      bool& installSucceeded) {
  installSucceeded = false;
  if (options.unattended) return RunUnattended(package, options.acceptLicense, installSucceeded);
  if (options.installing && options.way == RunOptions::Way::kWindows) {
    InteractiveRequest request;
    request.installing = true;
    InteractiveOutcome outcome = RunInteractiveModule(package, request);
    if (!outcome.ran) {
      // The run whose windows went through the pages says so in them.
      term::WriteMessage(term::Stream::kError,
                         "Installer: no windows can be shown: " + outcome.unavailable);
      return kStatusNoWindowsWithRights;
    }
    installSucceeded = outcome.installSucceeded;
    return outcome.status;
  }
  if (options.installing) {
    term::Terminal terminal(term::Stream::kOutput, false);
    TerminalWizard wizard(package, terminal);
    const int status = wizard.RunInstallationOnly();
    installSucceeded = wizard.installSucceeded;
    return status;
  }
  if (options.way != RunOptions::Way::kTerminal) {
    InteractiveRequest request;
    request.rerunArgs = RerunArgs(options, "--windows");
    InteractiveOutcome outcome = RunInteractiveModule(package, request);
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
  wizard.rerunArgs =
      RerunArgs(options, options.way == RunOptions::Way::kTerminal ? "--terminal" : nullptr);
  const int status = wizard.Run();
  installSucceeded = wizard.installSucceeded;
  // The run with administrator rights did the installation and has said how it went.
  if (wizard.elevatedStatus >= 0) return wizard.elevatedStatus;
  return status;
}
