// The main window of an interactive run: a short sequence of pages chosen by the
// package's steps setting (read-me, license, two message pages, the installation,
// finish), with Continue and Go Back. The installation runs synchronously on its page,
// handling one pending event per installed node so that the window stays drawn and
// answers; an installation that is the first page starts once the window is on the
// screen. The quit command and the close box are refused while it runs. Continue is the
// default button and has the keyboard focus on every page where it is active. The window is
// modeless and ends the application event loop itself, when the user finishes or quits;
// installSucceeded then tells what the installation reported.
#pragma once

#include <string>
#include <vector>

#include "framework/AppWindow.h"
#include "framework/CheckBox.h"
#include "framework/ProgressBar.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "media/TextView.h"
#include "ui/ProgressScale.h"
#include "ui/WizardFlow.h"

class InstallCheck;
class InstallerPackage;

class WizardWindow : public AppWindow {
 public:
  // Page codes, in the order they can appear.
  static constexpr int kPageReadMe = ::kPageReadMe;
  static constexpr int kPageLicense = ::kPageLicense;
  static constexpr int kPageMessage1 = ::kPageMessage1;
  static constexpr int kPageMessage2 = ::kPageMessage2;
  static constexpr int kPageInstall = ::kPageInstall;
  static constexpr int kPageFinish = ::kPageFinish;

  // package is not owned and must outlive the window.
  explicit WizardWindow(InstallerPackage* package);
  ~WizardWindow() override;

  // Creates and builds the window, on its first page but not yet visible. False when
  // the window cannot be made, the requirements are not met, or the package is silent.
  bool Open();

  // Switches to a page and updates the buttons. Always true.
  bool ShowPage(int code);
  // What Continue and Go Back do.
  void Next();
  void Back();

  // True once the wizard has asked the application event loop to end. A wizard that
  // ends while it opens (a page list whose last page is the installation) has nothing
  // left to run a loop for.
  bool Finished() const { return flow_.Ended(); }

  const std::vector<int>& Pages() const { return flow_.Pages(); }
  int CurrentPosition() const { return flow_.Position(); }

  bool Build() override;
  bool Close() override;
  bool Command(UInt32 code, EventRef& event) override;

  // Hooks of the installation, in the order a run reaches them.
  virtual void InstallProgress();
  virtual void PackageProgress(int code);
  virtual bool CheckRequirements();
  virtual void BeforeInstall();
  virtual void FinishShown();

  bool installSucceeded = false;
  // The arguments that run this Installer again with administrator rights, in windows
  // that begin with the installation; empty: the wizard offers no such way. When the
  // user took it, elevatedStatus is the exit status of that run and the wizard has
  // ended.
  std::vector<std::string> rerunArgs;
  int elevatedStatus = -1;

 protected:
  // Controls, in the order Build creates them.
  StaticText heading_;
  StaticText progressText_;
  ProgressBar progressBar_;
  PushButton continue_;
  PushButton back_;
  TextView textView_;
  // On the finish page: open the installed application once the run has ended.
  CheckBox open_;
  // On the page before the installation: the space it needs and the space there is.
  StaticText space_;

 private:
  // Whether the finish page's Open choice is checked, kept in the package as the
  // wizard ends.
  void TakeFinishChoice();
  // The page's heading (a string number), wrapped to fit, and the text view below it.
  void SetHeading(int number);
  // The space line when shown is true and the installation adds anything; hidden
  // otherwise. The text view gives way to it.
  void ShowSpace(bool shown);
  // The text view between the heading and the space line, where either has grown.
  void PlaceTextView();
  // Continue and Go Back as wide as their titles need, on the right edge.
  void FitButtons();
  // The finish page's text: the success message, or how many nodes could not be
  // installed.
  void ShowOutcome();
  // The text above the progress bar (the outcome, or what is installed already) as tall
  // as it needs, the bar below it, and the finish page's Open choice below the bar.
  void FitProgressText();
  void ShowTextFile(const char* name);
  // The progress bar of the installation page, empty, with the range of the package.
  void ShowProgressBar();
  // The check before the installation page: true when it passed; otherwise an alert has
  // said why, and the wizard is back on the page before (or has ended, when the
  // installation is its first page).
  bool CheckBeforeInstalling();
  // Where only administrator rights are missing: offers to go on as administrator,
  // through pkexec. kUnavailable when the way is not there or was refused (no agent,
  // the password dialog dismissed), or the run as root could show no window, so that
  // the command to type is shown instead. When pkexec could not ask at all (no polkit
  // authority or agent), *couldNotAsk is set and the reason is said on standard error.
  enum class Elevation { kWentOn, kDeclined, kUnavailable };
  Elevation GoOnAsAdministrator(const InstallCheck& check, bool* couldNotAsk);
  void RunInstallation();
  // Asks whether to quit; true unless the user chose to stay. While the license sheet is
  // open, the question comes out of that sheet.
  bool ConfirmQuit();
  void EndLoop();
  // Ends the run of an open license sheet, so that a confirmed quit ends the wizard at
  // once instead of after the next click on the sheet.
  void EndLicenseSheet();

  // The page list, the position in it and the rules of the buttons and of quitting.
  WizardFlow flow_;
  InstallerPackage* package_;
  ProgressScale progress_{1};
  long long nodesDone_ = 0;
  int headingBottom_ = 0;
  bool installStarted_ = false;
  bool asking_ = false;
  // The license sheet while it waits for its answer.
  AppWindow* licenseSheet_ = nullptr;
};
