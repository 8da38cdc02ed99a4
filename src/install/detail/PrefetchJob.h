// One payload decoded ahead, as the parts of the prefetch (install/PayloadPrefetch.h)
// share it: what a helper has decoded of it that the writer has not yet written, and
// how far the helper got. Every field is guarded by the prefetch's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class PayloadPrefetch;

// Decoded bytes of a job, or the mark of a restart.
struct PrefetchPiece {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  bool pooled = false;   // bytes is a block of kPayloadBlock, to be reused
  bool restart = false;  // the fork starts again from nothing
};

struct PrefetchJob {
  enum class Opening { kUnknown, kOpened, kMissing, kLookUp };
  PayloadPrefetch* owner = nullptr;
  size_t index = 0;  // among the payloads in the order the installation asks for them
  const char* name = nullptr;
  Opening opening = Opening::kUnknown;
  std::deque<PrefetchPiece> pieces;
  size_t queued = 0;  // decoded bytes of this job that wait
  bool finished = false;
  bool complete = false;
  bool dropped = false;
  bool announced = false;  // the host was told that it will be read
};
