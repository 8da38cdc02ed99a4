/*
 * Works out bar values by multiplying before dividing, in long long: 50000 of 100000 nodes give
 * 16383.
 */
#include "ui/ProgressScale.h"

#include <algorithm>

ProgressScale::ProgressScale(int count)
    : count_(std::max(count, 1)), maximum_(std::min(count_, kBarLimit)) {}

int ProgressScale::ValueAfter(long long done) const {
  if (done <= 0) return 0;
  if (done >= count_) return maximum_;
  return static_cast<int>(done * maximum_ / count_);
}
