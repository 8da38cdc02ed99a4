#include "install/detail/PrefetchSchedule.h"

#include <algorithm>
#include <utility>

namespace {

// Payloads started ahead of the writer, at most, whatever their size; the helpers
// sleep when that many wait and are woken when a good number of them has been taken,
// not for each one.
constexpr size_t kMostAhead = 256;
constexpr size_t kRefillAt = kMostAhead - 64;
// How far ahead a payload that is asked for is looked for; beyond, it is read where
// it is written.
constexpr size_t kSearch = 4096;

}  // namespace

PrefetchSchedule::PrefetchSchedule(std::vector<const char*> names) : names_(std::move(names)) {}

bool PrefetchSchedule::MayStart() const {
  return !paused_ && nextToStart_ < names_.size() && ahead_.size() < kMostAhead;
}

std::shared_ptr<PrefetchJob> PrefetchSchedule::StartNext() {
  auto job = std::make_shared<PrefetchJob>();
  job->index = nextToStart_++;
  job->name = names_[job->index];
  ahead_.push_back(job);
  return job;
}

void PrefetchSchedule::StartFrom(size_t index) { nextToStart_ = std::max(nextToStart_, index); }

bool PrefetchSchedule::Resume() { return std::exchange(paused_, false); }

std::optional<size_t> PrefetchSchedule::Find(std::string_view name) const {
  size_t start = ahead_.empty() ? nextToStart_ : ahead_.front()->index;
  size_t end = std::min(names_.size(), start + kSearch);
  for (size_t found = start; found < end; ++found) {
    if (names_[found] == name) return found;
  }
  return std::nullopt;
}

std::shared_ptr<PrefetchJob> PrefetchSchedule::TakePassed(size_t end) {
  if (ahead_.empty() || ahead_.front()->index >= end) return nullptr;
  std::shared_ptr<PrefetchJob> job = std::move(ahead_.front());
  ahead_.pop_front();
  return job;
}

std::shared_ptr<PrefetchJob> PrefetchSchedule::TakeHead() {
  std::shared_ptr<PrefetchJob> job = std::move(ahead_.front());
  ahead_.pop_front();
  current_ = job.get();
  return job;
}

bool PrefetchSchedule::Refill(size_t before) const {
  return before > kRefillAt && ahead_.size() <= kRefillAt;
}

bool PrefetchSchedule::IsHead(const PrefetchJob& job) const {
  if (current_ != nullptr) return current_ == &job;
  return !ahead_.empty() && ahead_.front().get() == &job;
}

void PrefetchSchedule::EndWriting(const PrefetchJob& job) {
  if (current_ == &job) current_ = nullptr;
}
