/*
 * Announces upcoming payloads while reads look cold: Saw keeps that state, Take turns it into a
 * range not yet announced, Announce passes it on.
 */
#include "install/detail/ColdCacheHints.h"

#include <algorithm>

#include "install/Payload.h"

namespace {

constexpr size_t kReadAhead = 64;

}  // namespace

ColdCacheHints::Range ColdCacheHints::Take(size_t index, size_t count) {
  Range range{announced_, announced_};
  if (cold_) {
    // With count 200, index 0 gives 1 up to 65, and index 1 then just 65.
    range.from = std::max(announced_, index + 1);
    range.to = std::min(count, index + 1 + kReadAhead);
    announced_ = std::max(announced_, range.to);
  }
  return range;
}

void ColdCacheHints::Announce(const PayloadSource& payloads, const std::vector<const char*>& names,
                              Range range) {
  for (size_t i = range.from; i < range.to; ++i) {
    PayloadStream::Advise(payloads, names[i]);
  }
}

void ColdCacheHints::Saw(bool opened, bool inMemory, bool announced) {
  if (!inMemory) {
    cold_ = true;
  } else if (opened && !announced) {
    // An announced payload found in memory proves nothing, as the hint may have brought it there.
    cold_ = false;
  }
}
