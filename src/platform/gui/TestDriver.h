// Driving windows as a user would, for tests: clicks, keys, the close box and the
// desktop's quit request go in as window-system events through the same paths as real
// input, so handlers, the standard handling and the controls all take part. Also:
// actions queued to run inside a loop that is about to start, and pictures of windows.
// Free of Qt. With QT_QPA_PLATFORM=offscreen none of this needs a display.
//
// Every function returns after the input has been handled; anything it leads to that
// waits in a loop (a modal run started by a click) runs inside the call.
#pragma once

#include <functional>
#include <string>

#include "platform/gui/Alert.h"
#include "platform/gui/GuiTypes.h"
#include "platform/text/SystemString.h"

namespace platform::gui {

// Presses and releases the primary mouse button at the middle of the control, as the
// window system delivers a click. False, and nothing sent, when the control or its
// window is not visible, the control is inactive, or a modal window keeps input from
// the window. For a push button, also false when the click did not press it (a handler
// took the mouse, or another control lies on top).
bool ClickControl(ControlRef control);

// A mouse event at a point in the window's content coordinates: kind is
// kEventMouseDown, kEventMouseUp or kEventMouseMoved; button 1 primary, 2 secondary,
// 3 tertiary; modifiers are the bits of GuiTypes.h. False for an invalid window, a
// window that is not visible or is kept from input by a modal window, or another kind.
bool SendMouseEvent(WindowRef window, UInt32 kind, Point where, EventMouseButton button,
                    UInt32 modifiers);

// Presses and releases a key in the window: keyCode is a kVirtualKey... code, or
// kVirtualKeyOther with the character in character (such as 'q'); modifiers as above.
// PressQuitShortcut presses this platform's standard Quit shortcut.
bool PressKey(WindowRef window, UInt32 keyCode, char32_t character, UInt32 modifiers);
bool PressQuitShortcut(WindowRef window);

// The window manager's close request, which is what the close box sends.
bool SendCloseRequest(WindowRef window);

// The desktop's request that the application quit.
void SendQuitRequest();

// Runs task once, the next time any event loop (application, modal, or PumpOneEvent)
// handles events. Starts the window system when needed.
void PostTask(std::function<void()> task);

// Handles every pending event and queued task; used by tests between steps.
void ProcessPendingEvents();

// Renders the window's content as it would appear on screen into a PNG file (the folder
// must exist). False for an invalid window or a file that cannot be written.
bool RenderWindowToPng(WindowRef window, const std::string& path);

// What only tests ask of windows, controls, loops and alerts: queries and settings that
// no window of the program needs.

// True while the window exists (created and not yet disposed).
bool IsValidWindowRef(WindowRef window);

WindowAttributes GetWindowAttributes(WindowRef window);  // 0 for an invalid window

OSStatus SelectWindow(WindowRef window);

// The parent the sheet was last shown on; null when none.
WindowRef GetSheetWindowParent(WindowRef sheet);

// Content bounds in global coordinates.
OSStatus GetWindowBounds(WindowRef window, Rect* outBounds);

// Moves and resizes the content. The window's handlers receive the bounds-changing and
// bounds-changed events at once, as for a change made by the user.
OSStatus SetWindowBounds(WindowRef window, const Rect* bounds);

OSStatus MoveWindow(WindowRef window, SInt16 left, SInt16 top);

// The part of the primary screen windows may cover, in global coordinates. paramErr for
// a null outBounds; errWindowSystemUnavailable before the window system has started or
// without a screen.
OSStatus GetAvailableWindowPositioningBounds(Rect* outBounds);

// The brush last set; 0 when none was set or the window is invalid.
ThemeBrush GetThemeWindowBackground(WindowRef window);

ControlRef GetWindowDefaultButton(WindowRef window);

ControlRef GetWindowCancelButton(WindowRef window);

// The control that has the focus in the window; null when none has (or the focus is in
// something of the window that is not a control, such as a text frame).
ControlRef GetKeyboardFocus(WindowRef window);

OSType GetControlKind(ControlRef control);  // kControlKind...; 0 for an invalid control

OSStatus GetControlCommandID(ControlRef control, UInt32* outCommandID);

OSStatus GetControlFontStyle(ControlRef control, ControlFontStyleRec* outStyle);

// The point size the control's text is drawn in; 0 for an invalid control.
double GetControlFontPointSize(ControlRef control);

// The pixel size of that font as the window system resolves it on the screen; 0 for an
// invalid control.
int GetControlFontPixelSize(ControlRef control);

// Null for a control without a title or text.
text::StringRef CopyControlTitleAsCFString(ControlRef control);

OSStatus SetControl32BitMinimum(ControlRef control, SInt32 minimum);

OSStatus SetControl32BitMaximum(ControlRef control, SInt32 maximum);

// The features a user pane was created with; 0 for other kinds.
UInt32 GetUserPaneFeatures(ControlRef control);

// Delivers event to the window's handlers and then to the standard handling, exactly
// as an event from the window system. noErr when a handler or the standard handling
// handled it, eventNotHandledErr otherwise; errInvalidWindowRef for an invalid window.
OSStatus SendEventToWindow(WindowRef window, platform::gui::Event* event);

bool IsApplicationEventLoopRunning();

bool IsWindowInModalLoop(WindowRef window);

// Presses a button of the topmost open alert, as a click would. False when no alert is
// open or it has no such button.
bool PressOpenAlertButton(AlertButton button);

// Renders the topmost open alert as it appears into a PNG file; false when no alert is
// open or the file cannot be written.
bool RenderOpenAlertToPng(const std::string& path);

}  // namespace platform::gui
