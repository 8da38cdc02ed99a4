/*
 * Creates a text control and replaces its text, with null texts turned into empty strings before
 * the window system sees them. Both creation paths share CreateText, then hand the control over
 * with SetNewControl before Attach. The C string and string number setters end in
 * SetTextWithCFString.
 */
#include "framework/StaticText.h"

#include "framework/AppWindow.h"
#include "platform/gui/ControlManager.h"
#include "strings/CFStringHolder.h"
#include "strings/Localized.h"
#include "strings/SystemStrings.h"

namespace gui = platform::gui;

namespace {

// Made with a 10-point style, which Attach then replaces with the small system font.
bool CreateText(AppWindow* window, const Rect* bounds, const CFStringRef& text,
                ControlRef* control) {
  // Checked here for both creation paths, since the window is dereferenced below.
  if (window == nullptr || bounds == nullptr) return false;
  ControlFontStyleRec style;
  // Only the size of the style is applied; the font field is set but not used under this flag.
  style.flags = kControlUseSizeMask;
  style.font = 0;
  style.size = 10;
  CFStringRef content = text ? text : CreateCFString("");
  return gui::CreateStaticTextControl(window->GetWindowRef(), bounds, content, &style, control) ==
         noErr;
}

}  // namespace

bool StaticText::Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* text) {
  return CreateWithCFString(window, command, bounds, CreateCFString(text));
}

bool StaticText::CreateWithCFString(AppWindow* window, UInt32 command, const Rect* bounds,
                                    const CFStringRef& text) {
  if (!AppControl::Create(window, command, bounds, nullptr)) return false;
  ControlRef control = nullptr;
  if (!CreateText(window, bounds, text, &control)) return false;
  SetNewControl(control);
  return Attach(window, command);
}

bool StaticText::CreateFromStringNumber(AppWindow* window, UInt32 command, const Rect* bounds,
                                        int stringNumber) {
  if (!AppControl::CreateFromStringNumber(window, command, bounds, stringNumber)) return false;
  // The text comes from the holder and not from CopyStringNumberText, which is why a missing
  // number is empty here but shows its digits in SetTextFromStringNumber. The holder stays in
  // scope until the control is made.
  CFStringHolder text(stringNumber);
  ControlRef control = nullptr;
  if (!CreateText(window, bounds, text.Get(), &control)) return false;
  SetNewControl(control);
  return Attach(window, command);
}

bool StaticText::SetText(const char* text, bool redraw) {
  return SetTextWithCFString(CreateCFString(text), redraw);
}

bool StaticText::SetTextWithCFString(const CFStringRef& text, bool redraw) {
  ControlRef control = GetControlRef();
  if (control == nullptr) return false;
  if (gui::SetStaticTextText(control, text ? text : CreateCFString("")) != noErr) return false;
  if (redraw) gui::Draw1Control(control);
  return true;
}

bool StaticText::SetTextFromStringNumber(int stringNumber, bool redraw) {
  return SetTextWithCFString(CopyStringNumberText(stringNumber), redraw);
}

int StaticText::GetBestHeight() {
  ControlRef control = GetControlRef();
  Rect best;
  // The rectangle is read only after the call succeeded. A top of 20 and a bottom of 46 give 26.
  if (control == nullptr || gui::GetBestControlRect(control, &best) != noErr) return 0;
  return best.bottom - best.top;
}
