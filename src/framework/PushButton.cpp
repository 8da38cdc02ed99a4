#include "framework/PushButton.h"

#include "framework/AppWindow.h"
#include "platform/gui/ControlManager.h"
#include "strings/CStringBuffer.h"
#include "strings/SystemStrings.h"

namespace gui = platform::gui;

bool PushButton::Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* title) {
  if (!AppControl::Create(window, command, bounds, title)) return false;
  if (window == nullptr || bounds == nullptr) return false;
  ControlRef control = nullptr;
  OSStatus status =
      gui::CreatePushButtonControl(window->GetWindowRef(), bounds, CreateCFString(title), &control);
  if (status != noErr) {
    SetLastStatus(status);
    return false;
  }
  SetNewControl(control);
  return Attach(window, command);
}

bool PushButton::CreateFromStringNumber(AppWindow* window, UInt32 command, const Rect* bounds,
                                        int stringNumber) {
  CStringBuffer title(stringNumber);
  return Create(window, command, bounds, title.Text());
}

bool PushButton::SetTitle(const char* title, bool redraw) {
  ControlRef control = GetControlRef();
  if (control == nullptr) return false;
  if (gui::SetControlTitleWithCFString(control, CreateCFString(title)) != noErr) return false;
  if (redraw) gui::Draw1Control(control);
  return true;
}

bool PushButton::SetTitleFromStringNumber(int stringNumber, bool redraw) {
  CStringBuffer title(stringNumber);
  return SetTitle(title.Text(), redraw);
}
