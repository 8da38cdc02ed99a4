// mkinstaller run on sources it cannot take and on disks that fail it. Every refusal
// is one plain line on standard error and exit status 2; no bundle, or part of one, is
// left at the output, nothing is left in the temporary folder, and the sources are
// untouched.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HostileSupport.h"

namespace {

using hostile::RunOptions;
using hostile::RunResult;
using hostile::Snapshot;
using testenv::WriteFile;
namespace fs = std::filesystem;

std::string Incompressible(size_t size) {
  std::string bytes(size, '\0');
  unsigned state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 23);
  }
  return bytes;
}

class HostileBuild : public ::testing::Test {
 protected:
  testenv::TempDir dir_;
  const std::string top_ = dir_.str();
  const std::string src_ = top_ + "/src";
  const std::string work_ = top_ + "/work";
  std::string tmp_ = top_ + "/tmp";

  void SetUp() override {
    for (const std::string& folder : {src_, work_, tmp_, top_ + "/home", top_ + "/root"}) {
      fs::create_directories(folder);
    }
  }

  // Builds a silent package, which needs nothing beside the Installer executable.
  RunResult Make(std::vector<std::string> args, RunOptions options = {}) {
    args.insert(args.begin(), "--silent");
    options.args = std::move(args);
    options.env.insert(
        options.env.begin(),
        {{"HOME", top_ + "/home"}, {"TMPDIR", tmp_}, {"INSTALLER_ROOT", top_ + "/root"}});
    options.workingFolder = work_;
    options.timeoutSeconds = 60;
    return hostile::Run(MKINSTALLER_PATH, options);
  }

  // A refusal: status 2, one line naming the culprit, and nothing left behind.
  void ExpectRefused(const RunResult& result, const std::string& culprit,
                     const std::string& output) {
    EXPECT_TRUE(result.exited && !result.timedOut) << result.Describe();
    EXPECT_EQ(result.status, 2) << result.Describe();
    EXPECT_EQ(result.err.rfind("mkinstaller: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(culprit), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(output))) << output;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(output).parent_path(), ec)) {
      EXPECT_EQ(entry.path().filename().string().find(".mkinstaller"), std::string::npos)
          << "left behind: " << entry.path();
    }
    EXPECT_TRUE(fs::is_empty(tmp_)) << "the temporary folder keeps something";
  }
};

TEST_F(HostileBuild, SourcesThatCannotBeReadAreRefused) {
  struct Case {
    const char* what;
    std::function<void(const std::string& tree)> make;
    std::string culprit;  // a part of the message
    bool followLinks = false;
  } cases[] = {
      {"named pipe", [](const std::string& t) { hostile::MakeFifo(t + "/pipe"); }, "pipe"},
      {"dangling link",
       [](const std::string& t) { fs::create_symlink(t + "/../nowhere", t + "/dangling"); },
       "dangling"},
      // Links are kept as links unless followed; followed, these never end.
      {"link to its own folder",
       [](const std::string& t) { fs::create_directory_symlink(".", t + "/Sub/loop"); },
       "Tree/Sub/loop: a link to a folder that holds it (a loop of links)", true},
      {"links that lead to each other",
       [](const std::string& t) {
         fs::create_symlink("b", t + "/a");
         fs::create_symlink("a", t + "/b");
       },
       "Tree/", true},
      {"device", [](const std::string& t) { fs::create_symlink("/dev/zero", t + "/zero"); },
       "zero"},
      {"name not valid UTF-8", [](const std::string& t) { WriteFile(t + "/bad\xff\xfe.txt", "x"); },
       "Tree"},
      {"folder name not valid UTF-8",
       [](const std::string& t) { WriteFile(t + "/Sub/dir\xc3/x.txt", "x"); }, "Sub"},
      // Installed, "._" and the name would be over 255 bytes: its metadata would be lost.
      {"name too long for its sidecar",
       [](const std::string& t) { WriteFile(t + "/Sub/" + std::string(254, 'n'), "x"); },
       "too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tree = src_ + "/" + c.what + "/Tree";
    WriteFile(tree + "/ok.txt", "fine");
    WriteFile(tree + "/Sub/ok.txt", "fine");
    c.make(tree);
    hostile::Tree before = Snapshot(src_);
    const std::string output = work_ + "/A.app";
    std::vector<std::string> args = {"-o", output, tree};
    if (c.followLinks) args.push_back("--follow-links");
    ExpectRefused(Make(args), c.culprit, output);
    EXPECT_EQ(Snapshot(src_), before);
  }
}

TEST_F(HostileBuild, APathGivenThatIsNotValidUtf8IsRefused) {
  const std::string source = src_ + "/top\xff";
  WriteFile(source + "/ok.txt", "fine");
  const std::string output = work_ + "/A.app";
  ExpectRefused(Make({"-o", output, source}), "Mac OS Roman", output);
  ExpectRefused(Make({"-o", work_ + "/B\xff.app", src_}), "B", work_ + "/B\xff.app");
}

TEST_F(HostileBuild, TextsAndPicturesThatAreNotFilesAreRefused) {
  WriteFile(src_ + "/a.txt", "a");
  hostile::MakeFifo(src_ + "/pipe");
  fs::create_symlink(src_ + "/none", src_ + "/dangling");
  fs::create_directories(src_ + "/French.lproj");
  hostile::MakeFifo(src_ + "/French.lproj/Localizable.strings");
  struct Case {
    const char* option;
    std::string value;
  } cases[] = {{"--readme", src_ + "/pipe"},         {"--license", src_ + "/dangling"},
               {"--splash", src_ + "/pipe"},         {"--icon", src_ + "/pipe"},
               {"--readme", src_ + "/French.lproj"}, {"--lproj", src_ + "/French.lproj"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    const std::string output = work_ + "/A.app";
    ExpectRefused(Make({"-o", output, c.option, c.value, src_ + "/a.txt"}),
                  fs::path(c.value).filename().string(), output);
  }
}

TEST_F(HostileBuild, SourcesTheUserMayNotReadAreRefused) {
  // Root reads everything, so as root the builder runs as another user.
  const int nobody = 65534;
  WriteFile(src_ + "/Tree/ok.txt", "fine");
  WriteFile(src_ + "/Tree/secret.txt", "secret");
  WriteFile(src_ + "/Tree/Closed/inside.txt", "would be lost");
  RunOptions options;
  if (hostile::IsRoot()) {
    for (fs::path p = top_; p != p.parent_path(); p = p.parent_path()) {
      if (p == fs::temp_directory_path()) break;
      fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    for (const auto& entry : fs::recursive_directory_iterator(top_)) {
      fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                      fs::perm_options::add);
    }
    for (const std::string& p : {work_, tmp_}) ASSERT_EQ(chown(p.c_str(), nobody, nobody), 0);
    options.uid = nobody;
  }
  const fs::perms searchOnly =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  struct Case {
    const char* what;
    std::string path;
    fs::perms perms;
  } cases[] = {
      {"a file", src_ + "/Tree/secret.txt", fs::perms::none},
      // Listed as empty, a folder would be packed without what it holds, and no word.
      {"a folder", src_ + "/Tree/Closed", searchOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::perms before = fs::status(c.path).permissions();
    fs::permissions(c.path, c.perms);
    const std::string output = work_ + "/A.app";
    RunResult result = Make({"-o", output, src_ + "/Tree"}, options);
    ExpectRefused(result, fs::path(c.path).filename().string() + ": ", output);
    EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
    fs::permissions(c.path, before);
  }
}

TEST_F(HostileBuild, ClosedStandardStreamsLeaveTheBundleWhole) {
  // The progress lines would otherwise go into the first payload opened in their place.
  for (int i = 0; i < 8; ++i) WriteFile(src_ + "/Tree/" + std::to_string(i) + ".txt", "file");
  const std::string output = work_ + "/A.app";
  RunOptions closed;
  closed.closedOutput = true;
  RunResult built = Make({"-o", output, src_ + "/Tree"}, closed);
  EXPECT_TRUE(built.exited && built.status == 0) << built.Describe();
  RunOptions verify;
  verify.args = {"--verify", output};
  RunResult verified = hostile::Run(MKINSTALLER_PATH, verify);
  EXPECT_EQ(verified.status, 0) << verified.Describe();
}

TEST_F(HostileBuild, AFileSizeLimitFailsTheBuildCleanly) {
  // Room for the Installer executable, not for a payload larger than the limit.
  const rlim_t limit = fs::file_size(INSTALLER_PATH) + (1 << 20);
  WriteFile(src_ + "/Tree/big.bin", Incompressible(limit + (1 << 20)));
  WriteFile(src_ + "/Tree/small.txt", "small");
  RunOptions options;
  options.fileSizeLimit = limit;
  const std::string output = work_ + "/A.app";
  RunResult result = Make({"-o", output, "-q", src_ + "/Tree"}, options);
  ExpectRefused(result, "", output);
}

TEST_F(HostileBuild, AnOutputFolderOnAFullDiskGetsNothing) {
  const std::string full = top_ + "/full";
  fs::create_directories(full);
  hostile::SmallDisk disk(full, 512 << 10);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  hostile::FillDisk(full, 16 << 10);
  WriteFile(src_ + "/Tree/big.bin", Incompressible(200 << 10));
  const std::string output = full + "/A.app";
  ExpectRefused(Make({"-o", output, "-q", src_ + "/Tree"}), "No space left on device", output);
  EXPECT_EQ(std::distance(fs::directory_iterator(full), fs::directory_iterator()), 1)
      << "only the filler is there";
}

// The bundle is made beside the output, so a full temporary folder does not matter.
TEST_F(HostileBuild, ATemporaryFolderOnAFullDiskIsNotUsed) {
  const std::string full = top_ + "/tmp-full";
  fs::create_directories(full);
  hostile::SmallDisk disk(full, 512 << 10);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  hostile::FillDisk(full, 16 << 10);
  tmp_ = full + "/tmp";
  fs::create_directories(tmp_);
  WriteFile(src_ + "/Tree/big.bin", Incompressible(200 << 10));
  const std::string output = work_ + "/A.app";
  RunResult result = Make({"-o", output, "-q", src_ + "/Tree"});
  EXPECT_EQ(result.status, 0) << result.Describe();
  EXPECT_TRUE(fs::is_directory(output + "/Contents/Resources"));
  EXPECT_TRUE(fs::is_empty(tmp_));
}

// --force over a good bundle on a small disk: the new bundle cannot be written, and the
// old one stays whole, with nothing left beside it.
TEST_F(HostileBuild, AFailedForcedBuildKeepsTheOldBundle) {
  // The disk has room for one bundle and a half, whatever this build's Installer weighs;
  // the new bundle's payload alone is as large as the old bundle.
  WriteFile(src_ + "/Old/a.txt", "old");
  ASSERT_EQ(Make({"-o", work_ + "/Probe.app", "-q", src_ + "/Old"}).status, 0);
  size_t bundleSize = 0;
  for (const auto& entry : fs::recursive_directory_iterator(work_ + "/Probe.app")) {
    if (entry.is_regular_file()) bundleSize += entry.file_size();
  }
  fs::remove_all(work_ + "/Probe.app");
  const std::string small = top_ + "/small";
  fs::create_directories(small);
  hostile::SmallDisk disk(small, bundleSize + bundleSize / 2 + (1 << 20));
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  const std::string output = small + "/A.app";
  ASSERT_EQ(Make({"-o", output, "-q", src_ + "/Old"}).status, 0);
  hostile::Tree before = Snapshot(output);
  WriteFile(src_ + "/New/big.bin", Incompressible(bundleSize));
  RunResult result = Make({"-o", output, "-q", "--force", src_ + "/New"});
  EXPECT_EQ(result.status, 2) << result.Describe();
  EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
  EXPECT_EQ(Snapshot(output), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(small), fs::directory_iterator()), 1);
}

// A single file started where its bundle finds no room (too few bytes, too few inodes):
// from a small XDG_RUNTIME_DIR it goes to TMPDIR, as it would without one; where TMPDIR
// has no room either, it installs nothing and says why, never that it is damaged. It
// leaves nothing anywhere.
TEST_F(HostileBuild, ASingleFileWithoutRoomToUnpackMovesOrSaysSoAndLeavesNothing) {
  WriteFile(src_ + "/Tree/big.bin", Incompressible(400 << 10));
  const std::string run = work_ + "/Big.run";
  ASSERT_EQ(Make({"-q", "--silent", "--single-file", "-o", run, src_ + "/Tree"}).status, 0);
  // Room for the launcher, which the script unpacks first, and little more: too few
  // bytes are seen at once, too few inodes only as the bundle is unpacked. (A TMPDIR
  // without inodes left for the folder itself would be passed over for /tmp.)
  const size_t launcher = fs::file_size(fs::path(INSTALLER_PATH).parent_path() / "run-launcher");
  struct Case {
    size_t bytes;
    long inodes;
    bool smallTmp;  // TMPDIR is on the small file system too
  } cases[] = {{launcher + (256 << 10), -1, true},
               {launcher + (256 << 10), -1, false},
               {launcher + (64 << 20), 12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, " + std::to_string(c.inodes) + " inodes" +
                 (c.smallTmp ? ", TMPDIR as small" : ""));
    const std::string small = top_ + "/small";
    fs::create_directories(small);
    hostile::SmallDisk disk(small, c.bytes, c.inodes);
    if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
    const std::string runtime = small + "/runtime";
    const std::string tmp = c.smallTmp ? small + "/tmp" : tmp_;
    for (const std::string& folder : {runtime, tmp}) {
      fs::create_directories(folder);
      fs::permissions(folder, fs::perms::owner_all);
    }
    RunOptions options;
    options.env = {{"HOME", top_ + "/home"},
                   {"TMPDIR", tmp},
                   {"XDG_RUNTIME_DIR", runtime},
                   {"DISPLAY", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt}};
    options.workingFolder = work_;
    RunResult result = hostile::Run(run, options);
    if (c.smallTmp) {
      EXPECT_TRUE(result.exited && result.status == 0) << result.Describe();
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_NE(result.err.find("cannot be unpacked into " + tmp + ": "), std::string::npos)
          << result.err;
      EXPECT_EQ(result.err.find("damaged"), std::string::npos) << result.err;
      EXPECT_TRUE(fs::is_empty(top_ + "/home"));
    } else {
      EXPECT_TRUE(result.exited && result.status == 1) << result.Describe();
      EXPECT_EQ(fs::file_size(top_ + "/home/Applications/Tree/big.bin"), 400u << 10);
    }
    EXPECT_TRUE(fs::is_empty(runtime));
    EXPECT_TRUE(fs::is_empty(tmp));
  }
}

// A build stopped by SIGINT, SIGTERM or SIGHUP, before it starts or while it packs,
// ends by that signal with the old bundle as it was and no work folder anywhere.
TEST_F(HostileBuild, AnInterruptedBuildLeavesTheOldBundleAndNoWorkFolder) {
  WriteFile(src_ + "/Old/a.txt", "old");
  const std::string output = work_ + "/A.app";
  ASSERT_EQ(Make({"-o", output, "-q", src_ + "/Old"}).status, 0);
  hostile::Tree before = Snapshot(output);
  WriteFile(src_ + "/New/big1.bin", Incompressible(24 << 20));
  WriteFile(src_ + "/New/big2.bin", Incompressible(24 << 20));
  WriteFile(src_ + "/New/small.txt", "small");
  struct Case {
    int signal;
    const char* after;  // in standard error
  } cases[] = {{SIGINT, "big1.bin"}, {SIGTERM, "big1.bin"}, {SIGHUP, "big1.bin"}, {SIGINT, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " after " + c.after);
    RunOptions options;
    options.signal = c.signal;
    options.signalAfter = c.after;
    RunResult result = Make({"-o", output, "--force", "-j", "1", src_ + "/New"}, options);
    EXPECT_FALSE(result.exited) << result.Describe();
    EXPECT_EQ(result.status, c.signal) << result.Describe();
    EXPECT_EQ(Snapshot(output), before);
    for (const auto& entry : fs::directory_iterator(work_)) {
      EXPECT_EQ(entry.path(), output) << "left behind: " << entry.path();
    }
    EXPECT_TRUE(fs::is_empty(tmp_));
  }
}

}  // namespace
