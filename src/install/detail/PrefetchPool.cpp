/*
 * Decoded bytes travel in pieces whose blocks come back for reuse: NewPiece hands one out, Recycle
 * keeps it as a spare or puts it among the leftovers, and SwapLeftovers passes those on in one
 * exchange.
 */
#include "install/detail/PrefetchPool.h"

#include <new>
#include <utility>

#include "install/Payload.h"

namespace {

constexpr size_t kPooledFrom = kPayloadBlock / 4;
constexpr size_t kMostSpare = 8;

}  // namespace

PrefetchPiece PrefetchPool::NewPiece(size_t size, std::mutex& lock) {
  PrefetchPiece piece;
  piece.size = size;
  // Sizes under a quarter block or over a whole one get memory of their own. Zero still asks for
  // one byte.
  if (size < kPooledFrom || size > kPayloadBlock) {
    piece.bytes.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    return piece;
  }
  piece.pooled = true;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!spare_.empty()) {
      piece.bytes = std::move(spare_.back());
      spare_.pop_back();
      return piece;
    }
  }
  // Allocated at full block size whatever size is, since a later piece may need all of it.
  piece.bytes.reset(new (std::nothrow) uint8_t[kPayloadBlock]);
  return piece;
}

void PrefetchPool::Recycle(PrefetchPiece& piece) {
  if (!piece.bytes) return;
  if (piece.pooled && spare_.size() < kMostSpare) {
    spare_.push_back(std::move(piece.bytes));
  } else {
    leftovers_.blocks.push_back(std::move(piece.bytes));
  }
}

void PrefetchPool::Discard(std::shared_ptr<PrefetchJob> job) {
  leftovers_.jobs.push_back(std::move(job));
}

void PrefetchPool::SwapLeftovers(Leftovers& leftovers) {
  leftovers_.jobs.swap(leftovers.jobs);
  leftovers_.blocks.swap(leftovers.blocks);
}
