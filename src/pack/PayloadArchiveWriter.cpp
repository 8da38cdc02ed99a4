/*
 * Turns payloads that several threads write at once into one file: head, payloads in number order,
 * index, tail. A thread calls Begin, Write and Close on its own Payload; the one whose number
 * equals next_ writes into the file, while the others hold their bytes in held_, then in closed_
 * once complete. Closing the next payload adds its index entry and drains the closed ones that
 * follow. Methods named Locked expect lock_ to be held, and failed_ stays set, so one failure ends
 * the archive.
 */
#include "pack/PayloadArchiveWriter.h"

#include <cstring>
#include <utility>

#include "install/PayloadArchive.h"

namespace {

void PutLittle64(uint64_t value, uint8_t* out) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two digits make a byte: "a3" gives 10 << 4 | 3 = 163. Upper-case digits are refused, as HexValue
// takes only lower case.
bool HashBytes(const std::string& hex, uint8_t* out) {
  if (hex.size() != 64) return false;
  for (size_t i = 0; i < 32; ++i) {
    int high = HexValue(hex[2 * i]);
    int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

using Head = std::array<uint8_t, PayloadArchive::kHeadSize>;

Head MakeHead() {
  Head head{};
  std::memcpy(head.data(), PayloadArchive::kHeadMagic, 8);
  PutLittle64(PayloadArchive::kVersion, head.data() + 8);
  return head;
}

}  // namespace

PayloadArchiveWriter::PayloadArchiveWriter(size_t budget) : budget_(budget) {}

PayloadArchiveWriter::~PayloadArchiveWriter() {
  Fail();
  if (file_ != nullptr) fclose(file_);
}

bool PayloadArchiveWriter::Create(const HostPath& path) {
  // Made in place ("x": only where nothing has the name, never through a link), as a
  // payload file is: the bundle is built in a folder of its own.
  file_ = OpenStdFile(path, "wbx");
  if (file_ == nullptr) return false;
  path_ = path;
  const Head head = MakeHead();
  std::lock_guard<std::mutex> hold(lock_);
  return WriteLocked(head.data(), head.size());
}

bool PayloadArchiveWriter::WriteLocked(const void* data, size_t size) {
  if (failed_ || file_ == nullptr) return false;
  if (size > 0 && fwrite(data, 1, size, file_) != size) {
    // After a short write end_ and fileHash_ no longer match the file, so nothing more may follow.
    failed_ = true;
    turn_.notify_all();
    return false;
  }
  fileHash_.Update(data, size);
  end_ += size;
  return true;
}

bool PayloadArchiveWriter::AddEntryLocked(uint64_t offset, uint64_t length,
                                          const std::string& hashHex) {
  // An entry is the offset at byte 0, the length at 8 and the 32 hash bytes at 16; it carries no
  // number, so its place in index_ gives it.
  uint8_t entry[PayloadArchive::kEntrySize];
  PutLittle64(offset, entry);
  PutLittle64(length, entry + 8);
  if (!HashBytes(hashHex, entry + 16)) return false;
  index_.insert(index_.end(), entry, entry + sizeof entry);
  ++next_;
  turn_.notify_all();
  return true;
}

bool PayloadArchiveWriter::Begin(uint64_t number, Payload* payload) {
  *payload = Payload();
  payload->owner_ = this;
  payload->number_ = number;
  std::lock_guard<std::mutex> hold(lock_);
  if (failed_ || number < next_ || closed_.count(number) != 0) {
    failed_ = true;
    turn_.notify_all();
    return false;
  }
  if (number == next_) {
    payload->direct_ = true;
    payload->offset_ = end_;
  }
  return true;
}

bool PayloadArchiveWriter::Payload::TakeTurnLocked() {
  PayloadArchiveWriter& owner = *owner_;
  if (direct_ || owner.next_ != number_) return true;
  // Its turn came while it was held: what was held goes first.
  direct_ = true;
  offset_ = owner.end_;
  owner.heldBytes_ -= held_.size();
  bool written = owner.WriteLocked(held_.data(), held_.size());
  std::string().swap(held_);
  return written;
}

bool PayloadArchiveWriter::Payload::Write(const void* data, size_t size) {
  PayloadArchiveWriter& owner = *owner_;
  hash_.Update(data, size);
  length_ += size;
  std::unique_lock<std::mutex> hold(owner.lock_);
  // A payload that is next is never stopped here, however full the budget, since the others wait
  // for it to move next_ on. With a budget of 64 MiB and 60 held, a write of 8 by a payload that
  // is not next waits.
  if (!direct_ && owner.next_ != number_ && owner.heldBytes_ + size > owner.budget_) {
    owner.turn_.wait(hold, [&] { return owner.failed_ || owner.next_ == number_; });
  }
  if (owner.failed_ || !TakeTurnLocked()) return false;
  if (direct_) return owner.WriteLocked(data, size);
  held_.append(static_cast<const char*>(data), size);
  owner.heldBytes_ += size;
  return true;
}

bool PayloadArchiveWriter::Payload::Close() {
  PayloadArchiveWriter& owner = *owner_;
  std::string hex = hash_.FinishHex();
  std::lock_guard<std::mutex> hold(owner.lock_);
  if (owner.failed_ || !TakeTurnLocked()) return false;
  if (direct_) {
    if (!owner.AddEntryLocked(offset_, length_, hex)) return false;
    return owner.DrainLocked();
  }
  // These bytes stay counted in heldBytes_ until DrainLocked writes them.
  Held held;
  held.bytes = std::move(held_);
  if (!HashBytes(hex, held.hash.data())) return false;
  owner.closed_.emplace(number_, std::move(held));
  return true;
}

// With 2, 3 and 5 closed, closing 1 moves next_ to 2; the loop writes 2 and 3 and stops at 4,
// leaving 5 in closed_. Payload 4, if begun, puts what it holds into the file at its own next
// Write or Close.
bool PayloadArchiveWriter::DrainLocked() {
  for (auto it = closed_.find(next_); it != closed_.end(); it = closed_.find(next_)) {
    Held held = std::move(it->second);
    closed_.erase(it);
    heldBytes_ -= held.bytes.size();
    const uint64_t offset = end_;
    if (!WriteLocked(held.bytes.data(), held.bytes.size())) return false;
    uint8_t entry[PayloadArchive::kEntrySize];
    PutLittle64(offset, entry);
    PutLittle64(held.bytes.size(), entry + 8);
    std::memcpy(entry + 16, held.hash.data(), held.hash.size());
    index_.insert(index_.end(), entry, entry + sizeof entry);
    ++next_;
  }
  turn_.notify_all();
  return true;
}

void PayloadArchiveWriter::Fail() {
  std::lock_guard<std::mutex> hold(lock_);
  failed_ = true;
  turn_.notify_all();
}

bool PayloadArchiveWriter::Finish(uint64_t* count, std::string* indexHash, std::string* fileHash) {
  std::lock_guard<std::mutex> hold(lock_);
  // A payload still in closed_ waits for a lower number that never came.
  if (failed_ || file_ == nullptr || !closed_.empty()) return false;
  *count = next_ - 1;
  uint8_t tail[PayloadArchive::kTailSize];
  PutLittle64(*count, tail);
  // end_ is taken before the index is written, so it is the offset where the index starts.
  PutLittle64(end_, tail + 8);
  std::memcpy(tail + 16, PayloadArchive::kTailMagic, 8);
  const Head head = MakeHead();
  Sha256 index;
  // The index hash covers head, index and tail; payload bytes enter it only through the hashes in
  // their entries.
  index.Update(head.data(), head.size());
  index.Update(index_.data(), index_.size());
  index.Update(tail, sizeof tail);
  if (!WriteLocked(index_.data(), index_.size()) || !WriteLocked(tail, sizeof tail)) return false;
  std::vector<uint8_t>().swap(index_);
  const bool closed = fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) {
    failed_ = true;
    return false;
  }
  *indexHash = index.FinishHex();
  *fileHash = fileHash_.FinishHex();
  return true;
}
