// The "._NAME" AppleDouble sidecar in any bytes: first the format parser alone, then
// the sidecar read from disk as the file layer reads it, changed (which may rewrite it
// into the standard layout) and read again. What was read before the change must come
// back after it, apart from the Finder information that was changed.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "platform/fs/AppleDouble.h"
#include "platform/fs/detail/Sidecar.h"

namespace {

using platform::fs::FinderInfo;
using platform::fs::Sidecar;

std::string ReadWholeResourceFork(const Sidecar& sidecar) {
  std::string fork;
  char block[4096];
  for (;;) {
    size_t done = 0;
    if (sidecar.ReadResource(fork.size(), block, sizeof block, &done) != noErr) std::abort();
    if (done == 0) break;
    fork.append(block, done);
  }
  if (fork.size() != sidecar.ResourceLength()) std::abort();
  return fork;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::fs::AppleDoubleLayout layout;
  size_t tableSize = platform::fs::AppleDoubleTableSize(data, size);
  if (tableSize != 0 && tableSize <= size &&
      platform::fs::ParseAppleDouble(data, tableSize, size, &layout)) {
    if (layout.hasFinderInfo && layout.finderInfoOffset + 32 > size) std::abort();
    if (layout.hasResourceFork && layout.resourceOffset + layout.resourceLength > size) {
      std::abort();
    }
  }

  static const std::string folder = [] {
    std::string path = fuzzsupport::ScratchFolder() + "/sidecar";
    std::filesystem::create_directories(path);
    return path;
  }();
  const std::string object = folder + "/object";
  fuzzsupport::WriteBytes(object, nullptr, 0);
  fuzzsupport::WriteBytes(folder + "/._object", data, size);

  Sidecar before;
  before.OpenForReading(object);
  if (before.ResourceLength() > size) std::abort();
  const std::string fork = ReadWholeResourceFork(before);
  FinderInfo changed = before.GetFinderInfo();
  changed[0] ^= 0x5A;

  Sidecar update;
  if (update.OpenForUpdate(object) != noErr) std::abort();
  if (update.ResourceLength() != fork.size()) std::abort();
  update.SetFinderInfo(changed);
  if (update.Commit() != noErr) std::abort();

  Sidecar after;
  after.OpenForReading(object);
  if (after.GetFinderInfo() != changed || ReadWholeResourceFork(after) != fork) std::abort();
  return 0;
}
