// The payload decoders and the encoder alone, on buffers in memory: MB/s of decoded
// bytes, each against zlib on the same buffers. Decoding goes as an installation
// decodes: 256 KiB of stream in, 256 KiB of fork out at a time.
//
//   payload_bench [--benchmark_filter=REGEX] [--benchmark_min_time=SECONDS]

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "install/Payload.h"
#include "install/PayloadDecoder.h"
#include "pack/WholePayload.h"

namespace {

using Bytes = std::string;

constexpr size_t kInputBlock = 256 * 1024;
constexpr size_t kOutputBlock = kPayloadBlock;

// The fixed seed and the direct use of mt19937 outputs, whose sequence the standard fixes, give
// the same bytes on each run, so figures from different runs can be compared. Words come from a
// list of 5000, which gives the compressor repeats to find.
Bytes Text(size_t size) {
  std::mt19937 random(1);
  std::vector<std::string> words;
  for (int i = 0; i < 5000; ++i) {
    std::string word;
    for (unsigned n = 2 + random() % 9; n > 0; --n) word += static_cast<char>('a' + random() % 26);
    words.push_back(word);
  }
  Bytes out;
  while (out.size() < size) {
    out += words[random() % words.size()];
    out += random() % 10 == 0 ? '\n' : ' ';
  }
  // The last word usually runs past the requested size, so the text is cut to it.
  out.resize(size);
  return out;
}

Bytes Binary(size_t size) {
  std::mt19937 random(2);
  Bytes out(size, '\0');
  // Only sixteen byte values occur, 0x00, 0x11 and so on to 0xFF: a low nibble of 5 gives 5 * 17 =
  // 85, or 0x55.
  for (char& c : out) c = static_cast<char>((random() & 0x0F) * 17);
  // Zeroes 256 bytes at the start of each 4096, replacing like for like so the size stays the
  // same. The bound of 300 keeps the run inside the buffer.
  for (size_t i = 0; i + 300 < size; i += 4096) out.replace(i, 256, 256, '\0');
  return out;
}

Bytes Random(size_t size) {
  std::mt19937 random(3);
  Bytes out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// The mixture of the bench package: mostly text, some binaries, some compressed files.
Bytes Mixed(size_t size) {
  Bytes out = Text(size * 55 / 100) + Binary(size * 25 / 100);
  // The random part takes what the two rounded shares leave: for 65536 bytes, 36044 of text and
  // 16384 of binary leave 13108.
  out += Random(size - out.size());
  return out;
}

Bytes Data(int kind, size_t size) {
  switch (kind) {
    case 0:
      return Text(size);
    case 1:
      return Binary(size);
    case 2:
      return Random(size);
    default:
      return Mixed(size);
  }
}

const char* KindName(int kind) {
  static const char* kNames[] = {"text", "binary", "random", "mixed"};
  return kNames[kind];
}

Bytes ZlibCompress(const Bytes& data) {
  // compress reads size as the room available and overwrites it with the length written, to which
  // the buffer is then cut.
  uLongf size = compressBound(data.size());
  Bytes out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           data.size());
  out.resize(size);
  return out;
}

struct Buffers {
  Bytes data;
  Bytes stream;
};

// Builds each pair of buffers once and keeps it for the whole process, so the benchmarks of one
// kind and size work on the same bytes. The unique_ptr keeps the returned reference valid.
const Buffers& Prepared(int kind, size_t size) {
  static std::vector<std::unique_ptr<Buffers>> cache(16);
  // The slot records only whether size exceeds 1 MiB, so Sizes may hold just one size on either
  // side of that limit; a second would get the first one's buffers. Kind 3 at 4 MiB uses slot 13
  // of 16.
  size_t slot = static_cast<size_t>(kind) * 4 + (size > (1 << 20) ? 1 : 0);
  if (!cache[slot]) {
    auto buffers = std::make_unique<Buffers>();
    buffers->data = Data(kind, size);
    buffers->stream = ZlibCompress(buffers->data);
    cache[slot] = std::move(buffers);
  }
  return *cache[slot];
}

void Label(benchmark::State& state, int kind, size_t size, size_t decoded) {
  // Callers pass the uncompressed length, for encoding too, so all the rates share one measure.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * decoded));
  state.SetLabel(std::string(KindName(kind)) + ", " + std::to_string(size >> 10) + " KiB");
}

// zlib's own one-shot decoder into a buffer of the right size.
void BM_Decode_ZlibUncompress(benchmark::State& state) {
  int kind = static_cast<int>(state.range(0));
  size_t size = static_cast<size_t>(state.range(1));
  const Buffers& b = Prepared(kind, size);
  Bytes out(b.data.size(), '\0');
  for (auto _ : state) {
    // Set again in every iteration, because uncompress replaces the capacity with the decoded
    // length.
    uLongf length = out.size();
    int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                            reinterpret_cast<const Bytef*>(b.stream.data()), b.stream.size());
    if (status != Z_OK || length != b.data.size()) state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.data());
  }
  Label(state, kind, size, b.data.size());
}

// A payload decoder in the installation's blocks.
void DecodeWith(benchmark::State& state, PayloadDecoder::Kind which) {
  int kind = static_cast<int>(state.range(0));
  size_t size = static_cast<size_t>(state.range(1));
  const Buffers& b = Prepared(kind, size);
  std::unique_ptr<PayloadDecoder> decoder = PayloadDecoder::Make(which);
  std::vector<uint8_t> out(kOutputBlock);
  for (auto _ : state) {
    // One decoder serves all iterations, so its construction is not timed; it must be restarted
    // before each stream.
    decoder->Restart();
    const auto* stream = reinterpret_cast<const uint8_t*>(b.stream.data());
    size_t offset = 0;
    size_t decoded = 0;
    const uint8_t* input = nullptr;
    size_t inputSize = 0;
    PayloadDecoder::Result result = PayloadDecoder::Result::kMore;
    while (result == PayloadDecoder::Result::kMore) {
      // Refills only when the last block is used up. A full output buffer can end a Decode call
      // with input left over, and that rest must be passed on first. After the stream's last byte
      // the block is empty, and the loop then ends only when Decode stops returning kMore.
      if (inputSize == 0) {
        input = stream + offset;
        inputSize = std::min(kInputBlock, b.stream.size() - offset);
        offset += inputSize;
      }
      size_t produced = 0;
      result = decoder->Decode(&input, &inputSize, out.data(), out.size(), &produced);
      decoded += produced;
      benchmark::DoNotOptimize(out.data());
    }
    if (result != PayloadDecoder::Result::kEnd || decoded != b.data.size()) {
      state.SkipWithError("decoder failed");
    }
  }
  Label(state, kind, size, b.data.size());
}

void BM_Decode_PayloadZlib(benchmark::State& state) {
  DecodeWith(state, PayloadDecoder::Kind::kZlib);
}
void BM_Decode_PayloadIsal(benchmark::State& state) {
  DecodeWith(state, PayloadDecoder::Kind::kIsal);
}

// zlib's compress, and the payload encoder, which must give exactly its bytes.
void BM_Encode_ZlibCompress(benchmark::State& state) {
  int kind = static_cast<int>(state.range(0));
  size_t size = static_cast<size_t>(state.range(1));
  const Buffers& b = Prepared(kind, size);
  for (auto _ : state) {
    Bytes stream = ZlibCompress(b.data);
    benchmark::DoNotOptimize(stream.data());
  }
  Label(state, kind, size, b.data.size());
}

void BM_Encode_Payload(benchmark::State& state) {
  int kind = static_cast<int>(state.range(0));
  size_t size = static_cast<size_t>(state.range(1));
  const Buffers& b = Prepared(kind, size);
  for (auto _ : state) {
    int length = 0;
    std::unique_ptr<char[]> stream(
        Compress(b.data.data(), static_cast<unsigned>(b.data.size()), &length));
    // The copy and the comparison run inside the timed loop and count towards the figure.
    if (!stream || Bytes(stream.get(), static_cast<size_t>(length)) != b.stream) {
      state.SkipWithError("not zlib's bytes");
    }
  }
  Label(state, kind, size, b.data.size());
}

void Sizes(benchmark::internal::Benchmark* bench) {
  for (int kind = 0; kind < 4; ++kind) {
    // 65536 bytes fit in a single output block, while 4194304 need many, so both the short and the
    // sustained case are measured.
    for (int64_t size : {int64_t{64} << 10, int64_t{4} << 20}) bench->Args({kind, size});
  }
}

BENCHMARK(BM_Decode_ZlibUncompress)->Apply(Sizes);
BENCHMARK(BM_Decode_PayloadZlib)->Apply(Sizes);
BENCHMARK(BM_Decode_PayloadIsal)->Apply(Sizes);
BENCHMARK(BM_Encode_ZlibCompress)->Apply(Sizes);
BENCHMARK(BM_Encode_Payload)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
