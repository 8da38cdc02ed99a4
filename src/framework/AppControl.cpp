/*
 * Wraps one system control and checks that it still exists before each use. A control comes in
 * either through Attach, which makes it owned, or through AttachByID, which borrows it; Dispose
 * acts on owned ones only. Operations fetch the handle through Live, which empties the object once
 * the handle is invalid. The setters for a single coordinate or dimension read the other one first
 * and pass both on.
 */
#include "framework/AppControl.h"

#include "framework/AppWindow.h"
#include "platform/gui/ControlManager.h"

namespace gui = platform::gui;

// Within a destructor the virtual call reaches this class's Dispose, not an override, so a derived
// class with more to release must do so in its own destructor.
AppControl::~AppControl() { Dispose(); }

bool AppControl::Create(AppWindow* /*window*/, UInt32 /*command*/, const Rect* /*bounds*/,
                        const char* /*title*/) {
  return Live() == nullptr;
}

bool AppControl::CreateFromStringNumber(AppWindow* /*window*/, UInt32 /*command*/,
                                        const Rect* /*bounds*/, int /*stringNumber*/) {
  return Live() == nullptr;
}

bool AppControl::AttachByID(UInt32 signature, WindowRef* window, SInt32 id) {
  // Taking another control would lose track of the one the object has.
  if (window == nullptr || Live() != nullptr) return false;
  ControlID controlID{signature, id};
  ControlRef found = nullptr;
  if (gui::GetControlByID(*window, &controlID, &found) != noErr) return false;
  // The fields are set before OnAttached runs, so an override can already use the control. If it
  // returns false, the control stays attached.
  control_ = found;
  ownsControl_ = false;
  ownerWindow_ = *window;
  command_ = signature;
  idNumber_ = id;
  return OnAttached();
}

bool AppControl::Dispose() {
  // Live also covers an owned control that went away with its window: it clears both fields, and
  // nothing is disposed. A borrowed control stays attached after this call.
  if (ownsControl_ && Live() != nullptr) {
    gui::DisposeControl(control_);
    control_ = nullptr;
    ownsControl_ = false;
  }
  return true;
}

bool AppControl::OnAttached() { return true; }

bool AppControl::GetBounds(Rect* bounds) {
  ControlRef control = Live();
  return control != nullptr && bounds != nullptr && gui::GetControlBounds(control, bounds) == noErr;
}

bool AppControl::GetPosition(int* left, int* top) {
  Rect bounds;
  if (!GetBounds(&bounds)) return false;
  if (left != nullptr) *left = bounds.left;
  if (top != nullptr) *top = bounds.top;
  return true;
}

bool AppControl::MoveTo(int left, int top) {
  ControlRef control = Live();
  if (control == nullptr) return false;
  gui::MoveControl(control, static_cast<SInt16>(left), static_cast<SInt16>(top));
  return true;
}

int AppControl::GetLeft() {
  int left = 0;
  // On failure GetPosition leaves left untouched, so 0 means either an empty object or a control
  // at the edge.
  GetPosition(&left, nullptr);
  return left;
}

bool AppControl::SetLeft(int left) {
  int top = 0;
  // MoveTo sets both coordinates, so the present top is read first: for a control at left 10, top
  // 20, SetLeft(30) becomes MoveTo(30, 20).
  if (!GetPosition(nullptr, &top)) return false;
  return MoveTo(left, top);
}

int AppControl::GetTop() {
  int top = 0;
  GetPosition(nullptr, &top);
  return top;
}

bool AppControl::SetTop(int top) {
  int left = 0;
  if (!GetPosition(&left, nullptr)) return false;
  return MoveTo(left, top);
}

bool AppControl::GetSize(int* width, int* height) {
  Rect bounds;
  if (!GetBounds(&bounds)) return false;
  // Right and bottom lie just outside the rectangle: left 10 and right 110 give a width of 100.
  if (width != nullptr) *width = bounds.right - bounds.left;
  if (height != nullptr) *height = bounds.bottom - bounds.top;
  return true;
}

bool AppControl::SetSize(int width, int height) {
  ControlRef control = Live();
  if (control == nullptr) return false;
  gui::SizeControl(control, static_cast<SInt16>(width), static_cast<SInt16>(height));
  return true;
}

int AppControl::GetWidth() {
  int width = 0;
  GetSize(&width, nullptr);
  return width;
}

bool AppControl::SetWidth(int width) {
  int height = 0;
  if (!GetSize(nullptr, &height)) return false;
  return SetSize(width, height);
}

int AppControl::GetHeight() {
  int height = 0;
  GetSize(nullptr, &height);
  return height;
}

bool AppControl::SetHeight(int height) {
  int width = 0;
  if (!GetSize(&width, nullptr)) return false;
  return SetSize(width, height);
}

bool AppControl::Draw() {
  ControlRef control = Live();
  if (control == nullptr) return false;
  gui::Draw1Control(control);
  return true;
}

bool AppControl::Activate(bool active) {
  ControlRef control = Live();
  if (control == nullptr) return false;
  OSStatus status = active ? gui::ActivateControl(control) : gui::DeactivateControl(control);
  return status == noErr;
}

bool AppControl::Deactivate() {
  ControlRef control = Live();
  return control != nullptr && gui::DeactivateControl(control) == noErr;
}

bool AppControl::Show(bool visible) {
  ControlRef control = Live();
  if (control == nullptr) return false;
  if (visible) {
    gui::ShowControl(control);
  } else {
    gui::HideControl(control);
  }
  return true;
}

// Goes through the virtual Show, so an override of Show also sees hiding; Deactivate, in contrast,
// does not pass through Activate.
bool AppControl::Hide() { return Show(false); }

bool AppControl::Attach(AppWindow* window, UInt32 command) {
  if (Live() == nullptr || window == nullptr) return false;
  // AppWindow::Dispose casts this reference back to AppControl* to empty the object, so it must
  // stay an AppControl pointer and nothing else may be stored there.
  gui::SetControlReference(control_, this);
  gui::SetControlCommandID(control_, command);
  // The code becomes the signature that the window passes to Command on a click. With a window
  // number of 0, AttachByID finds this control under {command, 0}.
  ControlID id{command, window->ControlIDNumber()};
  gui::SetControlID(control_, &id);
  ownerWindow_ = window->GetWindowRef();
  command_ = command;
  // Windows of this program have no host control, and this platform embeds nothing:
  // every control stays at the root of its window.
  ControlFontStyleRec style;
  // The mask makes the font the only field applied; the rest of the style is ignored.
  style.flags = kControlUseFontMask;
  style.font = kControlFontSmallSystemFont;
  gui::SetControlFontStyle(control_, &style);
  gui::Draw1Control(control_);
  ownsControl_ = true;
  return true;
}

ControlRef AppControl::GetControlRef() { return Live(); }

void AppControl::UseBigSystemFont() {
  if (Live() == nullptr) return;
  ControlFontStyleRec style;
  style.flags = kControlUseFontMask;
  style.font = kControlFontBigSystemFont;
  gui::SetControlFontStyle(control_, &style);
}

// Disposes nothing and leaves the command and owner window as they were; with no control left, the
// object can be given a new one.
void AppControl::ForgetControl() {
  control_ = nullptr;
  ownsControl_ = false;
}

// A borrowed control may carry no reference to this object, so the window's Dispose cannot report
// its end; this check is what notices it.
ControlRef AppControl::Live() {
  // Handles are never reused, so a control that is no longer valid went away with its
  // window, whichever way that happened.
  if (control_ != nullptr && !gui::IsValidControlHandle(control_)) ForgetControl();
  return control_;
}
