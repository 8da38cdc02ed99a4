// Packing threads that take files as they are handed over: a builder may hand each
// file over as soon as its node is made, so that the payloads are written while the rest
// of the sources are checked and read, or all of them at once. Each file writes only its own
// payload files, whose names were fixed when it was read, so their bytes depend neither
// on the threads nor on the order in which they are packed. Not copyable; the
// destructor drops what has not started and waits for the threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "files/PathString.h"
#include "pack/ItemPacking.h"

class InstallFile;
class PayloadArchiveWriter;

class PackingPool {
 public:
  // Told of every file packed and how that went, on the thread that packed it, one call
  // at a time.
  using Done = std::function<void(const InstallFile& file, PackOutcome outcome)>;

  // The threads a build of jobs uses: jobs, or one per processor for 0 or less.
  static int Threads(int jobs);

  // Packs into folder on threads threads (at least one), or into archive when there is
  // one (it must outlive the pool): files are then taken in the order they are handed
  // over, which must be the order of their payload names, so that the payload the
  // archive needs next is always being packed.
  PackingPool(const HostPath& folder, int threads, Done done,
              PayloadArchiveWriter* archive = nullptr);
  ~PackingPool();
  PackingPool(const PackingPool&) = delete;
  PackingPool& operator=(const PackingPool&) = delete;

  // Hands a file over; it must stay alive and unchanged in what packing reads until
  // Finish returns.
  void Add(InstallFile* file);
  // Waits until every file handed over is packed and stops the threads; true when all
  // were packed.
  bool Finish();

 private:
  void Work();
  void Stop(bool dropWaiting);

  HostPath folder_;
  Done done_;
  PayloadArchiveWriter* archive_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<InstallFile*> waiting_;
  bool closed_ = false;
  bool allPacked_ = true;
  std::mutex doneLock_;
  std::vector<std::thread> threads_;
};
