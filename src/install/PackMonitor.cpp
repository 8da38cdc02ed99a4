/*
 * Holds the watcher in two atomics that packing threads read without a lock; with no function set,
 * packing goes on.
 */
#include "install/PackMonitor.h"

#include <atomic>

namespace {

std::atomic<PackChunkFunction> chunkFunction{nullptr};
std::atomic<void*> chunkContext{nullptr};

}  // namespace

void SetPackChunkCallback(PackChunkFunction function, void* context) {
  chunkFunction = nullptr;
  chunkContext = context;
  // Stored last, so a thread that reads the new function finds its context in place.
  chunkFunction = function;
}

bool ReportPackedChunk(long bytes) {
  PackChunkFunction function = chunkFunction;
  return function == nullptr || function(bytes, chunkContext);
}
