/*
 * Keeps one progress line up to date, with drawn_ remembering whether an unfinished line still
 * needs its newline.
 */
#include "platform/term/LiveLine.h"

#include <string>

#include "platform/term/LocaleText.h"

namespace platform::term {

LiveLine::LiveLine(Stream output) : output_(output), live_(CanRedraw(output)) {}

int LiveLine::Room() const {
  if (!live_) return 0;
  int columns = 0;
  int rows = 0;
  TerminalSize(output_, &columns, &rows);
  // 80 columns give 79; an unknown or tiny width still gives 1.
  return columns > 1 ? columns - 1 : 1;
}

void LiveLine::Draw(std::u16string_view text) {
  if (!live_) return;
  // The carriage return goes back to the line's start, and the closing sequence erases what a
  // longer earlier text left.
  WriteBytes(output_, "\r" + EncodeForLocale(FitToWidth(text, Room())) + "\x1b[K");
  drawn_ = true;
}

void LiveLine::WriteLine(std::u16string_view text) {
  End();
  WriteBytes(output_, EncodeForLocale(text) + "\n");
}

void LiveLine::End() {
  if (!drawn_) return;
  WriteBytes(output_, "\n");
  drawn_ = false;
}

}  // namespace platform::term
