// Event handlers on windows, the application event loop and app-modal loops. Free of
// Qt; the loops are Qt event loops.
//
// What reaches a window's handlers, turned from the window system's events:
// - 'cntl' kEventControlHit when a push button is clicked (by the mouse, the Space key
//   on a focused button, or Return/Enter pressing the default button); the direct
//   object is the control.
// - 'cmds' kEventCommandProcess with the command 'quit' when the standard Quit shortcut
//   is pressed in the window (Ctrl+Q; Cmd+Q on macOS), and for the desktop's quit
//   request, which goes to GetUserFocusWindow(). While a standard alert (Alert.h) is
//   open, both are dropped: the alert is answered first.
// - 'keyb' down (repeat when held), up; 'mous' down, up, moved, with location, button,
//   click count and modifiers; anywhere in the window, before its controls see them.
// - 'wind' draw content (each paint of the window), activated, bounds changing and
//   changed (moves and resizes, by the user or SetWindowBounds), close (the close box).
// Handlers run most recently installed first; an event goes on to the next handler
// while handlers decline, and what all decline gets the standard handling:
// - close: the window is hidden and disposed;
// - 'quit' command: a sheet hands it to the window it comes out of (that window's
//   handlers, then its standard handling); any other window ends the application event
//   loop;
// - keys and mouse: the window's controls receive them as usual (Return and Enter
//   press the default button, Escape the cancel button, Space the focused button, Tab
//   moves the focus);
// - anything else: nothing.
// A window without kWindowStandardHandlerAttribute gets no standard close handling.
#pragma once

#include "platform/gui/GuiTypes.h"

namespace platform::gui {

// Installs handler on the window for the listed event types, with userData given back
// on every call. noErr and *outRef (which may be null) on success; errInvalidWindowRef
// for an invalid window; paramErr for a null handler or a list of 0 types.
OSStatus InstallWindowEventHandler(WindowRef window, EventHandlerUPP handler, UInt32 numTypes,
                                   const EventTypeSpec* list, void* userData,
                                   EventHandlerRef* outRef);
// errInvalidEventHandlerRef when the handler was removed already (also by the disposal
// of its window).
OSStatus RemoveEventHandler(EventHandlerRef handler);

// Runs the application event loop until QuitApplicationEventLoop. A loop already
// running, or no window system started, returns at once.
void RunApplicationEventLoop();
// Ends the application event loop; the end takes effect when control returns to that
// loop, so modal loops running inside it go on until they end themselves. Does
// nothing when the loop is not running.
void QuitApplicationEventLoop();

// Runs a modal loop for the window, which is made application-modal for the time of
// the loop (a sheet stays window-modal on its parent), until QuitAppModalLoopForWindow
// or the window's disposal. errInvalidWindowRef for an invalid window, paramErr when a
// loop is already running for it.
OSStatus RunAppModalLoopForWindow(WindowRef window);
// errWindowNotInModalLoop when no loop is running for the window.
OSStatus QuitAppModalLoopForWindow(WindowRef window);

// Handles the events that are pending now, without waiting for more: what a long
// operation on the main thread calls so that its windows stay drawn and answer.
// Does nothing before the window system has started.
void PumpOneEvent();

// Queues the command for the window: a 'cmds' kEventCommandProcess event with the
// command ID, delivered like any other the next time a loop handles events (after what
// is already waiting), and dropped when the window is gone by then. For work that must
// wait until the window is on the screen and its loop runs. errInvalidWindowRef for an
// invalid window.
OSStatus PostCommandToWindow(WindowRef window, UInt32 commandID);

// Handles events until the visible window is on the screen and has been drawn since it
// was last shown, waiting for the window system as long as that takes, but never more
// than two seconds. True when it was drawn; false for an invalid or hidden window or
// when the time ran out.
bool WaitUntilWindowDrawn(WindowRef window);

}  // namespace platform::gui
