// Every payload decoder restores exactly what zlib restores, for valid streams of every
// shape zlib can write and for damaged and truncated ones, fed and drained in blocks
// of any size; and through a payload into a fork, a stream that zlib refuses leaves the
// fork empty whichever decoder reads it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "files/ForkFile.h"
#include "files/NewForkFile.h"
#include "install/Payload.h"
#include "install/PayloadDecoder.h"
#include "install/PayloadSource.h"
#include "platform/bundle/MainBundle.h"
#include "support/TestEnv.h"

namespace {

using Kind = PayloadDecoder::Kind;
using Bytes = std::string;

// The block-size test and the fork test both loop over this list, so a kind added here is held to
// zlib's results in both.
constexpr Kind kKinds[] = {Kind::kZlib, Kind::kIsal};

// Whatever is not kZlib is shown as isal, so a third kind needs its own case here or failures name
// the wrong decoder.
const char* KindName(Kind kind) { return kind == Kind::kZlib ? "zlib" : "isal"; }

// What zlib's inflate makes of a whole stream, bytes after its end ignored; nothing
// when zlib refuses it.
std::optional<Bytes> Reference(const Bytes& stream) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  Bytes out;
  int status = Z_OK;
  // Runs while inflate makes progress. On a truncated stream the input runs out, the next call can
  // do nothing and returns Z_BUF_ERROR, which ends the loop just as an error or the stream's end
  // does.
  while (status == Z_OK) {
    char block[65536];
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(block, sizeof block - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  // zlib reports Z_STREAM_END only once the Adler-32 has matched. Until then the bytes in out are
  // unproven and are dropped, also when inflate stopped to ask for a preset dictionary.
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// The decoder's reading of stream, fed feed bytes and given room bytes at a time.
std::optional<Bytes> Decoded(PayloadDecoder& decoder, const Bytes& stream, size_t feed,
                             size_t room) {
  decoder.Restart();
  std::vector<uint8_t> block(room);
  Bytes out;
  size_t offset = 0;
  const uint8_t* input = nullptr;
  size_t inputSize = 0;
  for (;;) {
    // Hands out the next piece only when the last is used up; what the decoder left unread is
    // offered again from where it moved input. A stream of 2000 bytes with feed 977 goes in as
    // 977, 977 and 46.
    if (inputSize == 0 && offset < stream.size()) {
      input = reinterpret_cast<const uint8_t*>(stream.data()) + offset;
      inputSize = std::min(feed, stream.size() - offset);
      offset += inputSize;
    }
    size_t before = inputSize;
    size_t produced = 0;
    PayloadDecoder::Result result =
        decoder.Decode(&input, &inputSize, block.data(), room, &produced);
    out.append(reinterpret_cast<const char*>(block.data()), produced);
    if (result == PayloadDecoder::Result::kEnd) return out;
    if (result == PayloadDecoder::Result::kError) return std::nullopt;
    // Running out of input is not yet the end: the decoder may still hold output that did not fit
    // in room. Only a call that starts with no input and produces nothing shows that the stream
    // was cut short.
    bool exhausted = offset == stream.size() && inputSize == 0;
    if (exhausted && produced == 0 && before == inputSize) return std::nullopt;
  }
}

Bytes Random(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

Bytes Text(size_t size, unsigned seed) {
  static const char* kWords[] = {"payload", "fork",  "resource", "finder",  "stream", "zlib",
                                 "adler",   "block", "window",   "huffman", "a",      "the"};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    // The divisor must equal the number of words in kWords; a larger one would read past the
    // table.
    out += kWords[random() % 12];
    out += random() % 9 == 0 ? '\n' : ' ';
  }
  out.resize(size);
  return out;
}

// Nibbles and runs of zeros, like tables and padding in binaries.
Bytes Binary(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(size, '\0');
  // Multiplying by 17 writes the nibble into both halves of the byte: 0x0A becomes 0xAA. Just
  // sixteen byte values occur.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((random() & 0x0F) * 17);
  // The margin of 300 keeps the 256 zeros inside the buffer. With 70000 bytes the last run starts
  // at 69632 and ends before 69888.
  for (size_t i = 0; i + 300 < size; i += 4096) std::fill_n(out.begin() + i, 256, '\0');
  return out;
}

struct DeflateSettings {
  int level = Z_DEFAULT_COMPRESSION;
  int windowBits = 15;
  int memLevel = 8;
  int strategy = Z_DEFAULT_STRATEGY;
  int flush = Z_NO_FLUSH;  // used every `every` bytes of input
  size_t every = 0;
};

Bytes Deflated(const Bytes& data, const DeflateSettings& s) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, s.level, Z_DEFLATED, s.windowBits, s.memLevel, s.strategy), Z_OK);
  Bytes out;
  size_t offset = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    // With 120000 bytes and every at 7001, seventeen pieces are flushed and the last 983 bytes go
    // in with Z_FINISH. Empty data goes to Z_FINISH at once, which still writes a valid stream.
    size_t chunk = s.every > 0 ? s.every : data.size();
    chunk = std::min(chunk, data.size() - offset);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
    z.avail_in = static_cast<uInt>(chunk);
    offset += chunk;
    int flush = offset == data.size() ? Z_FINISH : s.flush;
    // A full block means deflate may hold more output, so it is called again with the same flush
    // before new input is given. Z_FINISH repeats until zlib reports the stream's end.
    do {
      char block[65536];
      z.next_out = reinterpret_cast<Bytef*>(block);
      z.avail_out = sizeof block;
      status = deflate(&z, flush);
      out.append(block, sizeof block - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  deflateEnd(&z);
  return out;
}

Bytes Compressed(const Bytes& data) { return Deflated(data, DeflateSettings()); }

// Rewrites the second header byte so that the header check holds again.
Bytes WithHeader(Bytes stream, unsigned cmf, unsigned flagBits) {
  stream[0] = static_cast<char>(cmf);
  unsigned flg = flagBits & 0xE0;
  // The two bytes, read as a big-endian number, must be divisible by 31. For 0x78 and 0xA0 the
  // remainder is 4, so 27 is added and the byte becomes 0xBB. The outer remainder gives 0 when
  // nothing is missing.
  flg |= (31 - ((cmf * 256 + flg) % 31)) % 31;
  stream[1] = static_cast<char>(flg);
  return stream;
}

Bytes Flipped(Bytes stream, size_t at, int bit) {
  stream[at] = static_cast<char>(stream[at] ^ (1 << bit));
  return stream;
}

struct Fixture {
  std::string what;
  Bytes stream;
};

std::vector<Fixture> ValidFixtures() {
  std::vector<Fixture> out;
  // Larger than the blocks an installation reads and writes.
  const Bytes mixed = Text(500000, 1) + Random(300000, 2) + Binary(300000, 3) + Bytes(200000, 'z');
  struct Data {
    const char* what;
    Bytes bytes;
  } data[] = {{"empty", ""},
              {"one byte", "x"},
              {"text", Text(70000, 4)},
              {"random", Random(70000, 5)},
              {"binary", Binary(70000, 6)},
              {"zeros", Bytes(300000, '\0')},
              {"mixed", mixed}};
  for (const Data& d : data) {
    for (int level : {0, 1, 6, 9}) {
      DeflateSettings s;
      s.level = level;
      out.push_back(
          {std::string(d.what) + ", level " + std::to_string(level), Deflated(d.bytes, s)});
    }
  }
  const Bytes text = Text(120000, 7);
  for (int bits : {8, 9, 12}) {
    DeflateSettings s;
    s.windowBits = bits;
    // The name matters: the block-size test recognises these streams by the prefix "window bits"
    // and expects the isal decoder to refuse them.
    out.push_back({"window bits " + std::to_string(bits), Deflated(text, s)});
  }
  struct Strategy {
    const char* what;
    int strategy;
  } strategies[] = {{"filtered", Z_FILTERED},
                    {"Huffman only", Z_HUFFMAN_ONLY},
                    {"run lengths", Z_RLE},
                    {"fixed codes", Z_FIXED}};
  for (const Strategy& st : strategies) {
    DeflateSettings s;
    s.strategy = st.strategy;
    out.push_back({st.what, Deflated(text + Binary(50000, 8), s)});
  }
  {
    DeflateSettings s;
    s.memLevel = 1;
    out.push_back({"memory level 1", Deflated(text, s)});
    s.memLevel = 9;
    out.push_back({"memory level 9", Deflated(text, s)});
  }
  struct Flush {
    const char* what;
    int flush;
  } flushes[] = {{"sync flushes", Z_SYNC_FLUSH},
                 {"full flushes", Z_FULL_FLUSH},
                 {"partial flushes", Z_PARTIAL_FLUSH},
                 {"block ends", Z_BLOCK}};
  for (const Flush& f : flushes) {
    DeflateSettings s;
    s.flush = f.flush;
    s.every = 7001;
    out.push_back({f.what, Deflated(text, s)});
  }
  const Bytes stream = Compressed(text);
  out.push_back({"bytes after the end", stream + "trailing bytes that are no stream"});
  out.push_back({"two streams", stream + Compressed("second")});
  return out;
}

std::vector<Fixture> DamagedFixtures() {
  std::vector<Fixture> out;
  const Bytes small = Compressed(Text(70000, 9));
  const Bytes large = Compressed(Text(900000, 10) + Random(400000, 11));
  for (const Bytes* s : {&small, &large}) {
    const Bytes& stream = *s;
    std::string size = s == &small ? "small " : "large ";
    // Cuts of 0 to 2 bytes leave at most the header. Without the last 4 bytes the data are
    // complete and just the Adler-32 is missing, which must still count as refused.
    for (size_t cut :
         {size_t{0}, size_t{1}, size_t{2}, size_t{3}, stream.size() / 3, stream.size() / 2,
          stream.size() - 5, stream.size() - 4, stream.size() - 1}) {
      out.push_back({size + "cut to " + std::to_string(cut), stream.substr(0, cut)});
    }
    // Starts behind the two header bytes, which have their own cases below. Bit 0 of byte 2 is the
    // first block's final flag; the last two positions lie in the Adler-32.
    for (size_t at : {size_t{2}, size_t{3}, size_t{10}, stream.size() / 4, stream.size() / 2,
                      stream.size() - 6, stream.size() - 4, stream.size() - 1}) {
      for (int bit : {0, 5}) {
        out.push_back({size + "bit " + std::to_string(bit) + " of byte " + std::to_string(at),
                       Flipped(stream, at, bit)});
      }
    }
  }
  out.push_back({"wrong header check", Flipped(small, 1, 0)});
  // This and the next two headers pass the check modulo 31, so the refusal has to come from the
  // method, window or dictionary field itself.
  out.push_back({"method 7", WithHeader(small, 0x77, 0x80)});
  out.push_back({"window of 64 KiB", WithHeader(small, 0x88, 0x80)});
  out.push_back({"preset dictionary", WithHeader(small, 0x78, 0xA0)});
  Bytes reserved = small;
  reserved[2] = static_cast<char>(reserved[2] | 0x06);  // block type 3
  out.push_back({"reserved block type", reserved});
  out.push_back({"not a stream", "plain text, not a zlib stream at all"});
  out.push_back({"header only", Bytes("\x78\x9c", 2)});
  return out;
}

const std::vector<Fixture>& AllFixtures() {
  static const std::vector<Fixture> all = [] {
    std::vector<Fixture> fixtures = ValidFixtures();
    for (Fixture& f : DamagedFixtures()) fixtures.push_back(std::move(f));
    return fixtures;
  }();
  return all;
}

// Guards the other tests: a valid fixture built wrongly would be refused by zlib and the decoders
// alike, and the comparisons would still pass.
TEST(PayloadDecoderTest, FixturesCoverBothOutcomes) {
  for (const Fixture& f : ValidFixtures()) {
    EXPECT_TRUE(Reference(f.stream).has_value()) << f.what;
  }
  for (const Fixture& f : DamagedFixtures()) {
    EXPECT_FALSE(Reference(f.stream).has_value()) << f.what;
  }
}

TEST(PayloadDecoderTest, EveryDecoderGivesZlibsBytesWhateverTheBlockSizes) {
  const std::vector<Fixture>& fixtures = AllFixtures();
  for (Kind kind : kKinds) {
    std::unique_ptr<PayloadDecoder> decoder = PayloadDecoder::Make(kind);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->kind(), kind);
    for (const Fixture& f : fixtures) {
      std::optional<Bytes> expected = Reference(f.stream);
      bool small = f.stream.size() <= 40000;
      struct Blocks {
        size_t feed;
        size_t room;
      };
      // The first pair offers the whole stream at once with 1 MiB of room, which the 1.3 million
      // bytes of "mixed" still overflow. The others starve the decoder of input or of room in
      // turn.
      std::vector<Blocks> blocks = {{f.stream.size() + 1, 1 << 20}, {977, 4099}, {65536, 300}};
      if (small) blocks.push_back({1, 1});
      for (const Blocks& b : blocks) {
        SCOPED_TRACE(std::string(KindName(kind)) + ", " + f.what + ", feed " +
                     std::to_string(b.feed) + ", room " + std::to_string(b.room));
        std::optional<Bytes> got = Decoded(*decoder, f.stream, b.feed, b.room);
        // ISA-L leaves the streams of a smaller window to zlib (see the fork test).
        if (kind == Kind::kIsal && f.what.starts_with("window bits")) {
          EXPECT_FALSE(got.has_value());
          continue;
        }
        // ASSERT, since *got below must not be read when the decoder refused.
        ASSERT_EQ(got.has_value(), expected.has_value());
        if (expected) {
          EXPECT_TRUE(*got == *expected) << got->size() << " " << expected->size();
        }
      }
    }
  }
}

// Payloads in a bundle of the test's own, decoded into the forks of new files.
class PayloadIntoForkTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  std::string app_ = env_.dir() / "P.app";
  std::string resources_ = app_ + "/Contents/Resources";

  void SetUp() override {
    testenv::WriteFile(app_ + "/Contents/MacOS/Installer", "");
    platform::bundle::SetMainBundlePath(app_);
  }
  void TearDown() override {
    // The bundle path and the preferred decoder are not held by the fixture object, so they must
    // be reset for the tests that follow.
    platform::bundle::SetMainBundlePath("");
    PayloadDecoder::SetPreferred(Kind::kIsal);
  }

  // Decodes the payload into one fork of a new file; what the fork holds afterwards.
  Bytes Install(const Bytes& stream, bool resource, bool* complete) {
    testenv::WriteFile(resources_ + "/data1.dat", stream);
    std::string target = env_.dir() / "target";
    // Both leftovers go first, or bytes from the previous fixture could pass for this one's.
    std::filesystem::remove(target);
    std::filesystem::remove(env_.dir() / "._target");
    NewForkFile file;
    EXPECT_TRUE(file.Create(target, nullptr));
    EXPECT_TRUE(resource ? file.OpenResourceFork() : file.OpenDataFork());
    PayloadSource payloads;
    PayloadStream payload(payloads);
    EXPECT_TRUE(payload.Open("data1.dat"));
    *complete = payload.DecodeInto(file);
    // A refused stream must still leave a file that closes and finishes, as the fork is read back
    // and compared in that case too.
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Finish());
    ForkFile reader;
    reader.SetPath(target);
    EXPECT_TRUE(resource ? reader.OpenResourceFork(kForkRead) : reader.OpenDataFork(kForkRead));
    Bytes bytes(static_cast<size_t>(std::max(0L, reader.GetForkSize())), '\0');
    if (!bytes.empty()) {
      EXPECT_EQ(reader.Read(bytes.data(), static_cast<long>(bytes.size())),
                static_cast<long>(bytes.size()));
    }
    reader.Close();
    return bytes;
  }
};

TEST_F(PayloadIntoForkTest, ForkHoldsZlibsBytesOrNothingWhicheverDecoderReads) {
  for (Kind kind : kKinds) {
    PayloadDecoder::SetPreferred(kind);
    for (const Fixture& f : AllFixtures()) {
      std::optional<Bytes> expected = Reference(f.stream);
      for (bool resource : {false, true}) {
        SCOPED_TRACE(std::string(KindName(kind)) + ", " + f.what +
                     (resource ? ", resource fork" : ", data fork"));
        bool complete = false;
        Bytes fork = Install(f.stream, resource, &complete);
        EXPECT_EQ(complete, expected.has_value());
        // A refused stream expects an empty fork, and so does a valid stream of nothing; complete
        // tells the two apart. For the "window bits" streams the full bytes are expected even with
        // kIsal preferred.
        EXPECT_TRUE(fork == expected.value_or("")) << fork.size();
      }
    }
  }
}

TEST_F(PayloadIntoForkTest, MissingPayloadDoesNotOpen) {
  PayloadSource payloads;
  PayloadStream payload(payloads);
  EXPECT_FALSE(payload.Open("data9.dat"));
  EXPECT_FALSE(payload.Open(nullptr));
  std::filesystem::create_directories(resources_ + "/data2.dat");
  EXPECT_FALSE(payload.Open("data2.dat"));
}

}  // namespace
