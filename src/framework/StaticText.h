// A static text: a block of text the user reads but cannot change. Texts are C strings
// in the default text encoding or string numbers of the bundle's strings table.
#pragma once

#include "framework/AppControl.h"

class StaticText : public AppControl {
 public:
  StaticText() = default;
  ~StaticText() override = default;

  // False when the object already has a control or the window system refused it. A
  // null text gives an empty control.
  bool Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* text) override;
  // A number the strings table lacks gives an empty text.
  bool CreateFromStringNumber(AppWindow* window, UInt32 command, const Rect* bounds,
                              int stringNumber) override;

  // Replaces the text (a null text empties it). False when the object is empty.
  bool SetText(const char* text, bool redraw);
  // A number the strings table lacks gives its digits.
  bool SetTextFromStringNumber(int stringNumber, bool redraw);
};
