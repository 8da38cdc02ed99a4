/*
 * Drives Fork through open, read or write, and Close, for a file's data fork and for the resource
 * fork kept in its sidecar. Resource bytes reach the sidecar as they are written, while its head
 * and the Finder information wait for Close, so the tests look at the disk both before and after.
 * One test works on Sidecar directly to reach the 32-bit limit without writing gigabytes. Others
 * fix what a fork refuses and what it reports about its file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/fs/AppleDouble.h"
#include "platform/fs/Catalog.h"
#include "platform/fs/Fork.h"
#include "platform/fs/detail/Sidecar.h"
#include "support/TestEnv.h"

namespace pfs = platform::fs;
namespace stdfs = std::filesystem;
using Access = pfs::Fork::Access;
using Kind = pfs::Fork::Kind;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

// A fork that does not open gives a marker text, so that a comparison cannot mistake it for an
// empty fork.
std::string ReadAll(const std::string& path, Kind kind) {
  std::unique_ptr<pfs::Fork> fork;
  if (pfs::Fork::Open(path, kind, Access::kRead, &fork) != noErr) return "<no fork>";
  std::string out;
  char block[7];  // small blocks, so that reading moves through the fork
  OSErr status;
  // Any result that is not positive ends the loop and status is not looked at, so a failed read
  // shows up as shortened text.
  for (int64_t n; (n = fork->Read(block, sizeof block, &status)) > 0;) out.append(block, n);
  fork->Close();
  return out;
}

class Forks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pfs::CreateFile(file_, pfs::FinderInfo{}), noErr); }
  std::string At(const std::string& name) const { return dir_ / name; }
  testenv::TempDir dir_;
  std::string file_ = dir_ / "file";
};

}  // namespace

TEST_F(Forks, ResourceForkIsStreamedIntoTheSidecar) {
  std::unique_ptr<pfs::Fork> fork;
  ASSERT_EQ(pfs::Fork::Open(file_, Kind::kResource, Access::kWrite, &fork), noErr);
  std::string expected;
  OSErr status;
  for (int block = 0; block < 5; ++block) {
    // Each block differs in letter and length (1000 to 1004 bytes, 5010 in all), so one written
    // twice or to the wrong place would change the comparison.
    std::string bytes(1000 + block, static_cast<char>('a' + block));
    ASSERT_EQ(fork->Write(bytes.data(), bytes.size(), &status), int64_t(bytes.size()));
    expected += bytes;
  }
  EXPECT_EQ(fork->Size(), int64_t(expected.size()));
  // The bytes are in place already; the head waits for Close.
  EXPECT_EQ(stdfs::file_size(At("._file")), 82 + expected.size());
  ASSERT_EQ(fork->Close(), noErr);
  EXPECT_EQ(fork->Close(), paramErr);

  std::string sidecar = ReadFile(At("._file"));
  pfs::AppleDoubleLayout layout;
  // The 50 bytes of header and table are enough to parse; the full size is passed as well so that
  // the resource entry can be checked against it.
  ASSERT_TRUE(pfs::ParseAppleDouble(reinterpret_cast<const uint8_t*>(sidecar.data()), 50,
                                    sidecar.size(), &layout));
  EXPECT_TRUE(layout.canonical);
  EXPECT_EQ(sidecar.substr(82), expected);
  EXPECT_EQ(ReadAll(file_, Kind::kResource), expected);
  EXPECT_EQ(ReadAll(file_, Kind::kData), "");
}

TEST_F(Forks, FinderInfoSetWhileTheResourceForkIsOpenIsWrittenOnceAtClose) {
  std::unique_ptr<pfs::Fork> fork;
  ASSERT_EQ(pfs::Fork::Open(file_, Kind::kResource, Access::kWrite, &fork), noErr);
  ASSERT_TRUE(fork->HoldsFinderInfo());
  OSErr status;
  fork->Write("rsrc", 4, &status);
  pfs::FinderInfo info{};
  std::memcpy(info.data(), "TEXTttxt", 8);
  fork->SetFinderInfo(info);
  pfs::FinderInfo onDisk;
  // This goes to the sidecar on disk, not to the open fork, so it still finds no information.
  ASSERT_EQ(pfs::ReadFinderInfo(file_, &onDisk), noErr);
  EXPECT_TRUE(pfs::IsZero(onDisk)) << "nothing but fork bytes written before Close";
  ASSERT_EQ(fork->Close(), noErr);
  ASSERT_EQ(pfs::ReadFinderInfo(file_, &onDisk), noErr);
  EXPECT_EQ(onDisk, info);
  EXPECT_EQ(ReadAll(file_, Kind::kResource), "rsrc");

  // Reading forks and the data fork do not carry Finder information.
  ASSERT_EQ(pfs::Fork::Open(file_, Kind::kResource, Access::kRead, &fork), noErr);
  EXPECT_FALSE(fork->HoldsFinderInfo());
  fork->Close();
  ASSERT_EQ(pfs::Fork::Open(file_, Kind::kData, Access::kWrite, &fork), noErr);
  EXPECT_FALSE(fork->HoldsFinderInfo());
  fork->Close();
}

TEST_F(Forks, OpeningForWritingKeepsWhatIsBeyondTheWrite) {
  for (Kind kind : {Kind::kData, Kind::kResource}) {
    std::unique_ptr<pfs::Fork> fork;
    OSErr status;
    ASSERT_EQ(pfs::Fork::Open(file_, kind, Access::kWrite, &fork), noErr);
    fork->Write("0123456789", 10, &status);
    fork->Close();
    ASSERT_EQ(pfs::Fork::Open(file_, kind, Access::kReadWrite, &fork), noErr);
    // Opening starts at offset 0 without truncating. The two bytes written move the position,
    // shared by reads and writes, to 2, so the next three read are 234.
    EXPECT_EQ(fork->Write("ab", 2, &status), 2);
    char rest[4] = {};
    EXPECT_EQ(fork->Read(rest, 3, &status), 3);
    EXPECT_EQ(std::string(rest), "234");
    fork->Close();
    EXPECT_EQ(ReadAll(file_, kind), "ab23456789");
  }
}

// Packing a file takes its length, permissions and date from the opening of its data
// fork; through a link they are the target's.
TEST_F(Forks, ADataForkOpenedForReadingKnowsItsFilesAttributes) {
  WriteFile(file_, "12345");
  ASSERT_EQ(pfs::SetPermissions(file_, 0640), noErr);
  ASSERT_EQ(pfs::SetTimes(file_, {1000000000, 5}, {1000000000, 5}), noErr);
  stdfs::create_symlink(file_, At("link"));
  // The link's own size and mode would differ from 5 and 0640, so equal answers on both passes
  // show that the target was asked.
  for (const std::string& path : {file_, At("link")}) {
    std::unique_ptr<pfs::Fork> fork;
    ASSERT_EQ(pfs::Fork::Open(path, Kind::kData, Access::kRead, &fork), noErr) << path;
    EXPECT_EQ(fork->Size(), 5) << path;
    EXPECT_EQ(fork->Mode(), 0640u) << path;
    EXPECT_EQ(fork->Modified(), 1000000000) << path;
    fork->Close();
  }
}

TEST_F(Forks, AccessIsEnforced) {
  std::unique_ptr<pfs::Fork> fork;
  OSErr status;
  char byte;
  ASSERT_EQ(pfs::Fork::Open(file_, Kind::kData, Access::kRead, &fork), noErr);
  // A refused transfer moves no bytes and gives permErr in status; the fork itself stays open and
  // is closed as usual.
  EXPECT_EQ(fork->Write("x", 1, &status), 0);
  EXPECT_EQ(status, permErr);
  fork->Close();
  ASSERT_EQ(pfs::Fork::Open(file_, Kind::kResource, Access::kWrite, &fork), noErr);
  EXPECT_EQ(fork->Read(&byte, 1, &status), 0);
  EXPECT_EQ(status, permErr);
  fork->Close();
  EXPECT_EQ(pfs::Fork::Open(At("missing"), Kind::kData, Access::kRead, &fork), fnfErr);
  EXPECT_EQ(pfs::Fork::Open(At("missing"), Kind::kResource, Access::kWrite, &fork), fnfErr);
  EXPECT_EQ(pfs::Fork::Open(dir_.str(), Kind::kResource, Access::kRead, &fork), paramErr);
  EXPECT_EQ(pfs::Fork::Open(dir_.str(), Kind::kData, Access::kWrite, &fork), paramErr);
}

TEST_F(Forks, EmptyResourceForkAndZeroFinderInfoLeaveNoSidecar) {
  std::unique_ptr<pfs::Fork> fork;
  ASSERT_EQ(pfs::Fork::Open(file_, Kind::kResource, Access::kWrite, &fork), noErr);
  ASSERT_EQ(fork->Close(), noErr);
  EXPECT_FALSE(stdfs::exists(At("._file")));
}

TEST_F(Forks, SidecarInAnotherLayoutIsRewrittenKeepingItsContents) {
  // Resource fork entry first and a long Finder entry, as other systems write them.
  std::string image(26, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put32(0, 0x00051607);
  put32(4, 0x00020000);
  image[25] = 2;
  // put32 writes in place and does not grow the string, so room for the two 12-byte entries has to
  // come first: 26 + 24 = 50.
  image.resize(50);
  // Resource entry (2): 6 bytes at 150. Finder entry (9): 100 bytes at 50, which end just where
  // the resource bytes begin.
  put32(26, 2);
  put32(30, 150);
  put32(34, 6);
  put32(38, 9);
  put32(42, 50);
  put32(46, 100);
  image.resize(150, '\0');
  std::memcpy(image.data() + 50, "APPLappl", 8);
  image += "oldres";
  WriteFile(At("._file"), image);
  EXPECT_EQ(ReadAll(file_, Kind::kResource), "oldres");

  std::unique_ptr<pfs::Fork> fork;
  ASSERT_EQ(pfs::Fork::Open(file_, Kind::kResource, Access::kReadWrite, &fork), noErr);
  EXPECT_EQ(fork->Size(), 6);
  EXPECT_EQ(std::memcmp(fork->GetFinderInfo().data(), "APPLappl", 8), 0);
  OSErr status;
  // Three of the six bytes are replaced, so the fork must end up as NEWres. In the canonical
  // layout it starts at 82 instead of 150, so the untouched tail has to be carried over too.
  fork->Write("NEW", 3, &status);
  ASSERT_EQ(fork->Close(), noErr);

  std::string sidecar = ReadFile(At("._file"));
  pfs::AppleDoubleLayout layout;
  ASSERT_TRUE(pfs::ParseAppleDouble(reinterpret_cast<const uint8_t*>(sidecar.data()), 50,
                                    sidecar.size(), &layout));
  EXPECT_TRUE(layout.canonical);
  EXPECT_EQ(sidecar.substr(82), "NEWres");
  EXPECT_EQ(sidecar.substr(50, 8), "APPLappl");
  // No file with rewrite in its name may remain in the folder once Close is done.
  for (const auto& entry : stdfs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find("rewrite"), std::string::npos);
  }
}

TEST_F(Forks, ResourceForkStopsAtTheFormatLimit) {
  // The AppleDouble length field has 32 bits; the file stays sparse.
  pfs::Sidecar sidecar;
  ASSERT_EQ(sidecar.OpenForUpdate(file_), noErr);
  size_t done = 0;
  // The largest length is 0xFFFFFFFF. From 0xFFFFFFFE one byte still fits, so one of four is
  // written and the call succeeds; the next write starts at the limit, fits nothing and fails.
  EXPECT_EQ(sidecar.WriteResource(0xFFFFFFFEull, "abcd", 4, &done), noErr);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(sidecar.ResourceLength(), 0xFFFFFFFFull);
  EXPECT_NE(sidecar.WriteResource(0xFFFFFFFFull, "a", 1, &done), noErr);
  EXPECT_EQ(done, 0u);
  ASSERT_EQ(sidecar.Commit(), noErr);
  std::unique_ptr<pfs::Fork> fork;
  ASSERT_EQ(pfs::Fork::Open(file_, Kind::kResource, Access::kRead, &fork), noErr);
  EXPECT_EQ(fork->Size(), 0xFFFFFFFFll);
}

TEST_F(Forks, TellsWhetherTheNextBytesAreInMemory) {
  const std::string data(64 * 1024, 'x');
  WriteFile(file_, data);
  std::unique_ptr<pfs::Fork> fork;
  ASSERT_EQ(pfs::Fork::Open(file_, Kind::kData, Access::kRead, &fork), noErr);
  EXPECT_TRUE(fork->InMemory());  // just written
  // Dropped from the cache, where the host lets a file go (not every file system does).
  int fd = open(file_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Only clean pages can be dropped, so the data goes to the disk before the advice is given.
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  // mincore needs a mapping; making one does not load the page as long as it is not touched.
  void* map = mmap(nullptr, data.size(), PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(map, MAP_FAILED);
  unsigned char before = 1;
  ASSERT_EQ(mincore(map, 1, &before), 0);
  const bool answer = fork->InMemory();
  // A read that may not wait still starts the read-ahead, which a fast device can finish
  // before the call returns: only a yes while the page is still out is wrong.
  unsigned char after = 1;
  ASSERT_EQ(mincore(map, 1, &after), 0);
  munmap(map, data.size());
  close(fd);
  // The low bit tells whether the page is resident. The answer is checked only if the page was out
  // both before and after the probe.
  if ((before & 1) == 0 && (after & 1) == 0) {
    EXPECT_FALSE(answer);
  }
  // Reading brings it back; the probe itself reads nothing.
  char block[16];
  OSErr status;
  EXPECT_EQ(fork->Read(block, sizeof block, &status), 16);
  EXPECT_TRUE(fork->InMemory());
  EXPECT_EQ(ReadAll(file_, Kind::kData), data);
}
