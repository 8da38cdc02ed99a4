/*
 * Runs worker threads over one queue of files guarded by lock_, from construction until Stop joins
 * them. Add wakes one worker; Work takes files from the front and packs them outside the lock, so
 * files start in the order they came but may end in another. Finish lets the queue run empty,
 * while the destructor clears it first.
 */
#include "pack/PackingPool.h"

#include <algorithm>
#include <utility>

#include "install/InstallFile.h"
#include "pack/ItemPacking.h"
#include "pack/PayloadArchiveWriter.h"

int PackingPool::Threads(int jobs) {
  return jobs > 0 ? jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

PackingPool::PackingPool(const HostPath& folder, int threads, Done done,
                         PayloadArchiveWriter* archive)
    : folder_(folder), done_(std::move(done)), archive_(archive) {
  threads_.reserve(static_cast<size_t>(std::max(1, threads)));
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Work(); });
}

// After Finish threads_ is empty, so this neither joins again nor fails the archive.
PackingPool::~PackingPool() { Stop(true); }

void PackingPool::Add(InstallFile* file) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    waiting_.push_back(file);
  }
  ready_.notify_one();
}

bool PackingPool::Finish() {
  Stop(false);
  std::lock_guard<std::mutex> guard(lock_);
  return allPacked_;
}

void PackingPool::Stop(bool dropWaiting) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (dropWaiting) waiting_.clear();
    closed_ = true;
  }
  // Payloads that were dropped never come: threads waiting for their turn in the
  // archive are let go.
  if (dropWaiting && archive_ != nullptr && !threads_.empty()) archive_->Fail();
  ready_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void PackingPool::Work() {
  for (;;) {
    InstallFile* file = nullptr;
    {
      std::unique_lock<std::mutex> guard(lock_);
      ready_.wait(guard, [this] { return closed_ || !waiting_.empty(); });
      // Woken with nothing waiting means closed_ is set; a closed pool with files left goes on
      // until they are packed.
      if (waiting_.empty()) return;
      file = waiting_.front();
      waiting_.pop_front();
    }
    PackOutcome outcome = PackFilePayloads(*file, folder_, archive_);
    if (outcome != PackOutcome::kPacked) {
      std::lock_guard<std::mutex> guard(lock_);
      allPacked_ = false;
    }
    if (done_) {
      // A lock of its own keeps calls to done_ one at a time without holding up Add or workers
      // taking files.
      std::lock_guard<std::mutex> guard(doneLock_);
      done_(*file, outcome);
    }
  }
}
