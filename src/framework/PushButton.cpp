/*
 * Builds a button and changes its title through two central methods: every way to create ends in
 * CreateWithCFString, every title change in SetTitleWithCFString. The C string and string number
 * forms only convert their title first.
 */
#include "framework/PushButton.h"

#include "framework/AppWindow.h"
#include "platform/gui/ControlManager.h"
#include "strings/Localized.h"

namespace gui = platform::gui;

bool PushButton::Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* title) {
  return CreateWithCFString(window, command, bounds, CreateCFString(title));
}

bool PushButton::CreateWithCFString(AppWindow* window, UInt32 command, const Rect* bounds,
                                    const CFStringRef& title) {
  // The base gets no title, as the text goes straight to the control below as a system string.
  if (!AppControl::Create(window, command, bounds, nullptr)) return false;
  if (window == nullptr || bounds == nullptr) return false;
  ControlRef control = nullptr;
  OSStatus status = gui::CreatePushButtonControl(window->GetWindowRef(), bounds, title, &control);
  if (status != noErr) {
    // Kept before returning, because false alone does not tell a refusal by the window system from
    // a null window or bounds.
    SetLastStatus(status);
    return false;
  }
  SetNewControl(control);
  return Attach(window, command);
}

bool PushButton::CreateFromStringNumber(AppWindow* window, UInt32 command, const Rect* bounds,
                                        int stringNumber) {
  return CreateWithCFString(window, command, bounds, CopyStringNumberText(stringNumber));
}

bool PushButton::SetTitle(const char* title, bool redraw) {
  return SetTitleWithCFString(CreateCFString(title), redraw);
}

bool PushButton::SetTitleWithCFString(const CFStringRef& title, bool redraw) {
  ControlRef control = GetControlRef();
  if (control == nullptr) return false;
  if (gui::SetControlTitleWithCFString(control, title) != noErr) return false;
  if (redraw) gui::Draw1Control(control);
  return true;
}

bool PushButton::SetTitleFromStringNumber(int stringNumber, bool redraw) {
  CFStringRef title = CopyStringNumberText(stringNumber);
  // A failed lookup is turned into an empty title, so the old title is replaced and not kept as it
  // is for a null one.
  return SetTitleWithCFString(title ? title : CreateCFString(""), redraw);
}

int PushButton::GetBestWidth() {
  ControlRef control = GetControlRef();
  Rect best;
  if (control == nullptr || gui::GetBestControlRect(control, &best) != noErr) return 0;
  return best.right - best.left;
}
