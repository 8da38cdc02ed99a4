// The first window of an interactive run: the bundle's splash picture above two
// buttons, Quit and Continue. It is run modally and answers with the code of the button
// that ended it; it has no close box, so the buttons are the only way out. Continue is
// the default button, so Return presses it, and has the keyboard focus at first; Quit is
// the cancel button (Escape). The quit command (the Quit shortcut, the desktop's quit
// request) is the Quit button: nothing has been installed yet, so nothing needs asking.
#pragma once

#include "framework/AppWindow.h"
#include "framework/PushButton.h"
#include "media/ImageWell.h"
#include "media/OffscreenBuffer.h"
#include "package/BundleLayout.h"

class SplashWindow : public AppWindow {
 public:
  // Modal results.
  static constexpr SInt32 kContinue = static_cast<SInt32>(FourCC("ok  "));
  static constexpr SInt32 kQuit = static_cast<SInt32>(FourCC("not!"));
  // Control codes.
  static constexpr UInt32 kPictureWell = FourCC("pBgp");
  // Content size and the picture's area inside it.
  static constexpr short kWidth = 340;
  static constexpr short kHeight = 332;
  static constexpr int kPictureWidth = kSplashWidth;
  static constexpr int kPictureHeight = kSplashHeight;

  SplashWindow() = default;
  // Disposes the offscreen buffer, then the window.
  ~SplashWindow() override;

  // Creates the window at the top-left of the screen, installs the handler and builds
  // the contents (centred, still hidden). False when the window or the handler cannot
  // be had.
  bool Open();
  // Open, then the modal run: kContinue, kQuit, or -1 when the run ended without an
  // answer. The window is gone when this returns.
  SInt32 Run();

  bool Build() override;
  bool Command(UInt32 command, EventRef& event) override;

  ImageWell& PictureWell() { return picture_; }
  PushButton& ContinueButton() { return continue_; }
  PushButton& QuitButton() { return quit_; }
  // The buffer the picture was copied from; null before Build and after destruction.
  GWorldPtr Offscreen() const { return offscreen_; }

 private:
  ImageWell picture_;
  PushButton continue_;
  PushButton quit_;
  GWorldPtr offscreen_ = nullptr;
};
