/*
 * Writes a sample file with both forks and Finder information through ForkFile and has a Python
 * script read it back. RunChecker saves the expected resource fork beside the sample, hands over
 * the type, creator and flags as arguments, and returns the script's exit status. Each test names
 * the reader to use and expects zero.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "files/CreateFile.h"
#include "files/ForkFile.h"
#include "support/RunProgram.h"
#include "support/TestEnv.h"

namespace {

// Gives a file a data fork, a resource fork written in blocks, and Finder information
// set while the resource fork is open, as the installation does.
void MakeFile(const std::string& path, const std::string& rsrc) {
  ASSERT_TRUE(CreateFile(path, nullptr, false));
  ForkFile f;
  f.SetPath(path);
  ASSERT_TRUE(f.OpenDataFork(0x14));
  ASSERT_EQ(f.Write("data fork bytes", 15), 15);
  ASSERT_TRUE(f.Close());
  ASSERT_TRUE(f.OpenResourceFork(0x14));
  // 200000 bytes go out as three blocks of 65536 and a last one of 3392, so the fork has to grow
  // across writes.
  for (size_t at = 0; at < rsrc.size(); at += 65536) {
    long n = static_cast<long>(std::min<size_t>(65536, rsrc.size() - at));
    ASSERT_EQ(f.Write(rsrc.data() + at, n), n);
  }
  FileInfoChange change;
  change.mask = 7;
  change.fileType = FourCC("rsrc");
  change.fileCreator = FourCC("RSED");
  change.finderFlags = kIsInvisible | 0x0400;
  ASSERT_TRUE(f.SetFileFinderInfo(change));
  ASSERT_TRUE(f.Close());
}

int RunChecker(const std::string& reader) {
  testenv::TempDir dir;
  std::string rsrc(200000, '\0');
  // Folding in the higher bits of the index makes the pattern repeat after 65536 bytes instead of
  // 256, so data shifted by a little differs.
  for (size_t i = 0; i < rsrc.size(); ++i) rsrc[i] = static_cast<char>((i * 31) ^ (i >> 8));
  std::string file = dir / "Sample.rsrcfile";
  MakeFile(file, rsrc);
  testenv::WriteFile(dir / "expected.bin", rsrc);
  testsupport::RunOptions options;
  options.args = {TEST_SOURCE_DIR "/tests/files/check_appledouble.py",
                  reader,
                  file,
                  "rsrc",
                  "RSED",
                  std::to_string(kIsInvisible | 0x0400),
                  dir / "expected.bin"};
  testsupport::RunResult result = testsupport::Run("python3", options);
  // A script that did not exit normally gives -1, which no test takes for agreement.
  return result.exited ? result.status : -1;
}

}  // namespace

TEST(AppleDoubleInterop, ReaderFromThePublishedFormatAgrees) { EXPECT_EQ(RunChecker("python"), 0); }

TEST(AppleDoubleInterop, TheUnarchiverAgrees) {
  int result = RunChecker("unar");
  if (result == 77) GTEST_SKIP() << "lsar/unar are not installed (Debian package unar)";
  EXPECT_EQ(result, 0);
}
