// Standard alerts: a message box with a title, a message, the icon of its kind and one
// or two buttons (titles without icons), shown and answered within one call. The
// keyboard focus starts on the default button and is shown; Return presses the default
// button, Space the focused one, Escape the cancel one (or the only one). An alert
// without a parent stands in the middle of the primary screen. The title is the alert's bold
// first line, the message the text under it. Without a parent window the alert is
// application-modal; on a parent it is window-modal, the sheet form, hanging from the
// top of the parent's content, centred across it. The call waits (dispatching every
// other event meanwhile) until a button is pressed.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/GuiTypes.h"
#include "platform/text/SystemString.h"

namespace platform::gui {

// Kinds of alert, with the system's values; each but the plain one shows its own icon,
// from the desktop's icon theme, or drawn, at the screen's scale either way.
enum class AlertKind { kStop = 0, kNote = 1, kCaution = 2, kPlain = 3 };

// Which button ended an alert.
enum class AlertButton { kNone = 0, kDefault = 1, kCancel = 2 };

struct AlertContent {
  AlertKind kind = AlertKind::kPlain;
  platform::text::StringRef title;
  platform::text::StringRef message;
  // With a cancel button the alert has two buttons, else only the default one.
  bool hasCancelButton = false;
  // Button titles; a null or empty title gets the platform's own OK (default) or Cancel
  // title, so that every button can be read and pressed.
  platform::text::StringRef defaultTitle;
  platform::text::StringRef cancelTitle;
};

// Runs an application-modal alert and stores the button that ended it in *button
// (kNone when it was dismissed without one). False, with nothing shown, when the
// window system is not available.
bool RunAlert(const AlertContent& content, AlertButton* button);

// Runs the alert window-modal on parent (the active window when parent is null) and
// stores the button in *button. When parent shows a sheet, the alert comes out of that
// sheet (the topmost one), so that both stay covered until it is answered. False, with nothing
// shown, when there is no live parent window to attach it to or no window system; the caller may
// fall back to RunAlert.
bool RunSheetAlert(WindowRef parent, const AlertContent& content, AlertButton* button);

// What the topmost open alert shows, for tests and for driving the program from outside.
struct OpenAlertInfo {
  AlertKind kind = AlertKind::kPlain;
  std::string title;                 // UTF-8
  std::string message;               // UTF-8
  std::string shownText;             // UTF-8: what the alert reads, line by line
  std::vector<std::string> buttons;  // UTF-8, the default button first
  bool buttonsHaveIcons = false;
  // The icon of the alert's kind: its side on the screen, and in device pixels (twice
  // that on a screen scaled to 200 %); 0 for a plain alert.
  int iconSide = 0;
  int iconDevicePixels = 0;
  std::vector<int> windowIconSizes;  // the window's own icon (SetApplicationIcon)
  std::string focusedButton;         // UTF-8 title of the button with the keyboard focus
  bool focusShown = false;           // the focus is drawn before any Tab
  bool windowModal = false;
  WindowRef parent = nullptr;  // the window (or sheet) a sheet alert is attached to
  Rect bounds{};               // the alert's frame on the screen
};

// False when no alert is open.
bool GetOpenAlert(OpenAlertInfo* info);

}  // namespace platform::gui
