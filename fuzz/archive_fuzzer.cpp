// A payload archive's layout in any bytes: the check of head, tail and index must
// accept exactly the layouts whose every entry lies between head and index, in order
// and without overlap, which is checked here again from the bytes, entry by entry; and
// an archive it accepts, opened from a file, must give each entry as the bytes hold it.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "install/PayloadArchive.h"

namespace {

uint64_t Little64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  uint64_t count = 0;
  uint64_t index = 0;
  std::string hash;
  std::string why;
  bool valid = PayloadArchive::Check(
      [data, size](uint64_t offset, void* out, size_t length) {
        if (offset > size || length > size - offset) return false;
        std::memcpy(out, data + offset, length);
        return true;
      },
      size, &count, &index, &hash, &why);
  if (valid != why.empty()) std::abort();
  if (!valid) return 0;
  if (index < PayloadArchive::kHeadSize || index > size ||
      (size - index - PayloadArchive::kTailSize) != count * PayloadArchive::kEntrySize) {
    std::abort();
  }
  uint64_t end = PayloadArchive::kHeadSize;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + index + i * PayloadArchive::kEntrySize;
    uint64_t offset = Little64(entry);
    uint64_t length = Little64(entry + 8);
    if (offset < end || offset > index || length > index - offset) std::abort();
    end = offset + length;
  }

  const std::string path = fuzzsupport::ScratchFolder() + "/payloads.dat";
  fuzzsupport::WriteBytes(path, data, size);
  PayloadArchive archive;
  if (!archive.Open(HostPath(path), &why) || archive.Count() != count ||
      archive.IndexHash() != hash) {
    std::abort();
  }
  for (uint64_t number = 1; number <= count && number <= 64; ++number) {
    PayloadArchive::Entry got;
    if (!archive.GetEntry(number, &got)) std::abort();
    const uint8_t* entry = data + index + (number - 1) * PayloadArchive::kEntrySize;
    if (got.offset != Little64(entry) || got.length != Little64(entry + 8)) std::abort();
    std::string bytes(static_cast<size_t>(got.length), '\0');
    if (archive.ReadAt(got.offset, bytes.data(), static_cast<long>(bytes.size())) !=
            static_cast<long>(bytes.size()) ||
        std::memcmp(bytes.data(), data + got.offset, bytes.size()) != 0) {
      std::abort();
    }
  }
  if (archive.GetEntry(count + 1, nullptr)) std::abort();
  return 0;
}
