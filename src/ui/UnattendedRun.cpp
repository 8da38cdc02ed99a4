/*
 * Installs a package without asking anything and reports on standard error. The WizardFlow here is
 * asked only which pages the package selects; nothing moves through it. The system version, the
 * license and the check before installing can each end the run with 0 before InstallAll is
 * reached. During the installation the package's progress reaches the ProgressLine through the
 * InstallContext callback.
 */
#include "ui/UnattendedRun.h"

#include <cstdio>
#include <string>

#include "package/BundleLayout.h"
#include "package/InstallerPackage.h"
#include "platform/system/SystemVersion.h"
#include "platform/term/Terminal.h"
#include "ui/CheckBeforeInstall.h"
#include "ui/FlowTextLookup.h"
#include "ui/ProgressLine.h"
#include "ui/ResourceText.h"
#include "ui/TerminalText.h"
#include "ui/TerminalTexts.h"
#include "ui/TerminalWizard.h"

namespace {

// The first line of the license that is not blank.
std::u16string FirstLicenseLine() {
  for (const std::u16string& line : SplitLines(ReadResourceCharacters(kLicenseFile))) {
    // A line "  Terms  " has start 2 and end 6, so 5 characters are kept; a line of blanks alone
    // has no start and is passed over.
    const size_t start = line.find_first_not_of(u" \t");
    if (start == std::u16string::npos) continue;
    const size_t end = line.find_last_not_of(u" \t");
    return line.substr(start, end - start + 1);
  }
  return std::u16string();
}

void SayLine(platform::term::Terminal& terminal, const std::u16string& text) {
  terminal.Write(text + u"\n");
}

}  // namespace

int RunUnattended(InstallerPackage& package, bool acceptLicense, bool& installSucceeded) {
  // Cleared first, so every early return below reports that nothing was installed.
  installSucceeded = false;
  platform::term::Terminal terminal(platform::term::Stream::kError, false);
  const WizardFlow flow(package.settings.steps);

  // Starts at 0, which is below the oldest system allowed: a version that is not filled in counts
  // as too old.
  SInt32 version = 0;
  platform::system::GetSystemVersion(&version);
  if (!WizardFlow::SystemSupported(version)) {
    TerminalWizard::ShowOldSystemAlert(terminal);
    return 0;
  }
  // Without a license page acceptLicense has no effect.
  if (flow.Has(kPageLicense)) {
    if (!acceptLicense) {
      SayLine(terminal, LookupFlowText(terminal_text::kLicenseNotAccepted));
      return 0;
    }
    SayLine(terminal, LookupFlowText(terminal_text::kLicenseAccepted) + u" " + FirstLicenseLine());
  }
  if (flow.Has(kPageInstall)) {
    if (!CheckBeforeInstall(package)) return 0;
    SayLine(terminal, LookupFlowText(FlowText{WizardFlow::Page(kPageInstall).heading, nullptr}));
    ProgressLine progress(terminal, package.CountNodes());
    InstallContext context;
    // The callback holds progress by reference, so progress must outlive the InstallAll call.
    context.SetProgress([&progress] { progress.Step(); });
    // As in a silent run, each node that cannot be installed is named on standard error.
    package.SetFailureStream(stderr);
    installSucceeded = package.InstallAll(context);
    package.SetFailureStream(nullptr);
    progress.Finish();
    if (flow.Has(kPageFinish)) {
      SayLine(terminal, TerminalWizard::FinishText(package, installSucceeded));
    }
  }
  return 1;
}
