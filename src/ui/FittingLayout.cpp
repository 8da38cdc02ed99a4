/*
 * Places buttons and texts at their designed bounds and enlarges those whose text needs more room.
 * The button functions pass the growth of one button on to its neighbours; the text functions
 * return the edge that may have moved, and TopBelow turns a text's bottom into the top of the next
 * control. Positions are computed from the designed bounds and not from where the controls stand,
 * so repeated calls do not add up their shifts.
 */
#include "ui/FittingLayout.h"

#include <algorithm>
#include <vector>

namespace {

int Width(const Rect& r) { return r.right - r.left; }

// A button's width: the designed one, or what its title needs when that is more.
int FittedWidth(const ButtonPlace& place) {
  return std::max(Width(place.bounds), place.button->GetBestWidth());
}

void Place(PushButton& button, int left, int top, int width, int height) {
  button.MoveTo(left, top);
  button.SetSize(width, height);
}

}  // namespace

void FitButtonsRightAligned(std::initializer_list<ButtonPlace> rightToLeft) {
  // The growth of all buttons placed so far. If a button designed from 386 to 486 needs 130, it
  // starts at 356 and shift becomes 30; a neighbour designed to end at 374 then ends at 344, still
  // 12 away.
  int shift = 0;
  for (const ButtonPlace& place : rightToLeft) {
    const int width = FittedWidth(place);
    const int right = place.bounds.right - shift;
    Place(*place.button, right - width, place.bounds.top, width,
          place.bounds.bottom - place.bounds.top);
    shift += width - Width(place.bounds);
  }
}

void FitButtonsCentred(std::initializer_list<ButtonPlace> leftToRight) {
  // An empty row has no first button to take the left edge from.
  if (leftToRight.size() == 0) return;
  std::vector<int> widths;
  // Both sums leave out the gaps, which do not change, so their difference is the growth of the
  // whole row.
  int designed = 0;
  int fitted = 0;
  for (const ButtonPlace& place : leftToRight) {
    widths.push_back(FittedWidth(place));
    designed += Width(place.bounds);
    fitted += widths.back();
  }
  // Half the growth on each side of the row.
  int left = leftToRight.begin()->bounds.left - (fitted - designed) / 2;
  size_t i = 0;
  const ButtonPlace* previous = nullptr;
  for (const ButtonPlace& place : leftToRight) {
    if (previous != nullptr) left += place.bounds.left - previous->bounds.right;
    Place(*place.button, left, place.bounds.top, widths[i], place.bounds.bottom - place.bounds.top);
    left += widths[i++];
    previous = &place;
  }
}

// For a text designed from 20 to 59 that needs a height of 54, with no shift, the result is 74.
int FitTextDownward(StaticText& text, const Rect& designed, int shift) {
  const int width = Width(designed);
  const int designedHeight = designed.bottom - designed.top;
  text.MoveTo(designed.left, designed.top + shift);
  // The best height is measured at the final width.
  text.SetSize(width, designedHeight);
  const int height = std::max(designedHeight, text.GetBestHeight());
  text.SetSize(width, height);
  return designed.top + shift + height;
}

int FitTextUpward(StaticText& text, const Rect& designed) {
  const int width = Width(designed);
  const int designedHeight = designed.bottom - designed.top;
  // The width is set before measuring, and the move waits until the height is known, since the top
  // depends on it.
  text.SetSize(width, designedHeight);
  const int height = std::max(designedHeight, text.GetBestHeight());
  text.MoveTo(designed.left, designed.bottom - height);
  text.SetSize(width, height);
  return designed.bottom - height;
}

int TopBelow(int designedTop, int textBottom, int gap) {
  return std::max(designedTop, textBottom + gap);
}
