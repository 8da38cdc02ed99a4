/*
 * Checks the calls that name, compress, restore and write payloads against each other and against
 * zlib itself. Two helpers turn the owned buffers of Compress and Uncompress into strings, with a
 * marker text in place of a null result, so a test can compare outcomes directly. Bytes make a
 * round trip through both, or through a file that WritePayload made, and damaged or impossible
 * input must give nothing. The payload names come from a shared counter, which has to be reset
 * before a test relies on them.
 */
#include "install/Payload.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pack/WholePayload.h"
#include "support/TestEnv.h"

namespace {

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

std::string Compressed(const std::string& bytes) {
  int length = 0;
  std::unique_ptr<char[]> packed(Compress(bytes.data(), bytes.size(), &length));
  if (!packed) return "<failed>";
  return std::string(packed.get(), static_cast<size_t>(length));
}

// Uncompress as a string; "<null>" when it gives nothing.
std::string Restored(const std::string& stream) {
  int length = -1;
  std::unique_ptr<char[]> bytes(
      Uncompress(stream.data(), static_cast<int>(stream.size()), &length));
  if (!bytes) return "<null>";
  return std::string(bytes.get(), static_cast<size_t>(length));
}

TEST(PayloadTest, NamesCountFromOneAfterAReset) {
  ResetPayloadNames();
  EXPECT_EQ(NextPayloadName(), "data1.dat");
  EXPECT_EQ(NextPayloadName(), "data2.dat");
  EXPECT_EQ(NextPayloadName(), "data3.dat");
  ResetPayloadNames();
  EXPECT_EQ(NextPayloadName(), "data1.dat");
}

TEST(PayloadTest, CompressedDataComesBackWhateverItsRatio) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The last case shrinks about a thousandfold, near deflate's limit, so the size of the result
  // cannot be guessed from the stream by a small fixed factor.
  const std::vector<Case> cases = {
      {"text", "The quick brown fox jumps over the lazy dog.\n"},
      {"one byte", "x"},
      {"1000 random bytes", RandomBytes(1000, 1)},
      {"2 MB random bytes", RandomBytes(2 * 1024 * 1024, 2)},
      {"100,000 zero bytes", std::string(100000, '\0')},
      {"20 MB of one byte", std::string(20 * 1024 * 1024, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string stream = Compressed(c.bytes);
    ASSERT_NE(stream, "<failed>");
    // A stream another program made reads the same.
    uLongf size = compressBound(c.bytes.size());
    std::string zlibStream(size, '\0');
    // size goes in as the room available and comes back as the length written.
    compress(reinterpret_cast<Bytef*>(zlibStream.data()), &size,
             reinterpret_cast<const Bytef*>(c.bytes.data()), c.bytes.size());
    zlibStream.resize(size);
    // compress uses zlib's default level, so a change of level in Compress fails here.
    EXPECT_EQ(stream, zlibStream);
    EXPECT_TRUE(Restored(stream) == c.bytes);
  }
}

TEST(PayloadTest, EmptyInputCompressesToAStreamOfNothing) {
  std::string stream = Compressed("");
  ASSERT_NE(stream, "<failed>");
  // An empty result is a real buffer of length 0; a null one would read "<null>".
  EXPECT_EQ(Restored(stream), "");
  int length = 0;
  std::unique_ptr<char[]> packed(Compress(nullptr, 0, &length));
  EXPECT_NE(packed, nullptr);
}

TEST(PayloadTest, DamagedStreamsGiveNothing) {
  std::string bytes = RandomBytes(50000, 3);
  std::string stream = Compressed(bytes);
  std::string flipped = stream;
  flipped[flipped.size() / 2] ^= 0x40;
  std::string badSum = stream;
  badSum.back() ^= 1;
  struct Case {
    const char* what;
    std::string stream;
  };
  // Without its last 4 bytes the stream still holds all the data and lacks just the Adler-32.
  const std::vector<Case> cases = {
      {"truncated", stream.substr(0, stream.size() - 4)},
      {"half", stream.substr(0, stream.size() / 2)},
      {"header only", stream.substr(0, 2)},
      {"flipped byte", flipped},
      {"wrong checksum", badSum},
      {"not zlib", "plain text, not a stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Restored(c.stream), "<null>");
  }
  // The 7 shows that a refused call leaves the length as it was.
  int length = 7;
  EXPECT_EQ(Uncompress(stream.data(), 0, &length), nullptr);
  EXPECT_EQ(Uncompress(nullptr, 10, &length), nullptr);
  EXPECT_EQ(length, 7);
  // Bytes after a complete stream are not part of it.
  EXPECT_TRUE(Restored(stream + "trailing") == bytes);
}

TEST(PayloadTest, WritePayloadWritesOneZlibStream) {
  testenv::IsolatedEnv env;
  std::string bytes = RandomBytes(300000, 4) + std::string(300000, 'z');
  ASSERT_TRUE(WritePayload(HostPath(env.tmp()), "data1.dat", bytes.data(), bytes.size()));
  EXPECT_TRUE(Restored(testenv::ReadFile(env.tmp() + "/data1.dat")) == bytes);
  // An existing payload of that name is replaced.
  ASSERT_TRUE(WritePayload(HostPath(env.tmp()), "data1.dat", "abc", 3));
  EXPECT_EQ(Restored(testenv::ReadFile(env.tmp() + "/data1.dat")), "abc");
  // A missing folder, a negative size and a null name are each refused.
  EXPECT_FALSE(WritePayload(HostPath(env.tmp() + "/missing"), "data1.dat", "abc", 3));
  EXPECT_FALSE(WritePayload(HostPath(env.tmp()), "data2.dat", "abc", -1));
  EXPECT_FALSE(WritePayload(HostPath(env.tmp()), nullptr, "abc", 3));
}

}  // namespace
