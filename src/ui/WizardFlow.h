// The wizard's rules, free of any window system: which pages a package's steps select
// and in which order, what each page shows and with which texts, what Continue and Go
// Back do, and how a request to quit is met on each page. The windows and the terminal
// are two faces of this one flow; neither repeats a rule of it.
#pragma once

#include <vector>

#include "package/PageSteps.h"
#include "platform/MacTypes.h"

// The exit status of a run with administrator rights that was to go on in windows but
// could not show any: the run that started it shows its own windows again and says how
// to install with rights instead.
inline constexpr int kStatusNoWindowsWithRights = 4;

// One user-visible text: its string number, and the English text used only when the
// strings table cannot be asked at all (0 and null where there is none).
struct FlowText {
  int number = 0;
  const char* fallback = nullptr;
};

// The texts of the wizard and of what surrounds it, as both faces show them.
namespace flow_text {
inline constexpr FlowText kLicenseMessage{1000, ""};
inline constexpr FlowText kLicenseMessage2{1001, ""};
inline constexpr FlowText kAgree{1002, "Agree"};
inline constexpr FlowText kDisagree{1003, "Disagree"};
inline constexpr FlowText kQuitTitle{1004, ""};
inline constexpr FlowText kQuitMessage{1005, ""};
inline constexpr FlowText kOldSystemTitle{1006, "Error"};
inline constexpr FlowText kOldSystemMessage{1007, "Error"};
// A bundle whose package description cannot be read.
inline constexpr FlowText kDamagedTitle{1008, "The installer is damaged"};
inline constexpr FlowText kDamagedMessage{1009, "Download the installer again."};
inline constexpr FlowText kContinue{2007, "Continue"};
inline constexpr FlowText kBack{2008, "Go Back"};
inline constexpr FlowText kClose{2009, nullptr};
inline constexpr FlowText kFinished{2010, nullptr};
// The finish page after an installation that could not install one node, or %d of them.
inline constexpr FlowText kOneFailed{2016, nullptr};
inline constexpr FlowText kSomeFailed{2017, nullptr};
// The finish page's further lines: the folder the software went into, the choice that
// opens the installed application, the commands folder that PATH lacks (each takes %s).
inline constexpr FlowText kFinishedFolder{2030, "It is in %s."};
inline constexpr FlowText kOpenApplication{2031, "Open %s"};
inline constexpr FlowText kCommandsOffPath{2032, "Its commands are in %s, which is not on PATH."};
// The finish page when the receipt of the installation could not be written.
inline constexpr FlowText kNoReceipt{
    2033,
    "The record of this installation could not be kept: it cannot be listed, checked or "
    "removed later."};
// The buttons of the quit question: the one that keeps things as they are, then the
// default one.
inline constexpr FlowText kQuestionCancel{2011, "Cancel"};
inline constexpr FlowText kQuestionDefault{2012, "Quit"};
inline constexpr FlowText kSplashQuit{2015, "Quit"};
// The page before the installation: the space it needs and the space there is, both
// sizes as text ("120 MB").
inline constexpr FlowText kSpaceNeeded{2018, "This installation needs %s; %s is available."};
// The alert of a check before the installation that found something in the way; its
// causes follow, one a line.
inline constexpr FlowText kCannotInstallTitle{2019, "The installation cannot begin"};
// When administrator rights are all that is missing and the windows cannot ask for
// them: in place of the causes, the places (as %s), then the line the command follows.
inline constexpr FlowText kOnlyAdministratorWrites{2043, "Only an administrator may write %s."};
// After it, where pkexec could not ask for the password (no polkit authority or agent).
inline constexpr FlowText kPasswordNotAsked{
    2044, "The password could not be asked for in a window here."};
inline constexpr FlowText kRunThisCommand{
    2020, "To install it with administrator rights, run this command in a terminal:"};
// Where only administrator rights are missing and the windows can ask for them: the
// question's title, its message (the places, as %s), and the button that goes on.
inline constexpr FlowText kRightsTitle{2040, "Administrator rights are needed"};
inline constexpr FlowText kGoOnAsAdministrator{
    2041,
    "Only an administrator may write %s. Go on as administrator? You will be asked for an "
    "administrator's password."};
inline constexpr FlowText kContinueAsAdministrator{2042, "Continue as Administrator"};
// Said before installing where the package is installed already: the same version
// (version, date), an upgrade (old, new), a downgrade (title; installed, offered) and
// the button that confirms the downgrade. A package built without a version has texts
// of its own that name none: the same again (date), an upgrade from it (new), a
// downgrade to it (installed).
inline constexpr FlowText kSameVersion{
    2021, "Version %s is installed (%s): installing again repairs it."};
inline constexpr FlowText kSameUnversioned{
    2026, "This package is installed (%s): installing again repairs it."};
inline constexpr FlowText kUpgrade{2022, "This replaces version %s with %s."};
inline constexpr FlowText kUpgradeUnversioned{2027, "This replaces the installed version with %s."};
inline constexpr FlowText kDowngradeTitle{2023, "A newer version is installed"};
inline constexpr FlowText kDowngrade{
    2024, "A newer version, %s, is installed. Install version %s over it?"};
inline constexpr FlowText kDowngradeUnversioned{
    2028, "A newer version, %s, is installed. Install this package over it?"};
inline constexpr FlowText kInstallOlder{2025, "Install Older Version"};
}  // namespace flow_text

// What one page shows and how Continue acts on it.
struct WizardPage {
  int code = 0;
  // String number of the heading; 0 for no heading.
  int heading = 0;
  // The bundle resource shown in the text area, or null.
  const char* textFile = nullptr;
  // Continue asks for agreement to the license before it moves on; anything but
  // agreement keeps the page.
  bool asksAgreement = false;
  // Entering the page runs the installation, with both buttons inactive, and the
  // wizard then moves on by itself.
  bool installs = false;
  // The page of the outcome: Continue ends the wizard.
  bool finishes = false;
  FlowText continueTitle = flow_text::kContinue;
  // The text under the heading (the outcome on the finish page); number 0 for none.
  FlowText message;
};

class WizardFlow {
 public:
  // What Continue does on the current page.
  enum class ContinueStep { kAskAgreement, kEnd, kAdvance };
  // How a request to quit is met: not at all, by ending at once, or by asking the quit
  // question first (its cancel button keeps the wizard where it was).
  enum class QuitStep { kRefused, kEndNow, kAsk };

  // The oldest system the wizard opens on (10.2.0), and that version as the old-system
  // message names it: a double for its format.
  static constexpr SInt32 kOldestSystemAllowed = 0x1020;
  static constexpr double kOldestSystemShown = 10.2;

  // The flow of a package's steps, on its first page.
  explicit WizardFlow(int steps = 0);

  // The selected page codes in ascending order, each at most once; the finish page
  // alone when steps selects none (bit 0x01 selects nothing).
  static std::vector<int> PagesFor(int steps);
  // What a page code shows; a code outside 1 to 6 gives a page that shows nothing.
  static const WizardPage& Page(int code);
  // What the finish page says after an installation in which failedNodes nodes could not
  // be installed (0 as well when none ran): its success text, or the text for one failed
  // node or for a count of them, a format that takes failedNodes.
  static FlowText FinishMessage(int failedNodes);
  // Whether a system of this version may run the wizard.
  static bool SystemSupported(SInt32 version) { return version >= kOldestSystemAllowed; }

  const std::vector<int>& Pages() const { return pages_; }
  int Position() const { return position_; }
  // The page code at the current position; 0 when the position is past the list.
  int Current() const;
  bool Has(int code) const;

  // Go Back is never offered on the first page or on the last two of the list.
  bool BackActive() const;
  // Continue is offered on every page but the installation.
  bool ContinueActive() const;

  ContinueStep OnContinue() const;
  // Whether going on from the current page enters the installation. The faces check
  // the package first (install/InstallCheck.h); when something stands in the way they
  // say why and stay where they are. The page it holds for is also the one that shows
  // the space the installation needs.
  bool ContinueInstalls() const;
  // Moves on by one page (after agreement where it was asked); false when that passes
  // the end of the list, which ends the wizard.
  bool Advance();
  // Moves back by one page, never before the first.
  void Back();

  // The quit command, the close box and the terminal's q: refused while the
  // installation runs (it cannot be stopped halfway), at once on the finish page or
  // once the wizard has ended, a question elsewhere.
  QuitStep OnQuit() const;

  // The wizard has ended: the faces stop showing pages, and quitting needs no question.
  void End() { ended_ = true; }
  bool Ended() const { return ended_; }

 private:
  std::vector<int> pages_;
  int position_ = 0;
  bool ended_ = false;
};
