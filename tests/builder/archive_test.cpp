// Bundles whose payloads are all in one archive, Contents/Resources/payloads.dat: made
// with --archive or for trees of many files, installed, listed and verified as bundles
// of payload files are, checked entry by entry, and carried by a single file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"

namespace {

using buildertest::Contains;
using buildertest::FileInfo;
using buildertest::RunResult;
using buildertest::Snapshot;
using buildertest::WriteSidecar;
using testenv::ReadFile;
using testenv::WriteFile;
namespace fs = std::filesystem;

class Archive : public buildertest::MkinstallerTest {
 protected:
  // Files with a data fork, both forks, a resource fork only, and none, in folders.
  std::string MakeTree() {
    std::string tree = src_ + "/Tree";
    WriteFile(tree + "/a.txt", "first file\n");
    WriteFile(tree + "/sub/both", std::string(70000, 'b') + "\x01\x02");
    WriteSidecar(tree + "/sub/both", FileInfo("BNDL", "FiSh", 0x2000), "resource fork");
    WriteFile(tree + "/sub/resource only", "");
    WriteSidecar(tree + "/sub/resource only", FileInfo("rsrc", "RSED", 0), std::string(5000, 'r'));
    WriteFile(tree + "/sub/deeper/empty", "");
    WriteFile(tree + "/z.txt", "last file\n");
    return tree;
  }

  std::string Payloads(const std::string& bundle) const {
    return bundle + "/Contents/Resources/payloads.dat";
  }

  static bool HasPayloadFiles(const std::string& bundle) {
    for (const auto& entry : fs::directory_iterator(bundle + "/Contents/Resources")) {
      if (entry.path().filename().string().rfind("data", 0) == 0) return true;
    }
    return false;
  }
};

TEST_F(Archive, ATreeComesBackIdenticalAndIsListedAndVerified) {
  std::string tree = MakeTree();
  std::string bundle = work_ + "/A.app";
  RunResult made = Make({"-o", bundle, "-q", "--silent", "--archive", "--jobs", "3", tree});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_TRUE(fs::is_regular_file(Payloads(bundle)));
  EXPECT_FALSE(HasPayloadFiles(bundle));

  RunResult installed = Install(bundle);
  EXPECT_EQ(installed.status, 1) << installed.err;
  EXPECT_TRUE(Snapshot(env_.home() + "/Applications/Tree") == Snapshot(tree));

  RunResult list = Make({"--list", bundle});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(Contains(list.out, "payloads: in one archive, Contents/Resources/payloads.dat\n"))
      << list.out;
  EXPECT_TRUE(Contains(list.out, "resource fork: data")) << list.out;
  EXPECT_FALSE(Contains(list.out, "(missing)")) << list.out;
  RunResult verify = Make({"--verify", bundle});
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_TRUE(Contains(verify.out, "OK, 6 payloads")) << verify.out;
}

// The manifest vouches for the description, the description for the archive's index
// and the index for each payload: a changed payload fails alone, a changed index fails
// them all, and --verify names each.
TEST_F(Archive, EveryPayloadIsCheckedByTheIndexTheDescriptionNames) {
  std::string tree = MakeTree();
  std::string bundle = work_ + "/A.app";
  ASSERT_EQ(Make({"-o", bundle, "-q", "--silent", "--archive", tree}).status, 0);
  const std::string original = ReadFile(Payloads(bundle));
  // The stream of a.txt, the first file, starts right after the 16 bytes of the head.
  std::string changed = original;
  changed[16 + 4] ^= 0x01;
  WriteFile(Payloads(bundle), changed);
  RunResult installed = Install(bundle);
  EXPECT_EQ(installed.status, 3) << installed.err;
  EXPECT_TRUE(Contains(installed.err, "a.txt")) << installed.err;
  EXPECT_EQ(ReadFile(env_.home() + "/Applications/Tree/a.txt"), "");
  EXPECT_EQ(ReadFile(env_.home() + "/Applications/Tree/z.txt"), "last file\n");
  RunResult verify = Make({"--verify", bundle});
  EXPECT_EQ(verify.status, 1);
  EXPECT_TRUE(Contains(verify.err, "payloads.dat differs from the manifest")) << verify.err;
  EXPECT_TRUE(Contains(verify.err, "a.txt: data fork payload data1.dat")) << verify.err;

  // One byte of an entry's hash in the index, which ends 24 bytes before the file does.
  changed = original;
  changed[changed.size() - 24 - 1] ^= 0x01;
  WriteFile(Payloads(bundle), changed);
  fs::remove_all(env_.home() + "/Applications/Tree");
  installed = Install(bundle);
  EXPECT_EQ(installed.status, 3) << installed.err;
  EXPECT_EQ(ReadFile(env_.home() + "/Applications/Tree/z.txt"), "");
  verify = Make({"--verify", bundle});
  EXPECT_EQ(verify.status, 1);
  EXPECT_TRUE(Contains(verify.err, "payloads.dat has an index that is not the one installer.dat"))
      << verify.err;

  // Cut short, it is no archive at all.
  WriteFile(Payloads(bundle), original.substr(0, original.size() - 3));
  verify = Make({"--verify", bundle});
  EXPECT_EQ(verify.status, 1);
  EXPECT_TRUE(Contains(verify.err, "payloads.dat is not a payload archive")) << verify.err;
  EXPECT_TRUE(Contains(verify.err, "data1.dat is missing")) << verify.err;
}

// Without --archive the number of files decides: a payload file each up to 100 files,
// one archive above.
TEST_F(Archive, TheFormFollowsTheNumberOfFiles) {
  for (int count : {100, 101}) {
    SCOPED_TRACE(count);
    std::string tree = src_ + "/Many" + std::to_string(count);
    for (int i = 0; i < count; ++i) WriteFile(tree + "/f" + std::to_string(i), std::to_string(i));
    std::string bundle = work_ + "/M" + std::to_string(count) + ".app";
    RunResult made = Make({"-o", bundle, "-q", "--silent", tree});
    ASSERT_EQ(made.status, 0) << made.err;
    const bool archived = count > 100;
    EXPECT_EQ(fs::exists(Payloads(bundle)), archived);
    EXPECT_EQ(HasPayloadFiles(bundle), !archived);
    RunResult verify = Make({"--verify", bundle});
    EXPECT_TRUE(Contains(verify.out, "OK, " + std::to_string(count) + " payloads")) << verify.err;
  }
}

TEST_F(Archive, ASingleFileCarriesItAndInstalls) {
  std::string tree = MakeTree();
  std::string run = work_ + "/A.run";
  RunResult made = Make({"-o", run, "-q", "--silent", "--archive", "--single-file", tree});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string runtime = env_.dir() / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  auto env = Env();
  env.emplace_back("XDG_RUNTIME_DIR", runtime);
  RunResult installed = buildertest::Run({run}, work_, env);
  EXPECT_EQ(installed.status, 1) << installed.err;
  EXPECT_TRUE(Snapshot(env_.home() + "/Applications/Tree") == Snapshot(tree));
}

}  // namespace
