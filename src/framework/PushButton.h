// A push button with a title, reporting clicks to its window as its command code.
// Titles are system strings (any Unicode text), C strings in the default text encoding,
// or string numbers of the bundle's strings table, whose texts stay Unicode all the way
// to the screen.
#pragma once

#include "framework/AppControl.h"
#include "strings/SystemStrings.h"

class PushButton : public AppControl {
 public:
  PushButton() = default;
  ~PushButton() override = default;

  // False when the object already has a control, or the window system refused the
  // button (its status is then kept as the last status). A null title is empty.
  bool Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* title) override;
  // The same with a system string as title; a null title is empty.
  bool CreateWithCFString(AppWindow* window, UInt32 command, const Rect* bounds,
                          const CFStringRef& title);
  // The title loaded from the string number: a number missing from the table gives its
  // digits, a failed lookup an empty title.
  bool CreateFromStringNumber(AppWindow* window, UInt32 command, const Rect* bounds,
                              int stringNumber) override;

  // False when the object is empty or the title is null; the button keeps its title.
  bool SetTitle(const char* title, bool redraw);
  bool SetTitleWithCFString(const CFStringRef& title, bool redraw);
  bool SetTitleFromStringNumber(int stringNumber, bool redraw);

  // The width the title needs on one line in the button's font, margins included; 0
  // for an empty object.
  int GetBestWidth();
};
