#include "builder/BuildProgress.h"

#include "builder/HostText.h"
#include "platform/term/LocaleText.h"
#include "platform/text/TextEncoding.h"

namespace {

using Clock = std::chrono::steady_clock;

// A live line is redrawn at most this often, however fast blocks come.
constexpr auto kRedraw = std::chrono::milliseconds(100);
// Names are cut from the left to this many columns at most, and to what the terminal
// has room for after the figures.
constexpr int kNameRoom = 30;

std::string Duration(double seconds) {
  long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

// A host name as the terminal shows it: its control characters escaped, and a byte that
// is not part of UTF-8 text as the replacement character.
std::u16string ShownText(const std::string& name) {
  const std::string line = OneLine(name);
  std::u16string text;
  if (platform::text::DecodeUtf8(line, &text)) return text;
  text.clear();
  for (unsigned char byte : line) text += byte < 0x80 ? char16_t(byte) : u'\uFFFD';
  return text;
}

}  // namespace

BuildProgress::BuildProgress(FILE* out, int totalFiles, uint64_t totalBytes)
    : out_(out),
      line_(platform::term::Stream::kError),
      live_(out == stderr && line_.Live()),
      totalFiles_(totalFiles),
      totalBytes_(totalBytes) {}

std::string BuildProgress::Size(uint64_t bytes) {
  const char* units[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1000 && unit < 4) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
  return text;
}

void BuildProgress::AddBytes(uint64_t bytes) {
  bytes_ += bytes;
  if (!live_ || out_ == nullptr) return;
  std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
  if (!guard.owns_lock() || Clock::now() - lastDraw_ < kRedraw) return;
  Draw(lastShown_);
}

void BuildProgress::FileDone(const std::string& shown) {
  if (out_ == nullptr) return;
  std::lock_guard<std::mutex> guard(lock_);
  ++files_;
  if (!live_) {
    fprintf(out_, "[%*d/%d] %s\n", static_cast<int>(std::to_string(totalFiles_).size()), files_,
            totalFiles_, OneLine(shown).c_str());
    fflush(out_);
    return;
  }
  lastShown_ = shown;
  Draw(shown);
}

void BuildProgress::Draw(const std::string& shown) {
  Clock::time_point now = Clock::now();
  lastDraw_ = now;
  uint64_t done = bytes_;
  double seconds = std::chrono::duration<double>(now - start_).count();
  double speed = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string left = "--:--";
  if (speed > 0 && done <= totalBytes_) {
    left = Duration(static_cast<double>(totalBytes_ - done) / speed);
  }
  char figures[160];
  snprintf(figures, sizeof figures, "[%d/%d files] %s of %s, %s/s, %s left  ", files_, totalFiles_,
           Size(done).c_str(), Size(totalBytes_).c_str(),
           Size(static_cast<uint64_t>(speed)).c_str(), left.c_str());
  std::u16string text = platform::text::DecodeMacRoman(figures);  // ASCII
  const int nameRoom = std::min(kNameRoom, line_.Room() - platform::term::DisplayWidth(text));
  line_.Draw(text + platform::term::FitEndToWidth(ShownText(shown), nameRoom));
}

void BuildProgress::Finish() {
  if (out_ == nullptr || !live_) return;
  std::lock_guard<std::mutex> guard(lock_);
  line_.End();
}
