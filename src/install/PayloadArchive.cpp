/*
 * Checks a payload archive once as it is opened, then answers look-ups by entry number and reads
 * by offset. Open wraps the file in a Reader for Check, which works out the count and index offset
 * that GetEntry needs to find an entry. A payload's name becomes such a number through
 * EntryNumber, and the entry gives the range to read with ReadAt. When Open fails it drops the
 * file, and GetEntry and ReadAt then report failure.
 */
#include "install/PayloadArchive.h"

#include <cstring>
#include <vector>

#include "files/ForkFile.h"
#include "install/BundleManifest.h"

namespace {

uint64_t Little64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Each byte is widened before its shift: as an int, a byte of 0x80 or more moved up 24 places
// would reach the sign bit.
uint32_t Little32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void ReadEntry(const uint8_t* bytes, PayloadArchive::Entry* entry) {
  entry->offset = Little64(bytes);
  entry->length = Little64(bytes + 8);
  std::memcpy(entry->hash.data(), bytes + 16, entry->hash.size());
}

// Entries are checked this many at a time.
constexpr size_t kEntriesPerRead = 4096;

}  // namespace

bool PayloadArchive::Check(const Reader& read, uint64_t fileSize, uint64_t* count,
                           uint64_t* indexOffset, std::string* indexHash, std::string* why) {
  // Keeps fileSize - kTailSize from wrapping below. The shortest file let through has 40 bytes, an
  // archive with no payloads.
  if (fileSize < kHeadSize + kTailSize) {
    *why = "is too short to be a payload archive";
    return false;
  }
  uint8_t head[kHeadSize];
  uint8_t tail[kTailSize];
  if (!read(0, head, sizeof head) || !read(fileSize - kTailSize, tail, sizeof tail)) {
    *why = "cannot be read";
    return false;
  }
  if (std::memcmp(head, kHeadMagic, 8) != 0 || std::memcmp(tail + 16, kTailMagic, 8) != 0) {
    *why = "is not a payload archive";
    return false;
  }
  if (Little32(head + 8) != kVersion || Little32(head + 12) != 0) {
    *why = "is a payload archive of another version";
    return false;
  }
  const uint64_t entries = Little64(tail);
  const uint64_t index = Little64(tail + 8);
  // The index fills what lies between the payloads and the tail, exactly.
  const uint64_t room = fileSize - kTailSize;
  // The test against room comes before room - index, which could wrap otherwise, and dividing the
  // room instead of multiplying the count leaves nothing to overflow. With 100 bytes of payloads
  // and two entries, index is 116 and room 212, and 96 / 48 gives 2.
  if (index < kHeadSize || index > room || (room - index) % kEntrySize != 0 ||
      (room - index) / kEntrySize != entries) {
    *why = "has an index that does not fit the file";
    return false;
  }
  Sha256 hash;
  hash.Update(head, sizeof head);
  std::vector<uint8_t> block(kEntriesPerRead * kEntrySize);
  uint64_t end = kHeadSize;  // where the entry before ended
  for (uint64_t first = 0; first < entries; first += kEntriesPerRead) {
    // The last read may be shorter: 5000 entries are read as 4096 and then 904.
    const size_t now = static_cast<size_t>(std::min<uint64_t>(kEntriesPerRead, entries - first));
    if (!read(index + first * kEntrySize, block.data(), now * kEntrySize)) {
      *why = "cannot be read";
      return false;
    }
    hash.Update(block.data(), now * kEntrySize);
    for (size_t i = 0; i < now; ++i) {
      Entry entry;
      ReadEntry(block.data() + i * kEntrySize, &entry);
      // Comparing the offset with index first keeps index - entry.offset from wrapping. An empty
      // payload or a gap between two payloads passes; an offset below the end of the entry before
      // does not.
      if (entry.offset < end || entry.offset > index || entry.length > index - entry.offset) {
        *why = "has payload " + std::to_string(first + i + 1) +
               " outside the payloads, or over the one before it";
        return false;
      }
      end = entry.offset + entry.length;
    }
  }
  // The results are stored only from here on, so a failed check leaves them as they were.
  hash.Update(tail, sizeof tail);
  *count = entries;
  *indexOffset = index;
  *indexHash = hash.FinishHex();
  return true;
}

uint64_t PayloadArchive::EntryNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "data";
  constexpr std::string_view kSuffix = ".dat";
  // Leaves at least one character between prefix and suffix, so that digits[0] exists below;
  // "data.dat" is refused here.
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, 4) != kPrefix ||
      name.substr(name.size() - 4) != kSuffix) {
    return 0;
  }
  std::string_view digits = name.substr(4, name.size() - 8);
  // Twenty digits could pass the largest count; nineteen never overflow.
  if (digits.size() > 19 || digits[0] == '0') return 0;
  uint64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    // "data12.dat" gives 1, then 12. As the first digit is not 0, a valid name never gives 0.
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  return number;
}

PayloadArchive::PayloadArchive() = default;

PayloadArchive::~PayloadArchive() = default;

bool PayloadArchive::Open(const HostPath& path, std::string* why) {
  file_ = std::make_unique<ForkFile>();
  file_->SetPath(path);
  if (!file_->OpenDataFork(kForkRead)) {
    *why = "cannot be opened";
    file_.reset();
    return false;
  }
  const long size = file_->GetForkSize();
  ForkFile* file = file_.get();
  Reader read = [file](uint64_t offset, void* data, size_t size) {
    return file->ReadAt(offset, data, static_cast<long>(size)) == static_cast<long>(size);
  };
  // A negative size is caught before the cast, which would make it a huge unsigned one.
  if (size < 0 ||
      !Check(read, static_cast<uint64_t>(size), &count_, &indexOffset_, &indexHash_, why)) {
    if (size < 0) *why = "cannot be read";
    file_.reset();
    return false;
  }
  return true;
}

bool PayloadArchive::GetEntry(uint64_t number, Entry* entry) const {
  if (!file_ || number == 0 || number > count_) return false;
  uint8_t bytes[kEntrySize];
  // Numbers start at 1: with the index at 116, entry 3 is read at 116 + 2 * 48 = 212.
  const uint64_t at = indexOffset_ + (number - 1) * kEntrySize;
  if (file_->ReadAt(at, bytes, sizeof bytes) != static_cast<long>(sizeof bytes)) return false;
  ReadEntry(bytes, entry);
  // Checked again: the file may have changed since it was opened.
  return entry->offset >= kHeadSize && entry->offset <= indexOffset_ &&
         entry->length <= indexOffset_ - entry->offset;
}

long PayloadArchive::ReadAt(uint64_t offset, void* data, long count) const {
  return file_ ? file_->ReadAt(offset, data, count) : -1;
}

bool PayloadArchive::InMemoryAt(uint64_t offset) const {
  return !file_ || file_->InMemoryAt(offset);
}

void PayloadArchive::AdviseRange(uint64_t offset, uint64_t length) const {
  if (file_) file_->AdviseRange(offset, length);
}

std::string EntryHashHex(const PayloadArchive::Entry& entry) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(entry.hash.size() * 2);
  for (uint8_t byte : entry.hash) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}
