#include "ui/ProgressLine.h"

#include <algorithm>
#include <array>

#include "platform/term/LocaleText.h"
#include "ui/FlowTextLookup.h"
#include "ui/TerminalTexts.h"

namespace {

// Redraws of the count are spread out so that a large package does not spend its time
// drawing: at most about this many per run, besides every change of the percentage.
constexpr long long kCountRedraws = 200;
// A bar narrower than this says nothing; the line then shows the text alone.
constexpr int kNarrowestBar = 10;

}  // namespace

ProgressLine::ProgressLine(platform::term::Terminal& terminal, int total)
    : line_(terminal.Output()), total_(std::max(total, 1)) {}

void ProgressLine::Step() {
  if (done_ < total_) ++done_;
  Show();
}

void ProgressLine::Finish() {
  if (finished_) return;
  done_ = total_;
  Show();
  line_.End();
  finished_ = true;
}

void ProgressLine::Show() {
  const int percent = static_cast<int>(done_ * 100 / total_);
  const std::array<MessageArgument, 3> args{percent, static_cast<int>(done_),
                                            static_cast<int>(total_)};
  if (!line_.Live()) {
    const int tenths = percent / 10;
    if (tenths <= shownTenths_) return;
    shownTenths_ = tenths;
    line_.WriteLine(FormatFlowText(terminal_text::kProgress, args, 256));
    return;
  }
  const int room = line_.Room();
  const long long every = std::max(1LL, total_ / kCountRedraws);
  const bool countDue = done_ != shownDone_ && (done_ % every == 0 || done_ == total_);
  if (percent == shownPercent_ && room == shownRoom_ && !countDue) return;
  shownPercent_ = percent;
  shownDone_ = done_;
  shownRoom_ = room;

  const std::u16string text = FormatFlowText(terminal_text::kProgress, args, 256);
  const int barWidth = room - platform::term::DisplayWidth(text) - 3;
  std::u16string line;
  if (barWidth >= kNarrowestBar) {
    const int filled = static_cast<int>(done_ * barWidth / total_);
    line = u"[" + std::u16string(filled, u'#') + std::u16string(barWidth - filled, u'-') + u"] ";
  }
  line_.Draw(line + text);
}
