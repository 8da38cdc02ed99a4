// The base of every control a window shows: one system control inside one window,
// bound to a four-char command code. The base holds what all controls share: binding
// a newly made system control to the object and its code (Attach), finding an existing
// control by its ID (AttachByID), disposal, geometry, drawing, activation, visibility.
// Each derived class adds its own creation call and content operations.
//
// Identification: an attached control carries its command code as command ID, a
// ControlID {code, the window's control-ID number}, and this object as its reference.
// The window's event handler tells clicked controls apart by the ControlID's signature
// alone, so within one window every control that reacts to clicks needs its own code.
//
// Ownership: a control made by Create is owned and disposed by the object (at Dispose
// or destruction). A control found by AttachByID is only borrowed. A control that went
// away with its window leaves the object empty: it then does nothing, and no system
// control is ever disposed twice. On an empty object the operations that need a
// control return false (0 for the queries). Not copyable.
#pragma once

#include "platform/gui/GuiTypes.h"

class AppWindow;

class AppControl {
 public:
  AppControl() = default;
  virtual ~AppControl();
  AppControl(const AppControl&) = delete;
  AppControl& operator=(const AppControl&) = delete;

  // Creates nothing: true when the object has no control yet. Derived classes call it
  // first and stop when it returns false.
  virtual bool Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* title);
  virtual bool CreateFromStringNumber(AppWindow* window, UInt32 command, const Rect* bounds,
                                      int stringNumber);
  // Takes the window's control with ControlID {signature, id} without owning it, then
  // returns OnAttached(). False when there is no such control or the object already
  // has one.
  virtual bool AttachByID(UInt32 signature, WindowRef* window, SInt32 id);
  // Disposes an owned control; a borrowed one is left alone. True.
  virtual bool Dispose();
  // Called when AttachByID has found the control; true.
  virtual bool OnAttached();

  // Geometry in window coordinates.
  virtual bool GetBounds(Rect* bounds);
  virtual bool GetPosition(int* left, int* top);
  virtual bool MoveTo(int left, int top);
  virtual int GetLeft();
  virtual bool SetLeft(int left);
  virtual int GetTop();
  virtual bool SetTop(int top);
  virtual bool GetSize(int* width, int* height);
  virtual bool SetSize(int width, int height);
  virtual int GetWidth();
  virtual bool SetWidth(int width);
  virtual int GetHeight();
  virtual bool SetHeight(int height);

  virtual bool Draw();
  // True when the window system accepted the change.
  virtual bool Activate(bool active);
  virtual bool Deactivate();
  virtual bool Show(bool visible);
  virtual bool Hide();

  // Binds the control a derived Create has just made: reference, command ID, ControlID,
  // owner window, the small system font, a first drawing. The object then owns the
  // control. False when there is none.
  bool Attach(AppWindow* window, UInt32 command);

  // Null when the object is empty.
  ControlRef GetControlRef();
  // Sets the control's text in the big system font, as headings and the buttons of the
  // installer's windows have it (a control starts in the small one).
  void UseBigSystemFont();
  UInt32 GetCommand() const { return command_; }
  SInt32 GetIDNumber() const { return idNumber_; }
  WindowRef GetOwnerWindow() const { return ownerWindow_; }
  bool OwnsControl() const { return ownsControl_; }
  OSStatus GetLastStatus() const { return lastStatus_; }

 protected:
  // For derived Create operations: the control they just made (Attach follows), and
  // the status of a creation the window system refused.
  void SetNewControl(ControlRef control) { control_ = control; }
  void SetLastStatus(OSStatus status) { lastStatus_ = status; }

 private:
  friend class AppWindow;
  // Empties the object because its control goes away with its window.
  void ForgetControl();
  // The control while it exists; empties the object once the control is gone.
  ControlRef Live();

  OSStatus lastStatus_ = 0;
  UInt32 command_ = 0;
  SInt32 idNumber_ = 0;
  ControlRef control_ = nullptr;
  WindowRef ownerWindow_ = nullptr;
  bool ownsControl_ = false;
};
