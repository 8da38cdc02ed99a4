/*
 * Creates a system window, routes its events to virtual hooks and takes it down again. Create
 * makes the window, installs the handler and then calls Build; events enter at HandleEvent, which
 * recovers the object from the user data, and Dispatch sorts them by class. A modal run blocks in
 * RunModal until EndModal or Close quits the loop from inside an event. Several paths can end in
 * Dispose, so window_ becoming null marks the window as gone and makes a repeated Dispose
 * harmless.
 */
#include "framework/AppWindow.h"

#include <algorithm>

#include "framework/AppControl.h"
#include "framework/SystemQueries.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/EventManager.h"
#include "platform/gui/WindowManager.h"

namespace gui = platform::gui;

namespace {

// Width and height of a bounds rectangle.
int WidthOf(const Rect& r) { return r.right - r.left; }
int HeightOf(const Rect& r) { return r.bottom - r.top; }

}  // namespace

// Controls that are members of a derived window are destroyed before this runs, so their objects
// have already disposed the controls they own.
AppWindow::~AppWindow() { Dispose(); }

bool AppWindow::PreHandleEvent(EventRef& /*event*/) { return false; }
bool AppWindow::Build() { return false; }

bool AppWindow::Close() {
  gui::HideWindow(window_);
  // RunModal is still waiting further up the stack; without this its loop would go on for a window
  // about to disappear. The stored result is not touched, so closing without EndModal leaves it at
  // -1.
  if (inModalLoop_) gui::QuitAppModalLoopForWindow(window_);
  Dispose();
  return true;
}

bool AppWindow::Draw() { return false; }
bool AppWindow::Command(UInt32 /*command*/, EventRef& /*event*/) { return false; }
bool AppWindow::Resized(int /*width*/, int /*height*/) { return false; }
bool AppWindow::BoundsChanging(Rect* /*currentBounds*/, int /*unused*/) { return false; }
bool AppWindow::Moved(int /*left*/, int /*top*/) { return false; }
bool AppWindow::LeftMouseDown(int /*x*/, int /*y*/, UInt32 /*modifiers*/) { return false; }
bool AppWindow::LeftMouseUp(int /*x*/, int /*y*/, UInt32 /*modifiers*/) { return false; }
bool AppWindow::RightMouseDown(int /*x*/, int /*y*/, UInt32 /*modifiers*/) { return false; }
bool AppWindow::RightMouseUp(int /*x*/, int /*y*/, UInt32 /*modifiers*/) { return false; }
bool AppWindow::MouseMoved(int /*x*/, int /*y*/, UInt32 /*modifiers*/) { return false; }
bool AppWindow::KeyDown(EventRef& /*event*/) { return false; }
bool AppWindow::KeyUp(EventRef& /*event*/) { return false; }
bool AppWindow::OtherEvent(UInt32 /*eventClass*/, UInt32 /*eventKind*/, EventRef& /*event*/) {
  return false;
}
bool AppWindow::ControlFocusChanged(ControlRef /*hitNow*/, ControlRef /*hitBefore*/) {
  return false;
}

int AppWindow::GetEventTypes(EventTypeSpec* list) {
  // With this list a sheet's key, mouse and window hooks are not called; a sheet that needs them
  // must override GetEventTypes.
  if (gui::GetWindowClass(window_) == kSheetWindowClass) {
    // A sheet leaves everything but its buttons to the standard handling.
    list[0] = {kEventClassControl, kEventControlHit};
    return 1;
  }
  static constexpr EventTypeSpec kTypes[] = {
      {kEventClassControl, kEventControlHit},
      {kEventClassCommand, kEventCommandProcess},
      {kEventClassTextInput, kEventTextInputUpdateActiveInputArea},
      {kEventClassWindow, kEventWindowInit},
      {kEventClassWindow, kEventWindowClose},
      {kEventClassWindow, kEventWindowDrawContent},
      {kEventClassWindow, kEventWindowBoundsChanged},
      {kEventClassWindow, kEventWindowBoundsChanging},
      {kEventClassWindow, kEventWindowActivated},
      {kEventClassKeyboard, kEventRawKeyUp},
      {kEventClassKeyboard, kEventRawKeyDown},
      {kEventClassMouse, kEventMouseDown},
      {kEventClassMouse, kEventMouseUp},
      {kEventClassMouse, kEventMouseMoved},
      {kEventClassFont, kEventFontPanelClosed},
      {kEventClassFont, kEventFontSelection},
  };
  // An override must likewise write no more than kAppWindowMaxEventTypes entries, since the
  // caller's array has just that room.
  std::copy(std::begin(kTypes), std::end(kTypes), list);
  return static_cast<int>(std::size(kTypes));
}

bool AppWindow::Create(short left, short top, short width, short height, UInt32 flags,
                       WindowRef parent) {
  // A second system window would be lost to the object; dispose the first one first.
  if (window_ != nullptr) return false;
  windowFlags_ = flags;
  parent_ = parent;
  WindowClass windowClass = kDocumentWindowClass;
  // The first matching flag decides the class, so the order matters: 0x200001 asks for both
  // movable modal and sheet and gives a movable modal window. With none of the four flags it is a
  // document window; 0x14 gives one with a close box that can be resized.
  if (flags & kAppWindowMovableModal) {
    windowClass = kMovableModalWindowClass;
  } else if (flags & kAppWindowSheet) {
    windowClass = kSheetWindowClass;
  } else if (flags & kAppWindowFloating) {
    windowClass = kFloatingWindowClass;
  } else if (flags & kAppWindowUtility) {
    windowClass = kUtilityWindowClass;
  }
  WindowAttributes attributes = kWindowStandardHandlerAttribute;
  if (flags & kAppWindowCloseBox) attributes |= kWindowCloseBoxAttribute;
  if (flags & kAppWindowResizable) attributes |= kWindowResizableAttribute;
  // The order is top, left, bottom, right: left 100, top 50, width 300 and height 200 give {50,
  // 100, 250, 400}.
  Rect bounds{top, left, static_cast<SInt16>(top + height), static_cast<SInt16>(left + width)};
  WindowRef window = nullptr;
  if (gui::CreateNewWindow(windowClass, attributes, &bounds, &window) != noErr) return false;
  // Stored before the next steps because InstallHandler, GetEventTypes and Build work on window_.
  window_ = window;
  if (windowClass == kSheetWindowClass) {
    gui::SetThemeWindowBackground(window_, kThemeBrushSheetBackgroundOpaque, false);
  }
  if (!InstallHandler()) return false;
  // Runs with the handler in place and the window not yet shown by Create, so the contents exist
  // before the first showing.
  Build();
  if (flags & kAppWindowShowOnCreate) Show(true);
  return true;
}

bool AppWindow::InstallHandler() {
  if (window_ == nullptr) return false;
  // The old handler goes first, so that calling this again does not deliver each event twice. If
  // the new installation then fails, the window is left with no handler.
  if (eventHandler_ != nullptr) {
    gui::RemoveEventHandler(eventHandler_);
    eventHandler_ = nullptr;
  }
  handlerProc_ = &AppWindow::HandleEvent;
  EventTypeSpec types[kAppWindowMaxEventTypes];
  // The clamp limits the count handed to the window system, whatever an override returns; it
  // cannot undo writes past the end of the array.
  int count = std::clamp(GetEventTypes(types), 0, kAppWindowMaxEventTypes);
  if (gui::InstallWindowEventHandler(window_, handlerProc_, static_cast<UInt32>(count), types, this,
                                     &eventHandler_) != noErr) {
    handlerProc_ = nullptr;
    eventHandler_ = nullptr;
    return false;
  }
  return true;
}

SInt32 AppWindow::RunModal() {
  // Set before the loop starts, so that a run ended without EndModal reports no answer.
  modalResult_ = -1;
  if (window_ == nullptr) return modalResult_;
  bool sheet = gui::GetWindowClass(window_) == kSheetWindowClass;
  // Must be set before the loop runs, because Close quits the loop only when it finds this flag.
  inModalLoop_ = true;
  OSStatus shown;
  if (sheet) {
    shown = gui::ShowSheetWindow(window_, parent_);
  } else {
    shown = gui::ShowWindow(window_);
    gui::BringToFront(window_);
  }
  // A window that could not be shown could never be answered: the run ends at once.
  if (shown == noErr) gui::RunAppModalLoopForWindow(window_);
  // EndModal or Close has usually disposed the window by now, which leaves window_ null; the
  // hiding and the Dispose below serve a loop that ended some other way.
  if (!sheet && window_ != nullptr) gui::HideWindow(window_);
  Dispose();
  inModalLoop_ = false;
  return modalResult_;
}

// Runs inside an event handler while RunModal waits. The object must outlive this call, because
// RunModal still reads modalResult_ once the loop has returned.
bool AppWindow::EndModal(SInt32 result) {
  WindowClass windowClass = 0;
  OSStatus status = gui::GetWindowClass(window_, &windowClass);
  modalResult_ = result;
  if (windowClass == kSheetWindowClass) status = gui::HideSheetWindow(window_);
  // For a live window this status replaces those of the earlier calls, so the quitting of the loop
  // decides success.
  if (window_ != nullptr) status = gui::QuitAppModalLoopForWindow(window_);
  // Close is virtual and an override may keep the window, so Dispose follows in any case; after
  // the base Close it finds window_ null and does nothing.
  Close();
  Dispose();
  if (status != noErr) {
    modalResult_ = -1;
    return false;
  }
  return true;
}

bool AppWindow::Dispose() {
  if (window_ == nullptr) return false;
  // The handler holds a bare pointer to this object, so it is removed before anything else is torn
  // down and no later event can reach the object through it.
  if (eventHandler_ != nullptr) gui::RemoveEventHandler(eventHandler_);
  eventHandler_ = nullptr;
  handlerProc_ = nullptr;
  // Every control of the window goes with it: its object learns so first, through the
  // control's reference, and never disposes it again.
  for (ControlRef control : gui::GetWindowControls(window_)) {
    if (auto* owner = static_cast<AppControl*>(gui::GetControlReference(control))) {
      // Only the object's handle and ownership are cleared here; the system control itself goes
      // with DisposeWindow. Doing this afterwards would be too late to list the window's controls.
      owner->ForgetControl();
    }
  }
  gui::DisposeWindow(window_);
  window_ = nullptr;
  lastHitControl_ = nullptr;
  return true;
}

bool AppWindow::Show(bool visible) {
  if (visible) {
    gui::ShowWindow(window_);
  } else {
    gui::HideWindow(window_);
  }
  return true;
}

bool AppWindow::Center(WindowRef parent) {
  gui::RepositionWindow(window_, parent, kWindowCenterOnMainScreen);
  return true;
}

OSStatus AppWindow::HandleEvent(EventRef event, void* userData) {
  if (userData == nullptr || event == nullptr) return eventNotHandledErr;
  return static_cast<AppWindow*>(userData)->Dispatch(event);
}

OSStatus AppWindow::Dispatch(EventRef& event) {
  // Sees every event first, including font events and window kinds such as activation that no
  // later hook receives. Returning true stops all further dispatch.
  if (PreHandleEvent(event)) return noErr;
  bool handled = false;
  switch (event->eventClass) {
    case kEventClassFont:
      return eventNotHandledErr;
    case kEventClassCommand: {
      if (event->eventKind != kEventCommandProcess) return eventNotHandledErr;
      UInt32 commandID = event->command.value_or(HICommand{}).commandID;
      // The window's own Command comes first, so a derived window can take over the font panel
      // command as well.
      if (Command(commandID, event)) return noErr;
      if (commandID == kHICommandShowHideFontPanel) return ToggleFontPanel();
      return eventNotHandledErr;
    }
    case kEventClassControl: {
      if (event->eventKind != kEventControlHit) return eventNotHandledErr;
      ControlRef control = event->control;
      ControlID id;
      gui::GetControlID(control, &id);
      // A click arrives at the same hook as a menu command, with the control's signature as the
      // command. The code below still uses this object, so Command may end the modal run but must
      // not delete the window object.
      handled = Command(id.signature, event);
      // Focus here means the last control hit: a second click on the same control reports nothing,
      // and the first click in a window reports null as the control before. The result is ignored.
      if (control != lastHitControl_) ControlFocusChanged(control, lastHitControl_);
      lastHitControl_ = control;
      break;
    }
    case kEventClassKeyboard:
      if (event->eventKind == kEventRawKeyDown || event->eventKind == kEventRawKeyRepeat) {
        handled = KeyDown(event);
      } else if (event->eventKind == kEventRawKeyUp) {
        handled = KeyUp(event);
      } else {
        return eventNotHandledErr;
      }
      break;
    case kEventClassMouse:
      return DispatchMouseEvent(event);
    case kEventClassWindow:
      return DispatchWindowEvent(event);
    default:
      // Text input events from the standard list end up here, as do those of other classes that an
      // override of GetEventTypes asks for.
      handled = OtherEvent(event->eventClass, event->eventKind, event);
      break;
  }
  return handled ? noErr : eventNotHandledErr;
}

OSStatus AppWindow::DispatchMouseEvent(EventRef& event) {
  // Missing parameters fall back to the origin, no modifiers and the primary button.
  Point where = event->mouseLocation.value_or(Point{});
  UInt32 modifiers = event->keyModifiers.value_or(0);
  EventMouseButton button = event->mouseButton.value_or(kEventMouseButtonPrimary);
  // A click with the Control key is the secondary click of a one-button mouse.
  if (modifiers & controlKey) button = kEventMouseButtonSecondary;
  bool handled = false;
  switch (event->eventKind) {
    case kEventMouseDown:
      if (button == kEventMouseButtonPrimary) {
        handled = LeftMouseDown(where.h, where.v, modifiers);
      } else if (button == kEventMouseButtonSecondary) {
        handled = RightMouseDown(where.h, where.v, modifiers);
      }
      break;
    case kEventMouseUp:
      if (button == kEventMouseButtonPrimary) {
        handled = LeftMouseUp(where.h, where.v, modifiers);
      } else if (button == kEventMouseButtonSecondary) {
        handled = RightMouseUp(where.h, where.v, modifiers);
      }
      break;
    case kEventMouseMoved:
      handled = MouseMoved(where.h, where.v, modifiers);
      break;
    default:
      break;
  }
  return handled ? noErr : eventNotHandledErr;
}

OSStatus AppWindow::DispatchWindowEvent(EventRef& event) {
  bool handled = false;
  switch (event->eventKind) {
    case kEventWindowUpdate:
      // Drawing needs no update bracket on this platform.
      handled = Draw();
      break;
    case kEventWindowDrawContent:
      handled = Draw();
      break;
    case kEventWindowBoundsChanging: {
      Rect bounds = event->currentBounds.value_or(Rect{});
      handled = BoundsChanging(&bounds, 0);
      // Written back whether or not the hook handled the event, so a hook can adjust or limit the
      // new bounds by changing the rectangle it is given.
      event->currentBounds = bounds;
      break;
    }
    case kEventWindowBoundsChanged: {
      Rect before = event->originalBounds.value_or(Rect{});
      Rect now = event->currentBounds.value_or(Rect{});
      // One event gives one call, and size wins over position: dragging the left edge from 10 to 0
      // with the right edge at 410 changes the width from 400 to 410, so Resized is called and
      // Moved is not.
      if (WidthOf(before) != WidthOf(now) || HeightOf(before) != HeightOf(now)) {
        handled = Resized(WidthOf(now), HeightOf(now));
      } else {
        handled = Moved(now.left, now.top);
      }
      break;
    }
    case kEventWindowClose:
      // The base Close returns true, so the standard close handling does not run on the disposed
      // window. An override that returns false leaves the event to that handling.
      handled = Close();
      break;
    default:
      return eventNotHandledErr;
  }
  return handled ? noErr : eventNotHandledErr;
}

OSStatus AppWindow::ToggleFontPanel() {
  // Were the panel visible afterwards, it would be told the font of the selection; this
  // platform has no font panel (IsFontPanelVisible is always false), so only the
  // toggle's status remains.
  return ShowHideFontPanel();
}
