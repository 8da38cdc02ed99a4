#include "install/PayloadPrefetch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "files/ForkFile.h"
#include "files/Interruption.h"
#include "files/NewForkFile.h"
#include "install/BundleManifest.h"
#include "install/Payload.h"

namespace {

// Enough helpers to keep the writer fed: inflating is several times faster than
// making and writing files, so more would only wait.
constexpr int kMostHelpers = 3;
// Payloads started ahead of the writer, at most, whatever their size; the helpers
// sleep when that many wait and are woken when a good number of them has been taken,
// not for each one.
constexpr size_t kMostAhead = 256;
constexpr size_t kRefillAt = kMostAhead - 64;
// How far ahead a payload that is asked for is looked for; beyond, it is read where
// it is written.
constexpr size_t kSearch = 4096;

std::atomic<int> configuredHelpers{-1};
std::atomic<size_t> configuredBudget{1024 * 1024};
std::atomic<size_t> peakWaiting{0};

}  // namespace

void PayloadPrefetch::Configure(int helpers, size_t budget) {
  configuredHelpers = helpers;
  configuredBudget = budget;
}

int PayloadPrefetch::Helpers() {
  int helpers = configuredHelpers;
  if (helpers >= 0) return helpers;
  int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors - 1, 0, kMostHelpers);
}

size_t PayloadPrefetch::Budget() { return configuredBudget; }

size_t PayloadPrefetch::PeakWaiting() { return peakWaiting; }

PayloadPrefetch::PayloadPrefetch(const BundleResources& resources,
                                 std::vector<const std::string*> names)
    : resources_(resources), names_(std::move(names)), budget_(Budget()) {
  peakWaiting = 0;
  int helpers = Helpers();
  if (helpers <= 0 || names_.empty()) return;
  helpers = static_cast<int>(std::min<size_t>(static_cast<size_t>(helpers), names_.size()));
  for (int i = 0; i < helpers; ++i) helpers_.push_back(StartQuietThread([this] { Work(); }));
}

PayloadPrefetch::~PayloadPrefetch() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  work_.notify_all();
  room_.notify_all();
  produced_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

bool PayloadPrefetch::IsHead(const PrefetchJob& job) const {
  if (current_ != nullptr) return current_ == &job;
  return !ahead_.empty() && ahead_.front().get() == &job;
}

void PayloadPrefetch::DropLocked(PrefetchJob& job) {
  job.dropped = true;
  budget_.Remove(job.queued);
  job.queued = 0;
  for (PrefetchPiece& piece : job.pieces) pool_.Recycle(piece);
  job.pieces.clear();
  if (current_ == &job) current_ = nullptr;
  room_.notify_all();
}

void PayloadPrefetch::Work() {
  PrefetchPool::Leftovers leftovers;
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    work_.wait(hold, [&] {
      return stop_ || (!paused_ && nextToStart_ < names_.size() && ahead_.size() < kMostAhead);
    });
    if (stop_) return;
    auto job = std::make_shared<PrefetchJob>();
    job->owner = this;
    job->index = nextToStart_++;
    job->name = names_[job->index];
    job->announced = hints_.Announced(job->index);
    ahead_.push_back(job);
    produced_.notify_all();
    ColdCacheHints::Range announce = hints_.Take(job->index, names_.size());
    pool_.SwapLeftovers(leftovers);
    hold.unlock();
    leftovers.Free();
    ColdCacheHints::Announce(resources_, names_, announce);
    Run(job);
    hold.lock();
  }
}

void PayloadPrefetch::Run(const std::shared_ptr<PrefetchJob>& job) {
  PayloadStream stream(resources_);
  bool placed = true;
  bool opened = stream.OpenPlaced(job->name->c_str(), &placed);
  bool inMemory = !opened || stream.InMemory();
  {
    std::lock_guard<std::mutex> hold(lock_);
    hints_.Saw(opened, inMemory, job->announced);
    job->opening = opened   ? PrefetchJob::Opening::kOpened
                   : placed ? PrefetchJob::Opening::kMissing
                            : PrefetchJob::Opening::kLookUp;
    produced_.notify_all();
  }
  if (!opened) return;
  bool complete = stream.DecodeTo(
      [&](const uint8_t* data, size_t size) {
        PrefetchPiece piece = pool_.NewPiece(size, lock_);
        if (!piece.bytes) return false;
        std::memcpy(piece.bytes.get(), data, size);
        return Push(*job, std::move(piece));
      },
      [&] {
        PrefetchPiece piece;
        piece.restart = true;
        return Push(*job, std::move(piece));
      });
  std::lock_guard<std::mutex> hold(lock_);
  job->finished = true;
  job->complete = complete;
  produced_.notify_all();
}

bool PayloadPrefetch::Push(PrefetchJob& job, PrefetchPiece&& piece) {
  std::unique_lock<std::mutex> hold(lock_);
  size_t size = piece.size;
  bool restart = piece.restart;
  room_.wait(hold, [&] {
    return stop_ || job.dropped || restart || budget_.Admits(size, job.queued == 0 && IsHead(job));
  });
  if (stop_ || job.dropped) {
    pool_.Recycle(piece);
    return false;
  }
  job.pieces.push_back(std::move(piece));
  job.queued += size;
  budget_.Add(size);
  if (budget_.Peak() > peakWaiting) peakWaiting = budget_.Peak();
  produced_.notify_all();
  return true;
}

size_t PayloadPrefetch::FindLocked(const std::string& name) {
  size_t start = ahead_.empty() ? nextToStart_ : ahead_.front()->index;
  size_t end = std::min(names_.size(), start + kSearch);
  size_t found = start;
  while (found < end && *names_[found] != name) ++found;
  if (found == end) return names_.size();
  while (!ahead_.empty() && ahead_.front()->index < found) {
    DropLocked(*ahead_.front());
    pool_.Discard(std::move(ahead_.front()));
    ahead_.pop_front();
  }
  return found;
}

void PayloadPrefetch::Pass(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  paused_ = true;
  size_t found = FindLocked(name);
  if (found == names_.size()) return;
  if (!ahead_.empty() && ahead_.front()->index == found) {
    DropLocked(*ahead_.front());
    pool_.Discard(std::move(ahead_.front()));
    ahead_.pop_front();
  }
  if (nextToStart_ <= found) nextToStart_ = found + 1;
}

std::shared_ptr<PrefetchJob> PayloadPrefetch::Claim(const std::string& name, bool* opened) {
  std::unique_lock<std::mutex> hold(lock_);
  if (paused_) {
    paused_ = false;
    work_.notify_all();
  }
  const size_t before = ahead_.size();
  size_t found = FindLocked(name);
  if (found == names_.size()) return nullptr;
  if (ahead_.empty()) {
    if (nextToStart_ < found) nextToStart_ = found;
    work_.notify_all();
    produced_.wait(hold, [&] { return stop_ || !ahead_.empty(); });
    if (stop_) return nullptr;
  }
  std::shared_ptr<PrefetchJob> job = ahead_.front();
  ahead_.pop_front();
  if (before > kRefillAt && ahead_.size() <= kRefillAt) work_.notify_all();
  current_ = job.get();
  room_.notify_all();
  produced_.wait(hold, [&] { return job->opening != PrefetchJob::Opening::kUnknown; });
  if (job->opening == PrefetchJob::Opening::kLookUp) {
    current_ = nullptr;
    return nullptr;
  }
  *opened = job->opening == PrefetchJob::Opening::kOpened;
  if (!*opened) current_ = nullptr;
  return job;
}

bool PayloadPrefetch::WriteInto(PrefetchJob& job, NewForkFile& fork, Sha256* digest) {
  PayloadPrefetch& owner = *job.owner;
  PrefetchPiece piece;
  std::unique_lock<std::mutex> hold(owner.lock_);
  for (;;) {
    // The block just written goes back to the pool under the same lock as the next
    // is taken.
    owner.pool_.Recycle(piece);
    owner.produced_.wait(hold, [&] { return !job.pieces.empty() || job.finished; });
    if (job.pieces.empty()) return job.complete;
    piece = std::move(job.pieces.front());
    job.pieces.pop_front();
    job.queued -= piece.size;
    owner.budget_.Remove(piece.size);
    owner.room_.notify_all();
    hold.unlock();
    if (digest != nullptr) {
      if (piece.restart) {
        *digest = Sha256();
      } else {
        digest->Update(piece.bytes.get(), piece.size);
      }
    }
    bool written = piece.restart ? fork.SetForkSize(0)
                                 : fork.Write(piece.bytes.get(), static_cast<long>(piece.size)) ==
                                       static_cast<long>(piece.size);
    hold.lock();
    if (!written) {
      owner.pool_.Recycle(piece);
      return false;
    }
  }
}

void PayloadPrefetch::Release(std::shared_ptr<PrefetchJob> claimed) {
  PrefetchJob& job = *claimed;
  PayloadPrefetch& owner = *job.owner;
  std::lock_guard<std::mutex> hold(owner.lock_);
  if (!job.finished || !job.pieces.empty()) owner.DropLocked(job);
  if (owner.current_ == &job) owner.current_ = nullptr;
  owner.room_.notify_all();
  owner.pool_.Discard(std::move(claimed));
}
