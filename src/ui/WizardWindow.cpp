#include "ui/WizardWindow.h"

#include <algorithm>
#include <array>

#include "install/InstallCheck.h"
#include "package/InstalledPackages.h"
#include "package/InstallerPackage.h"
#include "platform/gui/Accessibility.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/EventManager.h"
#include "platform/gui/WindowManager.h"
#include "platform/system/Elevation.h"
#include "platform/term/StandardStreams.h"
#include "platform/text/TextEncoding.h"
#include "strings/Localized.h"
#include "ui/Alerts.h"
#include "ui/CheckBeforeInstall.h"
#include "ui/FinishPage.h"
#include "ui/FittingLayout.h"
#include "ui/FlowTextLookup.h"
#include "ui/LicenseDialog.h"
#include "ui/MessageFormat.h"
#include "ui/ResourceText.h"
#include "ui/WindowNames.h"

namespace gui = platform::gui;

namespace {

constexpr short kWidth = 560;
constexpr short kHeight = 344;
constexpr WindowAttributes kAttributes =
    kWindowCloseBoxAttribute | kWindowCollapseBoxAttribute | kWindowStandardHandlerAttribute;

constexpr UInt32 kHeadingCode = FourCC("sHed");
constexpr UInt32 kProgressTextCode = FourCC("sPrg");
constexpr UInt32 kProgressBarCode = FourCC("bPrg");
constexpr UInt32 kContinueCode = FourCC("ok  ");
constexpr UInt32 kBackCode = FourCC("bBak");
constexpr UInt32 kTextViewCode = FourCC("sInf");
constexpr UInt32 kOpenCode = FourCC("bOpn");
constexpr UInt32 kSpaceCode = FourCC("sSpc");
constexpr UInt32 kQuitCommand = FourCC("quit");
// The wizard's own command that starts an installation which is the first page, once the
// window is on the screen and its loop runs.
constexpr UInt32 kStartInstallCommand = FourCC("inst");

constexpr UInt32 kQuitQuestionFlags = kAlertFlagNote | kAlertFlagTwoButtons;

// The designed places of the controls that translated texts can outgrow.
constexpr Rect kHeadingBounds = MakeRect(20, 20, 540, 36);
constexpr Rect kContinueBounds = MakeRect(460, 304, 540, 324);
constexpr Rect kBackBounds = MakeRect(368, 304, 448, 324);
constexpr Rect kTextViewBounds = MakeRect(20, 44, 540, 284);
constexpr Rect kProgressTextBounds = MakeRect(65, 132, 480, 148);
constexpr Rect kProgressBarBounds = MakeRect(64, 155, 484, 174);
constexpr Rect kOpenBounds = MakeRect(65, 260, 480, 280);
// At least this much between the bar, moved down by a long text, and the choice below it.
constexpr int kGapBelowBar = 12;
// The space line stands above the buttons, as wide as the text view; lines that do not
// fit grow it upward, and the text view ends that much higher.
constexpr Rect kSpaceBounds = MakeRect(20, 280, 540, 296);
constexpr int kGapAboveSpace = 8;

void OnPackageProgress(int code, void* context) {
  static_cast<WizardWindow*>(context)->PackageProgress(code);
}

// The places a check found only an administrator may write, as one text.
std::string RightsPlaces(const InstallCheck& check) {
  std::string places;
  for (const InstallCheck::Problem& problem : check.Problems()) {
    places += (places.empty() ? "" : ", ") + problem.place.Bytes();
  }
  return places;
}

}  // namespace

WizardWindow::WizardWindow(InstallerPackage* package) : package_(package) {}

WizardWindow::~WizardWindow() {
  // The registration names this object; nothing may call it once it is gone.
  if (package_ != nullptr) package_->SetProgressCallback(nullptr, nullptr);
  Dispose();
}

bool WizardWindow::Open() {
  const Rect bounds = MakeRect(0, 0, kWidth, kHeight);
  WindowRef window = nullptr;
  if (gui::CreateNewWindow(kDocumentWindowClass, kAttributes, &bounds, &window) != noErr)
    return false;
  SetWindowRef(window);
  if (!InstallHandler()) return false;
  if (!Build()) return false;
  Center(nullptr);
  return true;
}

bool WizardWindow::Build() {
  installSucceeded = false;
  gui::SetThemeWindowBackground(GetWindowRef(), kThemeBrushModelessDialogBackgroundActive, true);

  Rect r = kHeadingBounds;
  heading_.Create(this, kHeadingCode, &r, "");
  r = kProgressTextBounds;
  progressText_.Create(this, kProgressTextCode, &r, "");
  r = kProgressBarBounds;
  progressBar_.Create(this, kProgressBarCode, &r, nullptr);
  progressBar_.Hide();
  r = kContinueBounds;
  continue_.CreateWithCFString(
      this, kContinueCode, &r,
      CopyStringNumberText(flow_text::kContinue.number, flow_text::kContinue.fallback));
  r = kBackBounds;
  back_.CreateWithCFString(
      this, kBackCode, &r,
      CopyStringNumberText(flow_text::kBack.number, flow_text::kBack.fallback));
  r = kTextViewBounds;
  textView_.Create(this, kTextViewCode, &r, "");
  r = kOpenBounds;
  open_.CreateWithCFString(this, kOpenCode, &r, CreateCFString(""));
  open_.Hide();
  r = kSpaceBounds;
  space_.Create(this, kSpaceCode, &r, "");
  space_.Hide();
  // Return presses Continue wherever the focus is.
  gui::SetWindowDefaultButton(GetWindowRef(), continue_.GetControlRef());

  if (package_ != nullptr) package_->SetProgressCallback(OnPackageProgress, this);

  if (!CheckRequirements()) return false;

  flow_ = WizardFlow(package_ != nullptr ? package_->settings.steps : 0);

  heading_.UseBigSystemFont();
  gui::SetControlIsHeading(heading_.GetControlRef(), true);
  continue_.UseBigSystemFont();
  back_.UseBigSystemFont();
  progressText_.UseBigSystemFont();
  open_.UseBigSystemFont();
  FitButtons();

  if (package_ != nullptr && package_->settings.silent != 0) return false;

  ShowPage(flow_.Current());
  return true;
}

bool WizardWindow::ShowPage(int code) {
  const WizardPage& page = WizardFlow::Page(code);
  if (page.code != 0) SetHeading(page.heading);
  ShowSpace(flow_.ContinueInstalls());
  if (page.textFile != nullptr) {
    textView_.Show(true);
    progressText_.Hide();
    progressBar_.Hide();
    ShowTextFile(page.textFile);
  } else if (page.installs) {
    if (!CheckBeforeInstalling()) return true;
    progressText_.Show(true);
    textView_.Hide();
    back_.Deactivate();
    continue_.Deactivate();
    // The window is seen with its bar before anything is installed: an installation
    // that is the first page waits for the window to be shown and its loop to run.
    ShowProgressBar();
    if (gui::IsWindowVisible(GetWindowRef())) {
      RunInstallation();
    } else {
      gui::PostCommandToWindow(GetWindowRef(), kStartInstallCommand);
    }
  } else if (page.finishes) {
    // The text view and the progress bar keep the state the pages before left them in.
    progressText_.Show(true);
    back_.Deactivate();
    continue_.SetTitleFromStringNumber(page.continueTitle.number, true);
    FitButtons();
    ShowOutcome();
    FitProgressText();
    FinishShown();
  } else if (page.code != 0) {
    textView_.Hide();
    progressText_.Hide();
    progressBar_.Hide();
  }
  back_.Activate(flow_.BackActive());
  continue_.Activate(flow_.ContinueActive());
  // Each page starts with the keyboard on Continue, also after a button that had the
  // focus went inactive.
  if (gui::IsControlActive(continue_.GetControlRef())) {
    gui::SetKeyboardFocus(GetWindowRef(), continue_.GetControlRef());
  }
  return true;
}

void WizardWindow::SetHeading(int number) {
  const platform::text::StringRef name = CopyStringNumberText(number);
  heading_.SetTextWithCFString(name, true);
  // The window, its text and its bar go by the page's name.
  const std::u16string page = name ? name->Units() : std::u16string();
  gui::SetWindowTitleWithCFString(GetWindowRef(), WindowTitle(page));
  if (textView_.GetTextObject() != nullptr) textView_.GetTextObject()->SetAccessibleName(page);
  gui::SetControlAccessibleName(progressBar_.GetControlRef(), platform::text::MakeString(page));
  // A heading too long for one line wraps; the text below it gives way.
  headingBottom_ = FitTextDownward(heading_, kHeadingBounds, 0);
  PlaceTextView();
}

void WizardWindow::ShowSpace(bool shown) {
  std::u16string lines;
  if (shown && package_ != nullptr) {
    InstallCheck check;
    check.Run(package_->Items());
    lines = SpaceLines(check);
  }
  if (lines.empty()) {
    space_.Hide();
  } else {
    space_.SetTextWithCFString(platform::text::MakeString(lines), true);
    FitTextUpward(space_, kSpaceBounds);
    space_.Show(true);
  }
  PlaceTextView();
}

void WizardWindow::PlaceTextView() {
  Rect text = kTextViewBounds;
  text.top = static_cast<SInt16>(TopBelow(text.top, headingBottom_, 4));
  if (gui::IsControlVisible(space_.GetControlRef())) {
    Rect line;
    gui::GetControlBounds(space_.GetControlRef(), &line);
    text.bottom = std::min<SInt16>(text.bottom, static_cast<SInt16>(line.top - kGapAboveSpace));
  }
  const Rect& saved = textView_.GetSavedBounds();
  if (text.top != saved.top || text.bottom != saved.bottom) textView_.SetViewBounds(text);
}

void WizardWindow::FitButtons() {
  FitButtonsRightAligned({{&continue_, kContinueBounds}, {&back_, kBackBounds}});
}

void WizardWindow::ShowOutcome() {
  const int failed = package_ != nullptr && installSucceeded ? package_->FailedNodes() : 0;
  const FlowText message = WizardFlow::FinishMessage(failed);
  const MessageArgument args[] = {failed};
  std::u16string text = failed == 0 ? LookupFlowText(message) : FormatFlowText(message, args);
  // A receipt that could not be kept is said below the outcome.
  if (package_ != nullptr && installSucceeded && !package_->ReceiptProblems().empty()) {
    text += u"\n" + LookupFlowText(flow_text::kNoReceipt);
  }
  if (package_ == nullptr) {
    progressText_.SetTextWithCFString(platform::text::MakeString(text), true);
    return;
  }
  const FinishPage finish = FinishPage::Of(*package_, installSucceeded);
  for (const std::u16string& line : {finish.folderLine, finish.pathLine}) {
    if (!line.empty()) text += u"\n\n" + line;
  }
  progressText_.SetTextWithCFString(platform::text::MakeString(text), true);
  if (!finish.openTitle.empty()) {
    open_.SetTitleWithCFString(platform::text::MakeString(finish.openTitle), true);
    open_.SetChecked(false);
    open_.Show(true);
  }
}

void WizardWindow::FitProgressText() {
  // A text that wraps moves the bar down, keeping the designed gap below it, and the
  // finish page's choice below the bar. When they would then reach the buttons, all three
  // start higher, as far up as the heading allows.
  const int gapAboveBar = kProgressBarBounds.top - kProgressTextBounds.bottom;
  const int barHeight = kProgressBarBounds.bottom - kProgressBarBounds.top;
  const bool choice = gui::IsControlVisible(open_.GetControlRef());
  int barTop = 0, openTop = 0;
  // Places the three moved by shift; returns how far they reach past the buttons' gap.
  auto place = [&](int shift) {
    const int bottom = FitTextDownward(progressText_, kProgressTextBounds, shift);
    barTop = TopBelow(kProgressBarBounds.top + shift, bottom, gapAboveBar);
    openTop = TopBelow(kOpenBounds.top, barTop + barHeight, kGapBelowBar);
    const int end = choice ? openTop + (kOpenBounds.bottom - kOpenBounds.top) : barTop + barHeight;
    return end - (kContinueBounds.top - kGapBelowBar);
  };
  const int overrun = place(0);
  const int room = kProgressTextBounds.top - TopBelow(0, headingBottom_, kGapBelowBar);
  if (overrun > 0 && room > 0) place(-std::min(overrun, room));
  progressBar_.MoveTo(kProgressBarBounds.left, barTop);
  open_.MoveTo(kOpenBounds.left, openTop);
}

void WizardWindow::TakeFinishChoice() {
  if (package_ != nullptr && WizardFlow::Page(flow_.Current()).finishes) {
    package_->openChosen = open_.IsChecked();
  }
}

void WizardWindow::ShowTextFile(const char* name) {
  textView_.SetText(ReadResourceCharacters(name), true);
}

void WizardWindow::ShowProgressBar() {
  progress_ = ProgressScale(package_ != nullptr ? package_->CountNodes() : 0);
  nodesDone_ = 0;
  progressBar_.SetRange(0, static_cast<SInt16>(progress_.Maximum()), true);
  progressBar_.SetValue(0, true);
  progressBar_.Show(true);
}

bool WizardWindow::CheckBeforeInstalling() {
  if (package_ == nullptr) return true;
  InstallCheck check;
  if (check.Run(package_->Items())) return true;
  bool couldNotAsk = false;
  const Elevation elevation = check.OnlyRightsMissing() ? GoOnAsAdministrator(check, &couldNotAsk)
                                                        : Elevation::kUnavailable;
  if (elevation == Elevation::kWentOn) {
    EndLoop();
    return false;
  }
  if (elevation == Elevation::kUnavailable) {
    std::u16string message;
    if (check.OnlyRightsMissing()) {
      // Where only rights are missing, the places and the command that has them say it
      // all (the causes' own lines would say it again, with a remedy of their own). The
      // terminal way asks for the password itself, through sudo.
      namespace sys = platform::system;
      const std::string places = RightsPlaces(check);
      const std::array<MessageArgument, 1> placeArgs{places.c_str()};
      const std::string args[] = {"--terminal"};
      std::u16string command;
      if (!platform::text::DecodeUtf8(sys::ElevatedCommand(sys::Elevator::kSudo, args), &command)) {
        command.clear();
      }
      message = FormatFlowText(flow_text::kOnlyAdministratorWrites, placeArgs) +
                (couldNotAsk ? u" " + LookupFlowText(flow_text::kPasswordNotAsked) : u"") +
                u"\n\n" + LookupFlowText(flow_text::kRunThisCommand) + u"\n" + command;
    } else {
      message = ProblemLines(check);
    }
    ShowAlertSheet(GetWindowRef(), kAlertFlagStop | kAlertFlagOkButton,
                   platform::text::MakeString(LookupFlowText(flow_text::kCannotInstallTitle)),
                   platform::text::MakeString(message));
  }
  if (flow_.Position() > 0) {
    flow_.Back();
    ShowPage(flow_.Current());
  } else {
    EndLoop();
  }
  return false;
}

WizardWindow::Elevation WizardWindow::GoOnAsAdministrator(const InstallCheck& check,
                                                          bool* couldNotAsk) {
  namespace sys = platform::system;
  if (rerunArgs.empty() || !sys::HasElevator(sys::Elevator::kPkexec)) {
    return Elevation::kUnavailable;
  }
  const std::string places = RightsPlaces(check);
  const std::array<MessageArgument, 1> args{places.c_str()};
  const CFStringRef title = platform::text::MakeString(LookupFlowText(flow_text::kRightsTitle));
  const CFStringRef message =
      platform::text::MakeString(FormatFlowText(flow_text::kGoOnAsAdministrator, args));
  if (AskWithDefaultButton(GetWindowRef(), kAlertFlagCaution | kAlertFlagTwoButtons, title, message,
                           flow_text::kContinueAsAdministrator.number) != kAlertAnswerOk) {
    return Elevation::kDeclined;
  }
  // The run with administrator rights opens a window of its own on the installation
  // page; this one waits out of sight, and comes back when that run never began.
  Show(false);
  gui::PumpOneEvent();
  std::string refusal;
  const int status = sys::RunElevated(sys::Elevator::kPkexec, rerunArgs, &refusal);
  if (!refusal.empty()) {
    *couldNotAsk = true;
    platform::term::WriteMessage(
        platform::term::Stream::kError,
        "Installer: the password could not be asked for in a window: " + refusal);
  }
  if (sys::ElevationRefused(sys::Elevator::kPkexec, status) ||
      status == kStatusNoWindowsWithRights) {
    Show(true);
    return Elevation::kUnavailable;
  }
  elevatedStatus = status;
  return Elevation::kWentOn;
}

void WizardWindow::RunInstallation() {
  installStarted_ = true;
  gui::PumpOneEvent();
  // What is installed of the package is said before anything is written; a newer
  // version is replaced by this one only when the user says so.
  const InstalledVersion installed = CompareWithInstalled();
  if (installed.kind != InstalledVersion::Kind::kNone) {
    const CFStringRef notice = platform::text::MakeString(VersionNotice(installed));
    if (installed.kind == InstalledVersion::Kind::kDowngrade) {
      const CFStringRef title =
          platform::text::MakeString(LookupFlowText(flow_text::kDowngradeTitle));
      if (AskWithDefaultButton(GetWindowRef(), kAlertFlagCaution | kAlertFlagTwoButtons, title,
                               notice, flow_text::kInstallOlder.number) != kAlertAnswerOk) {
        EndLoop();
        return;
      }
    }
    progressText_.SetTextWithCFString(notice, true);
    FitProgressText();
    gui::PumpOneEvent();
  }
  BeforeInstall();
  InstallContext context;
  context.SetProgress([this] { InstallProgress(); });
  installSucceeded = package_ != nullptr && package_->InstallAll(context);
  progressBar_.Complete();
  gui::PumpOneEvent();
  Next();
}

void WizardWindow::InstallProgress() {
  // The count of nodes is scaled into the bar's 16-bit range; below that limit this is
  // one step per node, and calls past the count leave the bar full.
  ++nodesDone_;
  progressBar_.SetValue(progress_.ValueAfter(nodesDone_), true);
  gui::PumpOneEvent();
}

void WizardWindow::PackageProgress(int /*code*/) {}

bool WizardWindow::CheckRequirements() { return true; }

void WizardWindow::BeforeInstall() {}

void WizardWindow::FinishShown() {}

void WizardWindow::Next() {
  switch (flow_.OnContinue()) {
    case WizardFlow::ContinueStep::kAskAgreement: {
      LicenseDialog dialog;
      licenseSheet_ = &dialog;
      const int answer = dialog.Run(GetWindowRef());
      licenseSheet_ = nullptr;
      if (answer != LicenseDialog::kAgree) return;
      break;
    }
    case WizardFlow::ContinueStep::kEnd:
      EndLoop();
      return;
    case WizardFlow::ContinueStep::kAdvance:
      break;
  }
  if (flow_.Advance()) {
    ShowPage(flow_.Current());
  } else {
    EndLoop();
  }
}

void WizardWindow::Back() {
  flow_.Back();
  if (flow_.Current() != 0) ShowPage(flow_.Current());
}

bool WizardWindow::Command(UInt32 code, EventRef& /*event*/) {
  switch (code) {
    case kContinueCode:
      Next();
      return true;
    case kBackCode:
      Back();
      return true;
    case kQuitCommand:
      switch (flow_.OnQuit()) {
        case WizardFlow::QuitStep::kRefused:
          return true;
        case WizardFlow::QuitStep::kAsk:
          if (!ConfirmQuit()) return true;
          EndLicenseSheet();
          break;
        case WizardFlow::QuitStep::kEndNow:
          break;
      }
      // Declined: the standard handling ends the application event loop.
      TakeFinishChoice();
      flow_.End();
      return false;
    case kStartInstallCommand:
      if (WizardFlow::Page(flow_.Current()).installs && !installStarted_) {
        Show(true);
        gui::WaitUntilWindowDrawn(GetWindowRef());
        RunInstallation();
      }
      return true;
    default:
      return false;
  }
}

bool WizardWindow::Close() {
  // As the quit command: the installation cannot be stopped halfway, so the close box
  // asks nothing and does nothing while it runs.
  switch (flow_.OnQuit()) {
    case WizardFlow::QuitStep::kRefused:
      break;
    case WizardFlow::QuitStep::kAsk:
      if (ConfirmQuit()) EndLoop();
      break;
    case WizardFlow::QuitStep::kEndNow:
      EndLoop();
      break;
  }
  // Always handled: the window stays until its owner destroys it.
  return true;
}

bool WizardWindow::ConfirmQuit() {
  // A request that comes while the question is open waits for its answer.
  if (asking_) return false;
  asking_ = true;
  const OSType answer = AskByNumber(GetWindowRef(), kQuitQuestionFlags,
                                    flow_text::kQuitTitle.number, flow_text::kQuitMessage.number);
  asking_ = false;
  return answer != kAlertAnswerNo;
}

void WizardWindow::EndLoop() {
  TakeFinishChoice();
  flow_.End();
  EndLicenseSheet();
  gui::QuitApplicationEventLoop();
}

void WizardWindow::EndLicenseSheet() {
  // The sheet's run ends without an answer, which keeps the license page; the loop's
  // end then takes effect.
  if (licenseSheet_ != nullptr) licenseSheet_->EndModal(LicenseDialog::kNoAnswer);
}
