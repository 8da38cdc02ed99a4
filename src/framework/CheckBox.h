// A check box with a title, reporting clicks to its window as its command code and
// keeping whether it is checked. Titles are system strings (any Unicode text).
#pragma once

#include "framework/AppControl.h"
#include "strings/SystemStrings.h"

class CheckBox : public AppControl {
 public:
  CheckBox() = default;
  ~CheckBox() override = default;

  // False when the object already has a control, or the window system refused the
  // check box. It starts unchecked; a null title is empty.
  bool CreateWithCFString(AppWindow* window, UInt32 command, const Rect* bounds,
                          const CFStringRef& title);
  bool SetTitleWithCFString(const CFStringRef& title, bool redraw);
  // False for an empty object.
  bool IsChecked();
  bool SetChecked(bool checked);
};
