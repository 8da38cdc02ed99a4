/*
 * Creates a system check box, binds it through the base class and reads or sets its title and its
 * 32-bit value. Later calls fetch the control through GetControlRef, so they fail quietly once it
 * has gone with its window.
 */
#include "framework/CheckBox.h"

#include "framework/AppWindow.h"
#include "platform/gui/ControlManager.h"

namespace gui = platform::gui;

bool CheckBox::CreateWithCFString(AppWindow* window, UInt32 command, const Rect* bounds,
                                  const CFStringRef& title) {
  // Checked first, because SetNewControl would otherwise overwrite the handle of a control the
  // object still has.
  if (!AppControl::Create(window, command, bounds, nullptr)) return false;
  if (window == nullptr || bounds == nullptr) return false;
  ControlRef control = nullptr;
  OSStatus status = gui::CreateCheckBoxControl(window->GetWindowRef(), bounds, title, &control);
  if (status != noErr) {
    SetLastStatus(status);
    return false;
  }
  // Attach works on the stored handle, so this must come first; Attach then makes the object the
  // owner.
  SetNewControl(control);
  return Attach(window, command);
}

bool CheckBox::SetTitleWithCFString(const CFStringRef& title, bool redraw) {
  ControlRef control = GetControlRef();
  if (control == nullptr) return false;
  if (gui::SetControlTitleWithCFString(control, title) != noErr) return false;
  if (redraw) gui::Draw1Control(control);
  return true;
}

bool CheckBox::IsChecked() {
  ControlRef control = GetControlRef();
  // Any value other than 0 counts as checked, while SetChecked writes only 0 or 1.
  return control != nullptr && gui::GetControl32BitValue(control) != 0;
}

bool CheckBox::SetChecked(bool checked) {
  ControlRef control = GetControlRef();
  return control != nullptr && gui::SetControl32BitValue(control, checked ? 1 : 0) == noErr;
}
