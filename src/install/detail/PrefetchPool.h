// The memory that decoded bytes wait in. Decoded bytes come in blocks of at most
// kPayloadBlock; a piece that fills a good part of one is copied into a block kept for
// reuse, so that a large fork moves through the same few blocks instead of memory that
// is taken and given back for each of them. What the writer is done with is freed by a
// helper, on whose side it was allocated: memory that one thread takes and another
// gives back costs the writer the lock of the other thread's malloc arena.
// Guarded by the prefetch's lock: every call is made with it held, except NewPiece,
// which takes it itself only to reuse a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "install/detail/PrefetchJob.h"

class PrefetchPool {
 public:
  // What waits to be freed by a helper.
  struct Leftovers {
    std::vector<std::shared_ptr<PrefetchJob>> jobs;
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    void Free() {
      jobs.clear();
      blocks.clear();
    }
  };

  // A piece of size bytes to copy decoded bytes into; its bytes are null when memory
  // ran out. lock is the prefetch's, not held.
  PrefetchPiece NewPiece(size_t size, std::mutex& lock);
  // Takes a piece's block back, to reuse or for a helper to free.
  void Recycle(PrefetchPiece& piece);
  // Takes a job the writer is done with, for a helper to free.
  void Discard(std::shared_ptr<PrefetchJob> job);
  // Exchanges what waits to be freed with leftovers, which a helper has freed, so that
  // it frees them once it has let the lock go.
  void SwapLeftovers(Leftovers& leftovers);

 private:
  std::vector<std::unique_ptr<uint8_t[]>> spare_;  // blocks of kPayloadBlock to reuse
  Leftovers leftovers_;
};
