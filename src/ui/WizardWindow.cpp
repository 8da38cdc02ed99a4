#include "ui/WizardWindow.h"

#include <cstdio>
#include <memory>

#include "files/PathString.h"
#include "install/InstallProgress.h"
#include "package/InstallerPackage.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/EventManager.h"
#include "platform/gui/WindowManager.h"
#include "strings/Localized.h"
#include "ui/Alerts.h"
#include "ui/LicenseDialog.h"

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
constexpr UInt32 kQuitCommand = FourCC("quit");
// The wizard's own command that starts an installation which is the first page, once the
// window is on the screen and its loop runs.
constexpr UInt32 kStartInstallCommand = FourCC("inst");

constexpr int kStringQuitTitle = 1004;
constexpr int kStringQuitMessage = 1005;
constexpr int kStringFirstHeading = 2001;  // 2001 to 2006: one per page code
constexpr int kStringContinue = 2007;
constexpr int kStringBack = 2008;
constexpr int kStringClose = 2009;
constexpr int kStringFinished = 2010;
constexpr UInt32 kQuitQuestionFlags = kAlertFlagNote | kAlertFlagTwoButtons;

// Which bit of steps selects each page, page codes 1 to 6 in order.
constexpr int kStepBits[] = {0x02, 0x04, 0x08, 0x10, 0x20, 0x40};

constexpr Rect Bounds(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  return Rect{top, left, bottom, right};
}

void UseBigSystemFont(AppControl& control) {
  ControlFontStyleRec style;
  style.flags = kControlUseFontMask;
  style.font = kControlFontBigSystemFont;
  gui::SetControlFontStyle(control.GetControlRef(), &style);
}

void OnInstallProgress(void* context) { static_cast<WizardWindow*>(context)->InstallProgress(); }

void OnPackageProgress(int code, void* context) {
  static_cast<WizardWindow*>(context)->PackageProgress(code);
}

// The whole file as a NUL-terminated text; empty when it cannot be found or read. A NUL
// byte inside the file ends the text there.
std::string ReadResourceText(const char* name) {
  HostPath path;
  if (!GetBundleResourcePath(path, name)) return std::string();
  FILE* file = OpenStdFile(path, "rb");
  if (file == nullptr) return std::string();
  std::string text;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long length = std::ftell(file);
    if (length > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
      std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length) + 1]);
      size_t got = std::fread(buffer.get(), 1, static_cast<size_t>(length), file);
      buffer[got] = '\0';
      text = buffer.get();
    }
  }
  std::fclose(file);
  return text;
}

}  // namespace

WizardWindow::WizardWindow(InstallerPackage* package) : package_(package) {}

WizardWindow::~WizardWindow() {
  // The registrations name this object; nothing may call it once it is gone.
  SetInstallProgressCallback(nullptr, nullptr);
  if (package_ != nullptr) package_->SetProgressCallback(nullptr, nullptr);
  Dispose();
}

bool WizardWindow::Open() {
  const Rect bounds = Bounds(0, 0, kWidth, kHeight);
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

  Rect r = Bounds(20, 20, 540, 36);
  heading_.Create(this, kHeadingCode, &r, "");
  r = Bounds(65, 132, 480, 148);
  progressText_.Create(this, kProgressTextCode, &r, "");
  r = Bounds(64, 155, 484, 174);
  progressBar_.Create(this, kProgressBarCode, &r, nullptr);
  progressBar_.Hide();
  r = Bounds(460, 304, 540, 324);
  continue_.CreateWithCFString(this, kContinueCode, &r,
                               CopyStringNumberText(kStringContinue, "Continue"));
  r = Bounds(368, 304, 448, 324);
  back_.CreateWithCFString(this, kBackCode, &r, CopyStringNumberText(kStringBack, "Go Back"));
  r = Bounds(20, 44, 540, 284);
  textView_.Create(this, kTextViewCode, &r, "");
  // Return presses Continue wherever the focus is.
  gui::SetWindowDefaultButton(GetWindowRef(), continue_.GetControlRef());

  SetInstallProgressCallback(OnInstallProgress, this);
  if (package_ != nullptr) package_->SetProgressCallback(OnPackageProgress, this);

  if (!CheckRequirements()) return false;

  pages_.clear();
  const int steps = package_ != nullptr ? package_->settings.steps : 0;
  for (int i = 0; i < 6; ++i) {
    if (steps & kStepBits[i]) pages_.push_back(i + 1);
  }

  UseBigSystemFont(heading_);
  UseBigSystemFont(continue_);
  UseBigSystemFont(back_);
  UseBigSystemFont(progressText_);

  if (package_ != nullptr && package_->settings.silent != 0) return false;

  position_ = 0;
  if (pages_.empty()) pages_.push_back(kPageFinish);
  ShowPage(pages_.front());
  return true;
}

bool WizardWindow::ShowPage(int code) {
  switch (code) {
    case kPageReadMe:
    case kPageLicense:
      textView_.Show(true);
      progressText_.Hide();
      progressBar_.Hide();
      heading_.SetTextFromStringNumber(kStringFirstHeading + code - 1, true);
      ShowTextFile(code == kPageReadMe ? "ReadMe.txt" : "License.txt");
      break;
    case kPageMessage1:
    case kPageMessage2:
      textView_.Hide();
      progressText_.Hide();
      progressBar_.Hide();
      heading_.SetTextFromStringNumber(kStringFirstHeading + code - 1, true);
      break;
    case kPageInstall:
      heading_.SetTextFromStringNumber(kStringFirstHeading + code - 1, true);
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
      break;
    case kPageFinish:
      heading_.SetTextFromStringNumber(kStringFirstHeading + code - 1, true);
      progressText_.Show(true);
      back_.Deactivate();
      continue_.SetTitleFromStringNumber(kStringClose, true);
      progressText_.SetTextFromStringNumber(kStringFinished, true);
      FinishShown();
      break;
    default:
      break;
  }
  // Go Back is never offered on the first page or on the last two.
  const int n = static_cast<int>(pages_.size());
  back_.Activate(position_ > 0 && position_ < n - 2);
  continue_.Activate(position_ < n && CurrentPage() != kPageInstall);
  // Each page starts with the keyboard on Continue, also after a button that had the
  // focus went inactive.
  if (gui::IsControlActive(continue_.GetControlRef())) {
    gui::SetKeyboardFocus(GetWindowRef(), continue_.GetControlRef());
  }
  return true;
}

void WizardWindow::ShowTextFile(const char* name) {
  const std::string text = ReadResourceText(name);
  textView_.SetText(text.c_str(), true);
}

void WizardWindow::ShowProgressBar() {
  progress_ = ProgressScale(package_ != nullptr ? package_->CountNodes() : 0);
  nodesDone_ = 0;
  progressBar_.SetRange(0, static_cast<SInt16>(progress_.Maximum()), true);
  progressBar_.SetValue(0, true);
  progressBar_.Show(true);
}

void WizardWindow::RunInstallation() {
  installStarted_ = true;
  gui::PumpOneEvent();
  BeforeInstall();
  installSucceeded = package_ != nullptr && package_->InstallAll();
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
  const int code = CurrentPage();
  if (code == kPageLicense) {
    LicenseDialog dialog;
    licenseSheet_ = &dialog;
    const int answer = dialog.Run(GetWindowRef());
    licenseSheet_ = nullptr;
    if (answer != LicenseDialog::kAgree) return;
  } else if (code == kPageFinish) {
    EndLoop();
    return;
  }
  ++position_;
  if (position_ < static_cast<int>(pages_.size())) {
    ShowPage(pages_[position_]);
  } else {
    EndLoop();
  }
}

void WizardWindow::Back() {
  if (position_ > 0) --position_;
  if (position_ < static_cast<int>(pages_.size())) ShowPage(pages_[position_]);
}

bool WizardWindow::Command(UInt32 code, EventRef& /*event*/) {
  switch (code) {
    case kContinueCode:
      Next();
      return true;
    case kBackCode:
      Back();
      return true;
    case kQuitCommand: {
      const int page = CurrentPage();
      // The installation cannot be stopped halfway.
      if (page == kPageInstall) return true;
      // Declined: the standard handling ends the application event loop.
      if (page == kPageFinish || finished_) {
        finished_ = true;
        return false;
      }
      if (!ConfirmQuit()) return true;
      finished_ = true;
      EndLicenseSheet();
      return false;
    }
    case kStartInstallCommand:
      if (CurrentPage() == kPageInstall && !installStarted_) {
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
  if (CurrentPage() == kPageInstall) return true;
  if (CurrentPage() == kPageFinish || finished_ || ConfirmQuit()) EndLoop();
  // Always handled: the window stays until its owner destroys it.
  return true;
}

int WizardWindow::CurrentPage() const {
  if (position_ < 0 || position_ >= static_cast<int>(pages_.size())) return 0;
  return pages_[position_];
}

bool WizardWindow::ConfirmQuit() {
  // A request that comes while the question is open waits for its answer.
  if (asking_) return false;
  asking_ = true;
  const OSType answer =
      AskByNumber(GetWindowRef(), kQuitQuestionFlags, kStringQuitTitle, kStringQuitMessage);
  asking_ = false;
  return answer != kAlertAnswerNo;
}

void WizardWindow::EndLoop() {
  finished_ = true;
  EndLicenseSheet();
  gui::QuitApplicationEventLoop();
}

void WizardWindow::EndLicenseSheet() {
  // The sheet's run ends without an answer, which keeps the license page; the loop's
  // end then takes effect.
  if (licenseSheet_ != nullptr) licenseSheet_->EndModal(LicenseDialog::kNoAnswer);
}
