// Layout that fits translated texts: the windows keep their designed places, and a
// control grows only where its text would not fit there. A button grows to its title's
// width and the buttons beside it move aside; a text that wraps grows downward and what
// stands below it moves down (or, above a row of buttons, upward, and what stands above
// it gives way).
#pragma once

#include <initializer_list>

#include "framework/PushButton.h"
#include "framework/StaticText.h"

// A button and the place the window's design gives it.
struct ButtonPlace {
  PushButton* button;
  Rect bounds;
};

// A row of buttons aligned on its right edge, given from right to left: the rightmost
// keeps its right edge, and each button that grows pushes the ones on its left further
// left, keeping the designed gaps.
void FitButtonsRightAligned(std::initializer_list<ButtonPlace> rightToLeft);

// A row of buttons given from left to right, kept centred on the designed row's centre
// when one grows, with the designed gaps.
void FitButtonsCentred(std::initializer_list<ButtonPlace> leftToRight);

// Places text at its designed bounds moved down by shift, as tall as its text needs but
// never shorter than designed; returns its bottom.
int FitTextDownward(StaticText& text, const Rect& designed, int shift);

// Places text at its designed bounds with its bottom edge kept, as tall as its text needs
// but never shorter than designed, growing upward; returns its top.
int FitTextUpward(StaticText& text, const Rect& designed);

// Where a control designed to start at designedTop starts below a text that now ends at
// textBottom: where designed, unless that would leave less than gap between them.
int TopBelow(int designedTop, int textBottom, int gap);
