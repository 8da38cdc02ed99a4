#include "pack/BlockDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "install/ZStream.h"

namespace {

// Deflate looks back at most this far: all a block needs of the one before it.
constexpr size_t kWindow = 32 * 1024;

std::atomic<int> configuredThreads{0};

// A raw deflate state (no zlib header or check: the stream has one of each, written
// around the blocks).
class RawDeflater : public ZStream {
 public:
  RawDeflater() : ZStream(Direction::kDeflate, -15) {}
};

struct Block {
  std::vector<uint8_t> dictionary;
  std::vector<uint8_t> input;
  bool last = false;
  std::vector<uint8_t> output;
  uLong adler = 1;
  uLong length = 0;
  bool done = false;
  bool ok = false;
};

// Every block but the last ends on a byte boundary with an empty stored block and
// leaves the stream open, so the blocks join by concatenation.
bool CompressBlock(RawDeflater& deflater, Block& block) {
  if (!deflater.ok()) return false;
  z_stream& stream = deflater.stream();
  if (deflateReset(&stream) != Z_OK) return false;
  if (!block.dictionary.empty() &&
      deflateSetDictionary(&stream, block.dictionary.data(),
                           static_cast<uInt>(block.dictionary.size())) != Z_OK) {
    return false;
  }
  block.length = block.input.size();
  block.adler =
      adler32(adler32(0L, Z_NULL, 0), block.input.data(), static_cast<uInt>(block.input.size()));
  size_t capacity = deflateBound(&stream, block.input.size()) + 64;
  block.output.resize(capacity);
  stream.next_in = block.input.data();
  stream.avail_in = static_cast<uInt>(block.input.size());
  int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
  size_t produced = 0;
  for (;;) {
    stream.next_out = block.output.data() + produced;
    stream.avail_out = static_cast<uInt>(capacity - produced);
    int status = deflate(&stream, flush);
    produced = capacity - stream.avail_out;
    if (status == Z_STREAM_ERROR) return false;
    if (block.last ? status == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0) {
      break;
    }
    capacity *= 2;
    block.output.resize(capacity);
  }
  block.output.resize(produced);
  // The input is not needed once compressed: only the read-ahead holds memory.
  std::vector<uint8_t>().swap(block.input);
  std::vector<uint8_t>().swap(block.dictionary);
  return true;
}

// Reads one whole block, so that the boundaries depend on the data alone.
bool ReadBlock(const BlockSource& source, Block& block) {
  block.input.resize(kDeflateBlockSize);
  size_t filled = 0;
  while (filled < kDeflateBlockSize) {
    long got = source(block.input.data() + filled, static_cast<long>(kDeflateBlockSize - filled));
    if (got < 0) return false;
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  block.input.resize(filled);
  return true;
}

// The workers of one compression, ended and joined when it goes out of scope.
class BlockWorkers {
 public:
  explicit BlockWorkers(int count) {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~BlockWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  BlockWorkers(const BlockWorkers&) = delete;
  BlockWorkers& operator=(const BlockWorkers&) = delete;

  void Submit(Block* block) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(block);
    }
    workAvailable_.notify_one();
  }

  void Wait(Block& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    blockDone_.wait(lock, [&] { return block.done; });
  }

 private:
  void Work() {
    RawDeflater deflater;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workAvailable_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      Block* block = queue_.front();
      queue_.pop_front();
      lock.unlock();
      bool ok = CompressBlock(deflater, *block);
      lock.lock();
      block->ok = ok;
      block->done = true;
      blockDone_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable blockDone_;
  std::deque<Block*> queue_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

void SetBlockDeflateThreads(int threads) { configuredThreads = threads; }

int BlockDeflateThreads() {
  int threads = configuredThreads;
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(1, threads);
}

bool DeflateInBlocks(const BlockSource& source, const BlockSink& sink, int threads) {
  threads = std::max(1, threads);
  // Two blocks per thread in flight keep every thread busy while the oldest is written.
  const size_t depth = static_cast<size_t>(threads) * 2;
  // Declared before the workers, so that they are joined before the blocks go.
  std::deque<std::unique_ptr<Block>> pending;
  std::unique_ptr<BlockWorkers> workers;
  std::unique_ptr<RawDeflater> serial;
  if (threads > 1) {
    workers = std::make_unique<BlockWorkers>(threads);
  } else {
    serial = std::make_unique<RawDeflater>();
    if (!serial->ok()) return false;
  }

  // Deflate with a 32 KiB window at the default level; 0x9c makes the pair a multiple
  // of 31, as zlib writes it.
  static const uint8_t kHeader[2] = {0x78, 0x9c};
  if (!sink(kHeader, sizeof kHeader)) return false;
  uLong adler = adler32(0L, Z_NULL, 0);
  bool failed = false;
  auto writeOldest = [&]() {
    Block& block = *pending.front();
    if (workers) workers->Wait(block);
    if (!block.ok || !sink(block.output.data(), block.output.size())) failed = true;
    adler = adler32_combine(adler, block.adler, static_cast<z_off_t>(block.length));
    pending.pop_front();
  };

  auto current = std::make_unique<Block>();
  if (!ReadBlock(source, *current)) return false;
  while (!failed) {
    std::unique_ptr<Block> next;
    if (current->input.size() < kDeflateBlockSize) {
      current->last = true;
    } else {
      next = std::make_unique<Block>();
      if (!ReadBlock(source, *next)) return false;
      if (next->input.empty()) {
        current->last = true;
      } else {
        size_t keep = std::min(kWindow, current->input.size());
        next->dictionary.assign(current->input.end() - static_cast<long>(keep),
                                current->input.end());
      }
    }
    bool last = current->last;
    Block* submitted = current.get();
    pending.push_back(std::move(current));
    if (workers) {
      workers->Submit(submitted);
    } else {
      submitted->ok = CompressBlock(*serial, *submitted);
      submitted->done = true;
    }
    while (!failed && pending.size() >= depth) writeOldest();
    if (last) break;
    current = std::move(next);
  }
  while (!failed && !pending.empty()) writeOldest();
  if (failed) return false;
  const uint8_t check[4] = {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                            static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};
  return sink(check, sizeof check);
}
