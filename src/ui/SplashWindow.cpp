/*
 * Builds the splash window and runs it as a modal dialog. Run calls Open, which creates the
 * window, installs the handler and has Build fill in the controls; the buttons' commands then
 * arrive in Command, which ends the modal run. The picture goes through an offscreen buffer that
 * the object keeps until its destructor.
 */
#include "ui/SplashWindow.h"

#include "files/BundleResources.h"
#include "files/PathString.h"
#include "media/PngImage.h"
#include "platform/gui/Accessibility.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/Picture.h"
#include "platform/gui/WindowManager.h"
#include "strings/Localized.h"
#include "ui/FittingLayout.h"
#include "ui/WindowNames.h"

namespace gui = platform::gui;

namespace {

constexpr int kQuitTitle = 2015;
constexpr int kContinueTitle = 2007;

void CreateButton(PushButton& button, AppWindow* window, UInt32 command, const Rect& bounds,
                  int titleNumber, const char* fallback) {
  button.CreateWithCFString(window, command, &bounds, CopyStringNumberText(titleNumber, fallback));
}

}  // namespace

SplashWindow::~SplashWindow() { DisposeOffscreen(&offscreen_); }

bool SplashWindow::Open() {
  Rect bounds = MakeRect(0, 0, kWidth, kHeight);
  WindowRef window = nullptr;
  if (gui::CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds,
                           &window) != noErr) {
    return false;
  }
  // Stored before Build is called, which reads the window back through GetWindowRef.
  SetWindowRef(window);
  if (!InstallHandler()) return false;
  Build();
  return true;
}

SInt32 SplashWindow::Run() {
  Open();
  return RunModal();
}

bool SplashWindow::Build() {
  WindowRef window = GetWindowRef();
  gui::SetThemeWindowBackground(window, kThemeBrushModelessDialogBackgroundActive, true);
  gui::SetWindowTitleWithCFString(window, WindowTitle(u""));

  Rect wellBounds = MakeRect(20, 20, 20 + kPictureWidth, 20 + kPictureHeight);
  picture_.Create(this, kPictureWell, &wellBounds, nullptr);
  gui::SetControlAccessibleName(picture_.GetControlRef(), WindowTitle(u""));
  // Releases the buffer of an earlier Build, so that building again does not leak it.
  DisposeOffscreen(&offscreen_);

  Rect quitBounds = MakeRect(77, 292, 165, 312);
  CreateButton(quit_, this, static_cast<UInt32>(kQuit), quitBounds, kQuitTitle, "Quit");
  // As wide as Quit, after a gap of 10: 175 to 263, which leaves 77 on either side of the 340-wide
  // window.
  Rect continueBounds =
      MakeRect(quitBounds.right + 10, quitBounds.top, quitBounds.right + 98, quitBounds.bottom);
  CreateButton(continue_, this, static_cast<UInt32>(kContinue), continueBounds, kContinueTitle,
               "Continue");

  // The picture whole, fitted into the well; on a screen scaled to 200 % or more, the
  // one drawn at twice the size when the bundle has it.
  HostPath path;
  PngImage image;
  // The plain file is also the fallback when the double-size one is not found or does not load.
  const bool loaded = (gui::Picture::ScreenPixelRatio() >= 2 &&
                       GetBundleResourcePath(path, kSplashFile2x) && image.Load(path)) ||
                      (GetBundleResourcePath(path, kSplashFile) && image.Load(path));
  // Without a loaded picture or a buffer the well stays without its picture, and the rest of the
  // window is still built.
  if (loaded && NewOffscreen(&offscreen_, static_cast<int>(image.Width()),
                             static_cast<int>(image.Height()), 32)) {
    image.CopyToOffscreen(offscreen_, 0, 0);
    picture_.SetPictureFitted(offscreen_);
  }

  continue_.UseBigSystemFont();
  quit_.UseBigSystemFont();
  FitButtonsCentred({{&quit_, quitBounds}, {&continue_, continueBounds}});
  gui::SetWindowDefaultButton(window, continue_.GetControlRef());
  gui::SetWindowCancelButton(window, quit_.GetControlRef());
  picture_.Show(true);
  continue_.Show(true);
  quit_.Show(true);
  Center(nullptr);
  return true;
}

bool SplashWindow::Command(UInt32 command, EventRef&) {
  if (command == static_cast<UInt32>(kQuit) || command == static_cast<UInt32>(kContinue)) {
    // The command code doubles as the modal result, which is why the buttons are created with
    // kQuit and kContinue.
    EndModal(static_cast<SInt32>(command));
    return true;
  }
  // Declined, the quit command would end only an application loop that is not running
  // yet, and the splash would stay as if nothing had been asked.
  if (command == kHICommandQuit) {
    EndModal(kQuit);
    return true;
  }
  return false;
}
