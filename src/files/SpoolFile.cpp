/*
 * Gathers text in memory and moves it to a scratch file in blocks. The spool is at all times the
 * first written_ bytes of the file followed by pending_, and both cutting and reading rely on that
 * order.
 */
#include "files/SpoolFile.h"

#include <utility>

#include "platform/fs/ScratchFile.h"

namespace {

constexpr size_t kBlock = 64 * 1024;

}  // namespace

SpoolFile::SpoolFile(HostPath folder) : folder_(std::move(folder)), noFile_(folder_.empty()) {}

SpoolFile::~SpoolFile() = default;

void SpoolFile::Append(std::string_view text) {
  pending_.append(text);
  if (pending_.size() >= kBlock) Flush();
}

void SpoolFile::Flush() {
  // pending_ is kept, so it simply goes on growing in memory.
  if (noFile_) return;
  if (!file_) {
    file_ = platform::fs::ScratchFile::Create(folder_.Bytes());
    if (!file_) {
      noFile_ = true;
      return;
    }
  }
  if (!file_->Append(pending_.data(), pending_.size())) {
    // What did not reach the file is lost; the spool can no longer be read back whole.
    failed_ = true;
    // Cuts off a partly written block, so the file again ends at written_.
    file_->Truncate(written_);
  } else {
    written_ += pending_.size();
  }
  pending_.clear();
}

void SpoolFile::Truncate(uint64_t size) {
  if (size >= Size()) return;
  // With 65536 bytes written and 100 pending, a size of 65586 keeps 50 pending; 1000 drops them
  // all and cuts the file.
  if (size >= written_) {
    pending_.resize(static_cast<size_t>(size - written_));
    return;
  }
  pending_.clear();
  if (file_ && !file_->Truncate(size)) failed_ = true;
  written_ = size;
}

bool SpoolFile::ForEachLine(const std::function<bool(std::string_view line)>& each) const {
  if (failed_) return false;
  std::string text;
  // Lines whole in text from start; what is left is the beginning of the next one.
  auto lines = [&each](std::string& text) {
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!each(std::string_view(text).substr(start, end - start))) return false;
    }
    // A line may run across two blocks, so its beginning waits for the next.
    text.erase(0, start);
    return true;
  };
  std::string block(written_ > 0 ? kBlock : 0, '\0');
  for (uint64_t offset = 0; offset < written_;) {
    int64_t got = file_->ReadAt(offset, block.data(), block.size());
    if (got <= 0) return false;
    offset += static_cast<uint64_t>(got);
    text.append(block.data(), static_cast<size_t>(got));
    // Stopping at the caller's wish is no failure.
    if (!lines(text)) return true;
  }
  text += pending_;
  if (!lines(text)) return true;
  return text.empty();
}
