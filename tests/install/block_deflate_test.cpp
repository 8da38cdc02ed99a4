// Compression of large forks in blocks: the same stream for every number of threads,
// one that zlib and ISA-L both restore exactly, at every length around the block
// boundaries; and a failing source or sink ends it with false.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pack/BlockDeflate.h"
#include "install/PayloadDecoder.h"

namespace {

using Bytes = std::string;

// Text, runs and noise, so that blocks reach back into the one before them.
Bytes Mixed(size_t size, unsigned seed) {
  // The standard fixes the sequence mt19937 gives for a seed, so one size and seed make the same
  // bytes on every run.
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    switch (random() % 3) {
      case 0:
        for (int i = 0; i < 3000; ++i) out.push_back(static_cast<char>(random()));
        break;
      case 1:
        out.append(random() % 5000, 'z');
        break;
      default:
        out += "record " + std::to_string(random() % 500) + " repeats across blocks\n";
    }
  }
  // The last piece can run past size, so it is cut to fit. Size 0 never enters the loop and gives
  // an empty string.
  out.resize(size);
  return out;
}

// Gives nullopt when DeflateInBlocks returns false. The feed caps what one source call hands over,
// so reads need not line up with the blocks.
std::optional<Bytes> Deflated(const Bytes& data, int threads, long feed = 100000) {
  size_t offset = 0;
  BlockSource source = [&](uint8_t* into, long room) -> long {
    // Once offset reaches the end this is 0, which is how the source says that no data is left.
    size_t count =
        std::min({static_cast<size_t>(room), static_cast<size_t>(feed), data.size() - offset});
    std::memcpy(into, data.data() + offset, count);
    offset += count;
    return static_cast<long>(count);
  };
  Bytes out;
  BlockSink sink = [&](const uint8_t* bytes, size_t size) {
    out.append(reinterpret_cast<const char*>(bytes), size);
    return true;
  };
  if (!DeflateInBlocks(source, sink, threads)) return std::nullopt;
  return out;
}

std::optional<Bytes> Inflated(PayloadDecoder::Kind kind, const Bytes& stream) {
  std::unique_ptr<PayloadDecoder> decoder = PayloadDecoder::Make(kind);
  const uint8_t* input = reinterpret_cast<const uint8_t*>(stream.data());
  size_t left = stream.size();
  std::vector<uint8_t> room(1 << 20);
  Bytes out;
  for (;;) {
    size_t produced = 0;
    // Decode moves input forward and lowers left itself, so the loop only has to empty room after
    // each call.
    PayloadDecoder::Result result =
        decoder->Decode(&input, &left, room.data(), room.size(), &produced);
    out.append(reinterpret_cast<const char*>(room.data()), produced);
    // Bytes left over after the end of the stream count as a failure, so a stream with a tail
    // behind it is not taken as restored.
    if (result == PayloadDecoder::Result::kEnd)
      return left == 0 ? std::optional(out) : std::nullopt;
    // With no input left and nothing produced, another call could not get further. Without this
    // test a stream cut short would loop forever.
    if (result == PayloadDecoder::Result::kError || (left == 0 && produced == 0)) {
      return std::nullopt;
    }
  }
}

TEST(BlockDeflate, SameStreamOnAnyNumberOfThreadsThatEveryDecoderRestores) {
  const size_t block = kDeflateBlockSize;
  // Nothing, a single byte, both sides of the first boundary, whole blocks only, and several
  // blocks with a short last one.
  for (size_t size :
       {size_t{0}, size_t{1}, block - 1, block, block + 1, 3 * block, 5 * block + 777}) {
    SCOPED_TRACE(size);
    const Bytes data = Mixed(size, static_cast<unsigned>(size));
    std::optional<Bytes> one = Deflated(data, 1);
    ASSERT_TRUE(one);
    for (int threads : {2, 3, 16}) {
      // The feed differs from that of the single-threaded run too, 4096 against 100000, so the
      // stream may not depend on the size of the reads either.
      std::optional<Bytes> many = Deflated(data, threads, 4096);
      ASSERT_TRUE(many);
      EXPECT_TRUE(*many == *one) << threads << " threads";
    }
    for (PayloadDecoder::Kind kind : {PayloadDecoder::Kind::kZlib, PayloadDecoder::Kind::kIsal}) {
      // Only the single-threaded stream is decoded, since the others were just found equal to it.
      std::optional<Bytes> back = Inflated(kind, *one);
      ASSERT_TRUE(back);
      EXPECT_TRUE(*back == data);
    }
  }
}

TEST(BlockDeflate, PrimedBlocksCompressAsWellAsOneStreamNearly) {
  const Bytes data = Mixed(6 * kDeflateBlockSize, 9);
  // compressBound gives the worst case, which sizes the buffer. compress then overwrites bound
  // with the real length, and the last check compares against that.
  uLongf bound = compressBound(data.size());
  std::vector<Bytef> whole(bound);
  ASSERT_EQ(
      compress(whole.data(), &bound, reinterpret_cast<const Bytef*>(data.data()), data.size()),
      Z_OK);
  std::optional<Bytes> blocks = Deflated(data, 4);
  ASSERT_TRUE(blocks);
  // Without the dictionaries each block would start cold; with them the cost is the
  // few bytes that end each block.
  EXPECT_LT(blocks->size(), bound + bound / 200);
}

TEST(BlockDeflate, FailingSourceOrSinkEndsWithFalse) {
  const Bytes data = Mixed(3 * kDeflateBlockSize, 3);
  for (int threads : {1, 4}) {
    long calls = 0;
    BlockSource failing = [&](uint8_t* into, long room) -> long {
      // Twenty calls give at most 20 * 65536 = 1310720 bytes, then the source fails with data
      // already handed over.
      if (++calls > 20) return -1;
      std::memset(into, 'a', static_cast<size_t>(std::min(room, 65536L)));
      return std::min(room, 65536L);
    };
    BlockSink keep = [](const uint8_t*, size_t) { return true; };
    EXPECT_FALSE(DeflateInBlocks(failing, keep, threads));

    size_t offset = 0;
    BlockSource whole = [&](uint8_t* into, long room) -> long {
      size_t count = std::min(static_cast<size_t>(room), data.size() - offset);
      std::memcpy(into, data.data() + offset, count);
      offset += count;
      return static_cast<long>(count);
    };
    int sunk = 0;
    // Takes the first piece and refuses the second: sunk becomes 1, then 2, and 2 < 2 is false.
    // The failure thus comes after some output was accepted.
    BlockSink full = [&](const uint8_t*, size_t) { return ++sunk < 2; };
    EXPECT_FALSE(DeflateInBlocks(whole, full, threads));
  }
}

}  // namespace
