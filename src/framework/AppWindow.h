// The base of every window of the program: one system window, the one event handler
// installed on it, the life cycle (create, build the contents, show, run modally,
// close, dispose) and the virtual hooks through which the handler hands events to the
// derived window. Every hook's base behaviour declines (returns false), so that the
// window system's standard handling applies, except Close, which hides and disposes.
//
// The object owns its system window and handler and disposes them when it is closed,
// when its modal run ends, or when it is destroyed. Not copyable.
#pragma once

#include "platform/gui/GuiTypes.h"

// Window flags given to AppWindow::Create.
constexpr UInt32 kAppWindowMovableModal = 0x1;
constexpr UInt32 kAppWindowShowOnCreate = 0x2;
constexpr UInt32 kAppWindowCloseBox = 0x4;
constexpr UInt32 kAppWindowResizable = 0x10;
constexpr UInt32 kAppWindowSheet = 0x200000;
constexpr UInt32 kAppWindowUtility = 0x400000;
constexpr UInt32 kAppWindowFloating = 0x800000;

// Room in the list GetEventTypes fills.
constexpr int kAppWindowMaxEventTypes = 30;

class AppControl;

class AppWindow {
 public:
  AppWindow() = default;
  virtual ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Hooks called by the event handler (see the .cpp for the dispatch). True: handled.
  virtual bool PreHandleEvent(EventRef& event);
  // Creates the contents; called by Create, whose result does not depend on it.
  virtual bool Build();
  // Hides the window, ends a running modal loop, disposes; true.
  virtual bool Close();
  virtual bool Draw();
  virtual bool Command(UInt32 command, EventRef& event);
  virtual bool Resized(int width, int height);
  virtual bool BoundsChanging(Rect* currentBounds, int unused);
  virtual bool Moved(int left, int top);
  virtual bool LeftMouseDown(int x, int y, UInt32 modifiers);
  virtual bool LeftMouseUp(int x, int y, UInt32 modifiers);
  virtual bool RightMouseDown(int x, int y, UInt32 modifiers);
  virtual bool RightMouseUp(int x, int y, UInt32 modifiers);
  virtual bool MouseMoved(int x, int y, UInt32 modifiers);
  virtual bool KeyDown(EventRef& event);
  virtual bool KeyUp(EventRef& event);
  virtual bool OtherEvent(UInt32 eventClass, UInt32 eventKind, EventRef& event);
  virtual bool ControlFocusChanged(ControlRef hitNow, ControlRef hitBefore);
  // Fills list (room for kAppWindowMaxEventTypes) with the event types the handler asks
  // for and returns their count: control hits only for a sheet, sixteen types otherwise.
  virtual int GetEventTypes(EventTypeSpec* list);

  // Builds the system window from the flags (kAppWindow...), installs the handler,
  // calls Build and shows the window when asked. False when the window system refuses
  // the window or the handler; a window made before the handler failed stays until
  // Dispose. Bounds are global coordinates of the content.
  bool Create(short left, short top, short width, short height, UInt32 flags, WindowRef parent);
  // Installs the event handler for the types GetEventTypes lists; true when accepted.
  bool InstallHandler();
  // Shows the window (a sheet attached to its parent) and waits until EndModal, the
  // base Close or the window's disposal ends the run; the window is disposed when this
  // returns. The result EndModal gave, or -1 (no answer, no window, or a sheet that
  // could not be shown).
  SInt32 RunModal();
  // Stores the result and ends the modal run: the window is hidden, Close is called
  // and the window is disposed. False (and the result -1) when ending the run failed.
  bool EndModal(SInt32 result);
  // Removes the handler and disposes the system window with every control in it; the
  // control objects of the window are emptied first. False when there is no window.
  bool Dispose();
  bool Show(bool visible);
  // Centres the window on the main screen (parent unused).
  bool Center(WindowRef parent);
  WindowRef GetWindowRef() const { return window_; }

  UInt32 WindowFlags() const { return windowFlags_; }
  bool InModalLoop() const { return inModalLoop_; }
  WindowRef ParentWindow() const { return parent_; }
  SInt32 ModalResult() const { return modalResult_; }
  SInt32 ControlIDNumber() const { return controlIDNumber_; }
  ControlRef LastHitControl() const { return lastHitControl_; }

 protected:
  // For windows that create their system window themselves and then call
  // InstallHandler and Build in the order Create does. The object owns the window.
  void SetWindowRef(WindowRef window) { window_ = window; }

 private:
  static OSStatus HandleEvent(EventRef event, void* userData);
  OSStatus Dispatch(EventRef& event);
  OSStatus DispatchWindowEvent(EventRef& event);
  OSStatus DispatchMouseEvent(EventRef& event);
  OSStatus ToggleFontPanel();

  UInt32 windowFlags_ = 0;
  WindowRef window_ = nullptr;
  bool inModalLoop_ = false;
  WindowRef parent_ = nullptr;
  EventHandlerRef eventHandler_ = nullptr;
  EventHandlerUPP handlerProc_ = nullptr;
  SInt32 modalResult_ = 0;
  SInt32 controlIDNumber_ = 0;
  ControlRef lastHitControl_ = nullptr;
};
