/*
 * Decodes scheduled payloads on helper threads while another thread writes the forks. Each helper
 * loops in Work: it starts the next job, and Run decodes that payload and queues its blocks
 * through Push, which waits while the budget has no room. The writing side gets a job by name from
 * Claim, empties its queue with WriteInto and hands it back with Release. Schedule, budget and
 * queues are shared under lock_; work_ wakes helpers waiting for a job, room_ those waiting to
 * queue a block, and produced_ the writing side.
 */
#include "install/PayloadPrefetch.h"

#include <algorithm>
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

}  // namespace

PayloadPrefetch::PayloadPrefetch(const PayloadSource& payloads, std::vector<const char*> names,
                                 int helpers, size_t budget)
    : payloads_(payloads), schedule_(std::move(names)), budget_(budget) {
  if (helpers < 0) helpers = HelpersBesideTheWriter(kMostHelpers);
  if (helpers <= 0 || schedule_.Count() == 0) return;
  // No more threads than payloads: two names with three helpers allowed start two.
  helpers = static_cast<int>(std::min<size_t>(static_cast<size_t>(helpers), schedule_.Count()));
  for (int i = 0; i < helpers; ++i) helpers_.push_back(StartQuietThread([this] { Work(); }));
}

PayloadPrefetch::~PayloadPrefetch() {
  {
    // Set under the lock, so that a thread between testing its condition and going to sleep cannot
    // miss the wake-up.
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  work_.notify_all();
  room_.notify_all();
  produced_.notify_all();
  // The helpers use this object's members, so they must have ended before those are destroyed.
  for (std::thread& helper : helpers_) helper.join();
}

// Call with lock_ held. A helper still decoding the job sees dropped in its next Push and stops;
// the budget gets back exactly what was still queued.
void PayloadPrefetch::DropLocked(PrefetchJob& job) {
  job.dropped = true;
  budget_.Remove(job.queued);
  job.queued = 0;
  for (PrefetchPiece& piece : job.pieces) pool_.Recycle(piece);
  job.pieces.clear();
  schedule_.EndWriting(job);
  room_.notify_all();
}

void PayloadPrefetch::Work() {
  PrefetchPool::Leftovers leftovers;
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    work_.wait(hold, [&] { return stop_ || schedule_.MayStart(); });
    if (stop_) return;
    std::shared_ptr<PrefetchJob> job = schedule_.StartNext();
    job->owner = this;
    job->announced = hints_.Announced(job->index);
    produced_.notify_all();
    ColdCacheHints::Range announce = hints_.Take(job->index, schedule_.Count());
    // Swapped under the lock but freed after it is let go, so that other threads do not wait for
    // the freeing.
    pool_.SwapLeftovers(leftovers);
    hold.unlock();
    leftovers.Free();
    ColdCacheHints::Announce(payloads_, schedule_.Names(), announce);
    Run(job);
    hold.lock();
  }
}

void PayloadPrefetch::Run(const std::shared_ptr<PrefetchJob>& job) {
  PayloadStream stream(payloads_);
  bool placed = true;
  bool opened = stream.OpenPlaced(job->name, &placed);
  bool inMemory = !opened || stream.InMemory();
  {
    std::lock_guard<std::mutex> hold(lock_);
    hints_.Saw(opened, inMemory, job->announced);
    // Claim waits for this value. kLookUp makes it return null, as only a full look-up could find
    // the payload.
    job->opening = opened   ? PrefetchJob::Opening::kOpened
                   : placed ? PrefetchJob::Opening::kMissing
                            : PrefetchJob::Opening::kLookUp;
    produced_.notify_all();
  }
  if (!opened) return;
  bool complete = stream.DecodeTo(
      [&](const uint8_t* data, size_t size) {
        // The bytes are copied because the piece stays queued after this call. Without memory for
        // it the decoding stops and the job ends incomplete.
        PrefetchPiece piece = pool_.NewPiece(size, lock_);
        if (!piece.bytes) return false;
        std::memcpy(piece.bytes.get(), data, size);
        return Push(*job, std::move(piece));
      },
      [&] {
        // The restart travels in the queue as a piece without bytes, so the writer empties the
        // fork after the blocks of the first attempt and before those of the second.
        PrefetchPiece piece;
        piece.restart = true;
        return Push(*job, std::move(piece));
      });
  std::lock_guard<std::mutex> hold(lock_);
  // Set after the last Push, so an empty queue together with finished means that nothing more will
  // come.
  job->finished = true;
  job->complete = complete;
  produced_.notify_all();
}

size_t PayloadPrefetch::PeakWaiting() {
  std::lock_guard<std::mutex> hold(lock_);
  return budget_.Peak();
}

bool PayloadPrefetch::Push(PrefetchJob& job, PrefetchPiece&& piece) {
  std::unique_lock<std::mutex> hold(lock_);
  size_t size = piece.size;
  bool restart = piece.restart;
  room_.wait(hold, [&] {
    return stop_ || job.dropped || restart ||
           budget_.Admits(size, job.queued == 0 && schedule_.IsHead(job));
  });
  // Tested before queuing, since a dropped job has already given its bytes back to the budget.
  if (stop_ || job.dropped) {
    pool_.Recycle(piece);
    return false;
  }
  job.pieces.push_back(std::move(piece));
  job.queued += size;
  budget_.Add(size);
  produced_.notify_all();
  return true;
}

std::optional<size_t> PayloadPrefetch::FindLocked(std::string_view name) {
  std::optional<size_t> found = schedule_.Find(name);
  if (found) DropPassed(*found);
  return found;
}

void PayloadPrefetch::DropPassed(size_t end) {
  while (std::shared_ptr<PrefetchJob> job = schedule_.TakePassed(end)) {
    DropLocked(*job);
    pool_.Discard(std::move(job));
  }
}

void PayloadPrefetch::Pass(std::string_view name) {
  std::lock_guard<std::mutex> hold(lock_);
  schedule_.Pause();
  std::optional<size_t> found = schedule_.Find(name);
  if (!found) return;
  // One past the named payload, so that its own job is dropped too; FindLocked stops short of it
  // because Claim still wants that job.
  DropPassed(*found + 1);
  schedule_.StartFrom(*found + 1);
}

// Null means that the caller gets no job and *opened is untouched; a job with *opened false means
// that the payload is missing.
std::shared_ptr<PrefetchJob> PayloadPrefetch::Claim(std::string_view name, bool* opened) {
  std::unique_lock<std::mutex> hold(lock_);
  if (schedule_.Resume()) work_.notify_all();
  const size_t before = schedule_.AheadCount();
  std::optional<size_t> found = FindLocked(name);
  if (!found) return nullptr;
  if (schedule_.NothingAhead()) {
    schedule_.StartFrom(*found);
    work_.notify_all();
    // The wait lets go of the lock, so that a helper can start the job just scheduled.
    produced_.wait(hold, [&] { return stop_ || !schedule_.NothingAhead(); });
    if (stop_) return nullptr;
  }
  std::shared_ptr<PrefetchJob> job = schedule_.TakeHead();
  if (schedule_.Refill(before)) work_.notify_all();
  room_.notify_all();
  produced_.wait(hold, [&] { return job->opening != PrefetchJob::Opening::kUnknown; });
  if (job->opening == PrefetchJob::Opening::kLookUp) {
    schedule_.EndWriting(*job);
    return nullptr;
  }
  *opened = job->opening == PrefetchJob::Opening::kOpened;
  if (!*opened) schedule_.EndWriting(*job);
  return job;
}

// Only for a job that Claim reported as opened: any other gets neither pieces nor finished, and
// the wait below would not end.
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
    // The room is given back before the block is written, so a helper can queue the next one
    // during the write.
    owner.budget_.Remove(piece.size);
    owner.room_.notify_all();
    hold.unlock();
    if (digest != nullptr) {
      // Fork and digest start afresh together, so the digest covers just the bytes that remain in
      // the fork.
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
  // A job left early, as after a failed write, may still have a helper decoding it or blocks
  // queued. DropLocked also calls EndWriting, which must therefore bear a second call for the same
  // job.
  if (!job.finished || !job.pieces.empty()) owner.DropLocked(job);
  owner.schedule_.EndWriting(job);
  owner.room_.notify_all();
  // Comes last because job refers to what claimed holds.
  owner.pool_.Discard(std::move(claimed));
}
