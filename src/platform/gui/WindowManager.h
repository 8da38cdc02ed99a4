// The window services: creating, showing, placing and disposing system windows, and
// attaching sheets to them. Free of Qt; the windows themselves are Qt widgets.
//
// The window system (a QApplication) is started by the first CreateNewWindow, never
// before: a run that creates no window never needs a display. Every operation other
// than CreateNewWindow does nothing on a handle that is null, disposed or was never a
// window, and answers errInvalidWindowRef (or false / 0) for it.
//
// What a window of each class is on this platform:
// - kDocumentWindowClass: an ordinary top-level window; the close box and collapse box
//   attributes give it the window manager's close and minimise buttons.
// - kMovableModalWindowClass: a dialog window with a title bar, meant to be run modally.
// - kSheetWindowClass: a dialog without a title bar, window-modal on the parent given to
//   ShowSheetWindow, hanging from the top of that parent's content.
// - kUtilityWindowClass: a tool window.
// - kFloatingWindowClass: a tool window that stays above the others.
// Without kWindowResizableAttribute the window keeps the size it is given. A window
// without a close box refuses the window manager's close request.
#pragma once

#include <vector>

#include "platform/gui/GuiTypes.h"
#include "platform/gui/Offscreen.h"
#include "platform/text/SystemString.h"

namespace platform::gui {

// Makes a new, invisible window whose content has the given bounds in global
// coordinates. noErr and *outWindow set on success; errWindowSystemUnavailable when
// the window system cannot be started (no display); paramErr for an unknown class,
// an empty rectangle or a null outWindow.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes,
                         const Rect* contentBounds, WindowRef* outWindow);

// Disposes the window with every control in it and every event handler installed on
// it; a modal loop running for it ends. The handle is dead afterwards. Safe inside an
// event handler of the window itself: the underlying widgets go away once the event
// has been handled.
OSStatus DisposeWindow(WindowRef window);

WindowClass GetWindowClass(WindowRef window);  // 0 for an invalid window
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);

// Show, hide and raise. A sheet is shown with ShowSheetWindow, not ShowWindow. A window
// (or sheet) that is shown has the keyboard focus on its default button when that
// button is visible and active, and shows where the focus is from the start.
OSStatus ShowWindow(WindowRef window);
OSStatus HideWindow(WindowRef window);
bool IsWindowVisible(WindowRef window);
OSStatus BringToFront(WindowRef window);

// Attaches the sheet to its parent, window-modal on it, and shows it: the top edge of the
// sheet at the top of the parent's content, centred across it, wherever the sheet was
// created; it moves along with the parent while it is shown. errInvalidWindowRef when
// either window is invalid, paramErr when sheet is not of kSheetWindowClass.
OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent);
OSStatus HideSheetWindow(WindowRef sheet);

OSStatus SizeWindow(WindowRef window, SInt16 width, SInt16 height);

// The title the desktop shows for the window (in its title bar, task switcher and to
// screen readers, which name the window by it).
OSStatus SetWindowTitleWithCFString(WindowRef window, const text::StringRef& title);

// Null for an invalid window; the empty string when no title was set.
text::StringRef CopyWindowTitleAsCFString(WindowRef window);
// The icon of every window, sheet and alert from now on (the desktop shows it in title
// bars and task switchers): one image per size, alpha kept, of which the window system
// draws the size it needs. Without an image the windows go back to the desktop's default
// icon, and the answer is false; false too, with nothing changed, before the window
// system has started.
bool SetApplicationIcon(const std::vector<const Offscreen*>& images);

// The sizes in pixels (widths) of the icon the window shows, smallest first; empty for an
// invalid window or one without an icon.
std::vector<int> GetWindowIconSizes(WindowRef window);

// kWindowCenterOnMainScreen: centres the window on the primary screen (parent unused).
OSStatus RepositionWindow(WindowRef window, WindowRef parent, WindowPositionMethod method);

// The theme background the content is painted with: the brushes of GuiTypes.h.
// paramErr for another brush. The redraw flag repaints the window at once.
OSStatus SetThemeWindowBackground(WindowRef window, ThemeBrush brush, bool redraw);

// The push button that the Return and Enter keys press; null removes it. The button
// is drawn as the default button. errInvalidControlRef when button is not a push
// button of this window.
OSStatus SetWindowDefaultButton(WindowRef window, ControlRef button);
// The push button that the Escape key presses; null removes it. Without one, Escape does
// nothing (a sheet is never dismissed by it). errInvalidControlRef as above.
OSStatus SetWindowCancelButton(WindowRef window, ControlRef button);

// The control of the window that takes the keys: Space presses a focused push button, Tab
// and Shift+Tab move on through the visible, active controls that take the focus. Null
// takes the focus from every control. errInvalidControlRef when control is not of this
// window, or is hidden or inactive and so cannot take the focus.
OSStatus SetKeyboardFocus(WindowRef window, ControlRef control);

// The window that has the keyboard focus, else the front-most visible window; null
// when no window is visible.
WindowRef GetUserFocusWindow();

}  // namespace platform::gui
