// A static text: a block of text the user reads but cannot change, wrapped at its right
// edge. Texts are system strings (any Unicode text), C strings in the default text
// encoding, or string numbers of the bundle's strings table, whose texts stay Unicode
// all the way to the screen.
#pragma once

#include "framework/AppControl.h"
#include "strings/SystemStrings.h"

class StaticText : public AppControl {
 public:
  StaticText() = default;
  ~StaticText() override = default;

  // False when the object already has a control or the window system refused it. A
  // null text gives an empty control.
  bool Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* text) override;
  // The same with a system string; a null text gives an empty control.
  bool CreateWithCFString(AppWindow* window, UInt32 command, const Rect* bounds,
                          const CFStringRef& text);
  // A number the strings table lacks gives an empty text.
  bool CreateFromStringNumber(AppWindow* window, UInt32 command, const Rect* bounds,
                              int stringNumber) override;

  // Replaces the text (a null text empties it). False when the object is empty.
  bool SetText(const char* text, bool redraw);
  bool SetTextWithCFString(const CFStringRef& text, bool redraw);
  // A number the strings table lacks gives its digits.
  bool SetTextFromStringNumber(int stringNumber, bool redraw);

  // The height the text needs, wrapped at the control's width in its font; 0 for an
  // empty object.
  int GetBestHeight();
};
