#include "builder/BuildProgress.h"

#include "builder/HostText.h"

namespace {

using Clock = std::chrono::steady_clock;

// A live line is redrawn at most this often, however fast blocks come.
constexpr auto kRedraw = std::chrono::milliseconds(100);
// Names are cut from the left to keep the line within an ordinary terminal's width.
constexpr size_t kNameRoom = 30;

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

}  // namespace

BuildProgress::BuildProgress(FILE* out, bool live, int totalFiles, uint64_t totalBytes)
    : out_(out), live_(live), totalFiles_(totalFiles), totalBytes_(totalBytes) {}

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
  std::string name = OneLine(shown);
  if (name.size() > kNameRoom) name = "..." + name.substr(name.size() - kNameRoom + 3);
  fprintf(out_, "\r[%d/%d files] %s of %s, %s/s, %s left  %s\x1b[K", files_, totalFiles_,
          Size(done).c_str(), Size(totalBytes_).c_str(), Size(static_cast<uint64_t>(speed)).c_str(),
          left.c_str(), name.c_str());
  fflush(out_);
  drawn_ = true;
}

void BuildProgress::Finish() {
  if (out_ == nullptr || !live_) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (drawn_) {
    fputc('\n', out_);
    fflush(out_);
  }
  drawn_ = false;
}
