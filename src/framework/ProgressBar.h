// A determinate progress bar: a 16-bit signed range and a 32-bit value, which the
// window system keeps inside the range. It starts at 0 of 0..100.
#pragma once

#include "framework/AppControl.h"

class ProgressBar : public AppControl {
 public:
  ProgressBar() = default;
  ~ProgressBar() override = default;

  // The title is ignored. False when the object already has a control or the window
  // system refused it.
  bool Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* title) override;

  // Each is false when the object is empty.
  bool SetValue(SInt32 value, bool redraw);
  // The maximum is set first, then the minimum.
  bool SetRange(SInt16 minimum, SInt16 maximum, bool redraw);
  // The value becomes the maximum.
  bool Complete();
  // One more than the current value; the bar never goes past its maximum.
  bool Step();

  // 0 when the object is empty.
  SInt32 GetValue();
  SInt32 GetMinimum();
  SInt32 GetMaximum();
};
