// The decoded bytes that wait at once, kept within a budget: a helper waits for room,
// except for the payload being written when nothing of it waits, so that the
// installation always moves. Guarded by the prefetch's lock.
#pragma once

#include <algorithm>
#include <cstddef>

class PrefetchBudget {
 public:
  explicit PrefetchBudget(size_t most) : most_(most) {}

  // Whether size more bytes may wait; written: they are of the payload being written
  // and nothing of it waits.
  bool Admits(size_t size, bool written) const { return waiting_ + size <= most_ || written; }
  void Add(size_t size) {
    waiting_ += size;
    peak_ = std::max(peak_, waiting_);
  }
  void Remove(size_t size) { waiting_ -= size; }
  // The most bytes that waited at once.
  size_t Peak() const { return peak_; }

 private:
  const size_t most_;
  size_t waiting_ = 0;
  size_t peak_ = 0;
};
