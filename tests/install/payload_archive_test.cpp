/*
 * Checks the payload archive from both sides: its reader against archives built by hand, and its
 * writer by reading back what several threads wrote. The hand-built ones are strings whose
 * offsets, counts and markers can be made wrong one at a time, and each must be accepted or
 * refused with a reason. The writer's tests share one writer among threads, join them, and only
 * then call Finish. The last one fails the writer while a payload waits for one that never comes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "install/BundleManifest.h"
#include "install/PayloadArchive.h"
#include "pack/PayloadArchiveWriter.h"
#include "support/TestEnv.h"

namespace {

// Lowest byte first, whatever the machine's own order: 0x0102 becomes 02 01 and six zero bytes.
void Put64(std::string* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// The offset counts from the start of the file, not of the payloads, and nothing here checks
// either number, so a case can describe entries that overlap or lie outside.
struct RawEntry {
  uint64_t offset;
  uint64_t length;
};

// An archive written byte by byte, as the layout says, independently of the writer.
std::string Archive(const std::string& payloads, const std::vector<RawEntry>& entries,
                    uint32_t version = 1) {
  // The head takes 8 bytes of marker, 4 of version and 4 of zeros, so the first payload begins at
  // offset 16.
  std::string bytes = "INSTPAYS";
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(version >> (8 * i)));
  bytes.append(4, '\0');
  bytes += payloads;
  const uint64_t index = bytes.size();
  for (const RawEntry& entry : entries) {
    Put64(&bytes, entry.offset);
    Put64(&bytes, entry.length);
    // Stands in the place of the payload's hash. The valid case passes with it, so Check does not
    // compare entries with the hashes of their payloads. Each entry takes 8 + 8 + 32 = 48 bytes.
    bytes.append(32, 'h');
  }
  Put64(&bytes, entries.size());
  Put64(&bytes, index);
  return bytes + "INSTPIDX";
}

bool Check(const std::string& bytes, uint64_t* count, std::string* why) {
  uint64_t index = 0;
  std::string hash;
  return PayloadArchive::Check(
      [&bytes](uint64_t offset, void* data, size_t size) {
        // The size is compared with what is left after offset, because offset + size could wrap
        // around for a huge value and seem to fit.
        if (offset > bytes.size() || size > bytes.size() - offset) return false;
        std::memcpy(data, bytes.data() + offset, size);
        return true;
      },
      bytes.size(), count, &index, &hash, why);
}

TEST(PayloadArchiveTest, LayoutIsCheckedWhole) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  // Payloads at 16 to 18, an empty one at 18, and 18 to 22, where the index begins. Three entries
  // of 48 bytes and a tail of 24 make 190 bytes in all.
  const std::string valid = Archive("abcdef", {{16, 2}, {18, 0}, {18, 4}});
  std::string badTail = valid;
  badTail.back() = 'Y';
  std::string countTooLarge = valid;
  // The tail is 24 bytes long and starts with the count, so this is the count's lowest byte. It
  // turns 3 into 4, which would need 192 bytes of index where there are 144.
  countTooLarge[countTooLarge.size() - 24] = 4;
  std::string countHuge = valid;
  // The highest byte of the count. Multiplied by 48, such a count no longer fits in 64 bits, so a
  // check that simply multiplies could be misled.
  countHuge[countHuge.size() - 17] = '\x7f';
  const std::vector<Case> cases = {
      {"three entries, one empty", valid, true},
      {"no entries", Archive("", {}), true},
      {"shorter than head and tail", std::string("INSTPAYS", 8), false},
      {"another head", "XNSTPAYS" + valid.substr(8), false},
      {"another tail", badTail, false},
      {"another version", Archive("abcdef", {{16, 6}}, 2), false},
      {"a count the index does not fill", countTooLarge, false},
      {"a count of 2^63 entries", countHuge, false},
      {"an entry in the head", Archive("abcdef", {{8, 4}}), false},
      {"an entry over the one before", Archive("abcdef", {{16, 4}, {18, 2}}), false},
      {"an entry before the one before", Archive("abcdef", {{18, 2}, {16, 2}}), false},
      {"an entry into the index", Archive("abcdef", {{20, 4}}), false},
      {"a length that wraps around", Archive("abcdef", {{17, ~uint64_t{0}}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t count = 0;
    std::string why;
    EXPECT_EQ(Check(c.bytes, &count, &why), c.valid) << why;
    // A reason is given exactly when the archive is refused, and a valid one leaves why empty.
    EXPECT_EQ(why.empty(), c.valid) << why;
  }
}

TEST(PayloadArchiveTest, EntryNumbersComeFromPayloadNames) {
  // 0 means that the name is not a payload's, which works because entries count from 1. Leading
  // zeros are refused, so each number has only one name. 18446744073709551616 is 2^64 and does not
  // fit, while the last case is just as many digits as fit and is accepted.
  const std::vector<std::pair<const char*, uint64_t>> cases = {
      {"data1.dat", 1},
      {"data42.dat", 42},
      {"data0.dat", 0},
      {"data01.dat", 0},
      {"data.dat", 0},
      {"data-1.dat", 0},
      {"data1.dat.dat", 0},
      {"Data1.dat", 0},
      {"data1.DAT", 0},
      {"1.dat", 0},
      {"data18446744073709551616.dat", 0},
      {"data9999999999999999999.dat", 9999999999999999999u},
  };
  for (const auto& [name, number] : cases)
    EXPECT_EQ(PayloadArchive::EntryNumber(name), number) << name;
}

// Payloads begun in the order of their numbers, as the packing threads take them, and
// finished in any order on several threads, over a budget that makes most of them
// wait, land in the order of their numbers and read back whole.
TEST(PayloadArchiveTest, WriterPutsPayloadsInTheirOrderWhateverTheThreads) {
  testenv::TempDir dir;
  const std::string path = dir / "payloads.dat";
  constexpr int kPayloads = 200;
  std::vector<std::string> contents;
  for (int i = 0; i < kPayloads; ++i) {
    // The sizes run from 1 to 6001 bytes, so the largest alone is over the writer's budget of
    // 4096.
    contents.push_back(std::string(static_cast<size_t>(i % 7) * 1000 + 1, static_cast<char>(i)));
  }
  PayloadArchiveWriter writer(4096);
  ASSERT_TRUE(writer.Create(HostPath(path)));
  std::mutex lock;
  int taken = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (;;) {
        PayloadArchiveWriter::Payload payload;
        int i = 0;
        {
          // Taking a number and calling Begin happen under one lock. Otherwise a thread could take
          // 5 and another begin 6 before it, and the payloads would not begin in order.
          std::lock_guard<std::mutex> hold(lock);
          if (taken == kPayloads) return;
          i = taken++;
          if (!writer.Begin(static_cast<uint64_t>(i) + 1, &payload)) return;
        }
        // In pieces, a thread giving way after each, so that later payloads often end
        // first.
        const std::string& bytes = contents[static_cast<size_t>(i)];
        // A payload of 6001 bytes goes in as eight pieces of 700 and one of 401.
        for (size_t at = 0; at < bytes.size(); at += 700) {
          if (!payload.Write(bytes.data() + at, std::min<size_t>(700, bytes.size() - at))) return;
          std::this_thread::yield();
        }
        if (!payload.Close()) return;
      }
    });
  }
  // All payloads must be closed before Finish is called, and the joins make sure that no thread
  // still uses the writer.
  for (std::thread& thread : threads) thread.join();
  uint64_t count = 0;
  std::string indexHash;
  std::string fileHash;
  ASSERT_TRUE(writer.Finish(&count, &indexHash, &fileHash));
  EXPECT_EQ(count, static_cast<uint64_t>(kPayloads));

  std::string whole;
  ASSERT_TRUE(HashFile(HostPath(path), &whole));
  EXPECT_EQ(whole, fileHash);
  PayloadArchive archive;
  std::string why;
  ASSERT_TRUE(archive.Open(HostPath(path), &why)) << why;
  EXPECT_EQ(archive.IndexHash(), indexHash);
  // The first payload follows the head at once, and each later one must begin exactly where the
  // one before it ended.
  uint64_t end = PayloadArchive::kHeadSize;
  for (int i = 0; i < kPayloads; ++i) {
    PayloadArchive::Entry entry;
    ASSERT_TRUE(archive.GetEntry(static_cast<uint64_t>(i) + 1, &entry));
    EXPECT_EQ(entry.offset, end) << "no gaps, in order";
    end = entry.offset + entry.length;
    std::string read(entry.length, '\0');
    ASSERT_EQ(archive.ReadAt(entry.offset, read.data(), static_cast<long>(read.size())),
              static_cast<long>(read.size()));
    EXPECT_EQ(read, contents[static_cast<size_t>(i)]);
    Sha256 hash;
    hash.Update(read.data(), read.size());
    EXPECT_EQ(hash.FinishHex(), EntryHashHex(entry));
  }
  // Entries are numbered 1 to 200, so 0 and 201 are refused. The null pointer is harmless only if
  // the number is checked before the entry is filled in.
  EXPECT_FALSE(archive.GetEntry(0, nullptr));
  EXPECT_FALSE(archive.GetEntry(kPayloads + 1, nullptr));
}

// A payload that never comes fails the archive: the threads waiting for their turn
// are let go, and nothing is finished.
TEST(PayloadArchiveTest, AFailedArchiveLetsWaitingThreadsGo) {
  testenv::TempDir dir;
  PayloadArchiveWriter writer(16);
  ASSERT_TRUE(writer.Create(HostPath(dir / "payloads.dat")));
  PayloadArchiveWriter::Payload payload;
  // Payload 2 begins while 1 is absent, and its 100 bytes are over the budget of 16, so its write
  // has to wait for a turn that will not come.
  ASSERT_TRUE(writer.Begin(2, &payload));
  // Fail may run before this write starts or while it waits, and in both cases the write must
  // return false.
  std::thread waiting([&] { EXPECT_FALSE(payload.Write(std::string(100, 'x').data(), 100)); });
  // Payload 1 is never written.
  writer.Fail();
  // If the waiting thread were not let go, the test would hang here.
  waiting.join();
  uint64_t count = 0;
  std::string indexHash;
  std::string fileHash;
  EXPECT_FALSE(writer.Finish(&count, &indexHash, &fileHash));
  PayloadArchiveWriter::Payload late;
  // The failure lasts: even payload 1, the one that was waited for, can no longer begin.
  EXPECT_FALSE(writer.Begin(1, &late));
}

}  // namespace
