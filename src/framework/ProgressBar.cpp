/*
 * Makes and drives a window-system progress control. Creation asks the base class first, makes the
 * control, hands it to SetNewControl and ends with Attach. Later changes fetch the control through
 * GetControlRef and return false when there is none. Complete and Step only combine a getter with
 * SetValue, so they redraw at once and fail as it does.
 */
#include "framework/ProgressBar.h"

#include "framework/AppWindow.h"
#include "platform/gui/ControlManager.h"

namespace gui = platform::gui;

bool ProgressBar::Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* title) {
  if (!AppControl::Create(window, command, bounds, title)) return false;
  if (window == nullptr || bounds == nullptr) return false;
  ControlRef control = nullptr;
  if (gui::CreateProgressBarControl(window->GetWindowRef(), bounds, 0, 0, 100, false, &control) !=
      noErr) {
    return false;
  }
  SetNewControl(control);
  return Attach(window, command);
}

bool ProgressBar::SetValue(SInt32 value, bool redraw) {
  ControlRef control = GetControlRef();
  if (control == nullptr) return false;
  gui::SetControl32BitValue(control, value);
  if (redraw) gui::Draw1Control(control);
  return true;
}

bool ProgressBar::SetRange(SInt16 minimum, SInt16 maximum, bool redraw) {
  ControlRef control = GetControlRef();
  if (control == nullptr) return false;
  gui::SetControlMaximum(control, maximum);
  gui::SetControlMinimum(control, minimum);
  if (redraw) gui::Draw1Control(control);
  return true;
}

bool ProgressBar::Complete() { return SetValue(GetMaximum(), true); }

// At 100 of 0..100 this asks for 101; the control stays at 100 and the result is still true.
bool ProgressBar::Step() { return SetValue(GetValue() + 1, true); }

SInt32 ProgressBar::GetValue() { return gui::GetControl32BitValue(GetControlRef()); }
SInt32 ProgressBar::GetMinimum() { return gui::GetControl32BitMinimum(GetControlRef()); }
SInt32 ProgressBar::GetMaximum() { return gui::GetControl32BitMaximum(GetControlRef()); }
