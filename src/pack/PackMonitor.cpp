/*
 * Keeps two process-wide callbacks, each a function with its context in atomics, that are read
 * without a lock; with no function set, a chunk report answers true and packing goes on.
 */
#include "pack/PackMonitor.h"

#include <atomic>

namespace {

std::atomic<PackChunkFunction> chunkFunction{nullptr};
std::atomic<void*> chunkContext{nullptr};
std::atomic<PackedFileFunction> fileFunction{nullptr};
std::atomic<void*> fileContext{nullptr};

}  // namespace

void SetPackChunkCallback(PackChunkFunction function, void* context) {
  // Null goes in first and the function last, so a thread that loads the new function finds its
  // context already stored.
  chunkFunction = nullptr;
  chunkContext = context;
  chunkFunction = function;
}

bool ReportPackedChunk(long bytes) {
  PackChunkFunction function = chunkFunction;
  return function == nullptr || function(bytes, chunkContext);
}

void SetPackedFileCallback(PackedFileFunction function, void* context) {
  fileFunction = nullptr;
  fileContext = context;
  fileFunction = function;
}

bool PackedFilesWatched() { return fileFunction.load() != nullptr; }

void ReportPackedFile(const HostPath& path, const std::string& hash) {
  PackedFileFunction function = fileFunction;
  if (function != nullptr) function(path, hash, fileContext);
}
