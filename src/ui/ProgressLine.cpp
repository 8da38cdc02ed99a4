#include "ui/ProgressLine.h"

#include <algorithm>
#include <array>

#include "ui/FlowTextLookup.h"
#include "ui/TerminalText.h"
#include "ui/TerminalTexts.h"

namespace {

// Redraws of the count are spread out so that a large package does not spend its time
// drawing: at most about this many per run, besides every change of the percentage.
constexpr long long kCountRedraws = 200;
// A bar narrower than this says nothing; the line then shows the text alone.
constexpr int kNarrowestBar = 10;

}  // namespace

ProgressLine::ProgressLine(platform::term::Terminal& terminal, int total)
    : terminal_(terminal), total_(std::max(total, 1)) {}

void ProgressLine::Step() {
  if (done_ < total_) ++done_;
  Show();
}

void ProgressLine::Finish() {
  if (finished_) return;
  done_ = total_;
  Show();
  if (terminal_.CanRedraw()) terminal_.Write(std::string_view("\n"));
  finished_ = true;
}

void ProgressLine::Show() {
  const int percent = static_cast<int>(done_ * 100 / total_);
  const std::array<MessageArgument, 3> args{percent, static_cast<int>(done_),
                                            static_cast<int>(total_)};
  if (!terminal_.CanRedraw()) {
    const int tenths = percent / 10;
    if (tenths <= shownTenths_) return;
    shownTenths_ = tenths;
    terminal_.Write(FormatFlowText(terminal_text::kProgress, args, 256) + u"\n");
    return;
  }
  const int columns = terminal_.Columns();
  const long long every = std::max(1LL, total_ / kCountRedraws);
  const bool countDue = done_ != shownDone_ && (done_ % every == 0 || done_ == total_);
  if (percent == shownPercent_ && columns == shownColumns_ && !countDue) return;
  shownPercent_ = percent;
  shownDone_ = done_;
  shownColumns_ = columns;

  const std::u16string text = FormatFlowText(terminal_text::kProgress, args, 256);
  // The last column stays free, so that the line never wraps onto the next one.
  const int room = columns - 1;
  const int barWidth = room - DisplayWidth(text) - 3;
  std::u16string line;
  if (barWidth >= kNarrowestBar) {
    const int filled = static_cast<int>(done_ * barWidth / total_);
    line = u"[" + std::u16string(filled, u'#') + std::u16string(barWidth - filled, u'-') + u"] ";
  }
  line = FitToWidth(line + text, room);
  terminal_.Write(std::string_view("\r"));
  terminal_.Write(line);
  terminal_.Control("\x1b[K");
}
