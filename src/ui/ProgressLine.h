// The installation's progress as one line of text: a bar with the percentage and the
// count of folders and files done, redrawn in place on a terminal that can, and
// otherwise written as one plain line each time another tenth of the work is done.
#pragma once

#include "platform/term/LiveLine.h"
#include "platform/term/Terminal.h"

class ProgressLine {
 public:
  // total is the count of folders and files; below 1 it counts as 1. Nothing is shown
  // before the first Step or Finish.
  ProgressLine(platform::term::Terminal& terminal, int total);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // One node more. Steps past the total (one per top-level item as well) keep it full.
  void Step();
  // Shows the line full and ends it.
  void Finish();

 private:
  void Show();

  platform::term::LiveLine line_;
  long long total_;
  long long done_ = 0;
  int shownPercent_ = -1;
  long long shownDone_ = -1;
  int shownRoom_ = -1;
  int shownTenths_ = 0;
  bool finished_ = false;
};
