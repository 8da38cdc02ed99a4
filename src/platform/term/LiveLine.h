// One line of progress on a stream. On a terminal that can redraw (see CanRedraw) it is
// redrawn in place, cut to the terminal's width as it is now, less the last column so
// that it never wraps, and never inside a character; anywhere else (a pipe, a file, a
// terminal whose TERM is "dumb" or unset) no control sequence is written and callers
// write plain lines instead. Text is written in the locale's character set: a program
// takes its user's (UseUserLocale, LocaleText.h) before it starts any thread, as the
// locale cannot change safely while others run. Not thread-safe: callers take turns.
// Not copyable.
#pragma once

#include <string_view>

#include "platform/term/StandardStreams.h"

namespace platform::term {

class LiveLine {
 public:
  explicit LiveLine(Stream output);
  LiveLine(const LiveLine&) = delete;
  LiveLine& operator=(const LiveLine&) = delete;

  // Whether Draw redraws the line in place; decided once, when the line is made.
  bool Live() const { return live_; }
  // The columns there are for the line now: the terminal's width less one; 0 when the
  // line is not live.
  int Room() const;

  // Shows text as the line, in place of what it showed. Nothing unless Live().
  void Draw(std::u16string_view text);
  // Writes text as a line of its own (a drawn live line is ended first).
  void WriteLine(std::u16string_view text);
  // Ends a drawn live line, so that what follows starts on a line of its own.
  void End();

 private:
  Stream output_;
  bool live_;
  bool drawn_ = false;
};

}  // namespace platform::term
