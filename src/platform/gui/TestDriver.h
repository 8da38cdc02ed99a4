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

#include "platform/gui/GuiTypes.h"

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

}  // namespace platform::gui
