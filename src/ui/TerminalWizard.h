// The wizard's terminal face: the same splash, pages, questions and installation as
// the windows, as lines of text with a prompt that names the keys of its buttons. The
// rules are WizardFlow's; the texts come from the same strings table. Output scrolls:
// a text longer than the terminal is paged, the progress line is redrawn in place
// where the terminal can, and nothing but plain lines go to a terminal without control
// sequences (TERM=dumb) or to output that is not a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/term/Terminal.h"
#include "ui/FinishPage.h"
#include "ui/WizardFlow.h"

class InstallerPackage;
class ProgressLine;

class TerminalWizard {
 public:
  // Neither is owned; both must outlive the wizard.
  TerminalWizard(InstallerPackage& package, platform::term::Terminal& terminal);
  ~TerminalWizard();
  TerminalWizard(const TerminalWizard&) = delete;
  TerminalWizard& operator=(const TerminalWizard&) = delete;

  // The splash, the system check, then the pages until the wizard ends. The exit
  // status: 0 when the user quit on the splash or the system is too old, 1 when the
  // wizard ran (whatever it installed).
  int Run();

  // Whether the installation ran and reported success.
  bool installSucceeded = false;
  // The arguments that run this Installer again, with administrator rights, straight
  // into the installation (the pages gone through here); empty: the wizard offers no
  // such way. When the user took it, elevatedStatus is the exit status of that run.
  std::vector<std::string> rerunArgs;
  int elevatedStatus = -1;

  // The installation alone, in a run started with administrator rights by one that
  // went through the pages: the check, the progress and the finish page's text. The
  // exit status: 0 when the check found something in the way, 1 otherwise.
  int RunInstallationOnly();

  // The alert of a system older than the wizard needs, as lines on terminal.
  static void ShowOldSystemAlert(platform::term::Terminal& terminal);

  // The alert of a damaged bundle (its package description cannot be read), as lines on
  // terminal.
  static void SayDamaged(platform::term::Terminal& terminal);

  // What the finish page says after the installation (installed: it ran).
  static std::u16string FinishText(const InstallerPackage& package, bool installed);

  // For the install progress callback.
  void InstallProgress();

 private:
  enum class Agreement { kAgreed, kDisagreed, kQuit };

  bool RunSplash();
  // Says what is installed of the package, if anything; over a newer version asks
  // whether to install this older one. False: nothing is to be installed.
  bool ConfirmOverInstalled();
  void RunPages();
  // Shows a page; false when the user quit while its text was paged.
  bool ShowPage(const WizardPage& page);
  bool ShowTextFile(const char* name);
  bool More(int percent);
  // What the check before the installation came to on the terminal.
  enum class CheckOutcome { kPassed, kGoBack, kQuit, kElevated };
  CheckOutcome CheckBeforeInstalling();
  void RunInstallation();
  Agreement AskAgreement();
  // The quit question; true when the user chose to quit. After the end of input it is
  // answered with its default button, Quit.
  bool ConfirmQuit();
  // A request to quit on the current page, by WizardFlow's rules.
  void Quit();
  // Writes the button hints and waits for a key that is not a resize; erase takes the
  // hints away again where the terminal can.
  platform::term::Key Prompt(const std::u16string& hints, bool erase = false);
  void Say(std::u16string_view text, bool bold = false);
  std::u16string PageHints() const;

  InstallerPackage& package_;
  platform::term::Terminal& terminal_;
  WizardFlow flow_;
  // What the finish page tells and offers, once it is shown.
  FinishPage finish_;
  ProgressLine* progress_ = nullptr;
  // Lines written since the user last answered, for the pager.
  int linesShown_ = 0;
};
