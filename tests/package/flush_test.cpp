// What an installation wrote reaches the disk before it is said to be installed: each
// top-level item is flushed before it is told, and the receipt before the run ends. A
// flush that fails (a disk that reports a write error only at writeback) fails the item
// with the usual line instead of reporting success. The failures come from this
// binary's own syncfs, which stands in for the host's.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "files/TreeCommit.h"
#include "install/InstallContext.h"
#include "package/InstallerPackage.h"
#include "platform/bundle/MainBundle.h"
#include "support/PackageText.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

int syncfsCalls = 0;
int failingCall = 0;  // which call fails (from 1); 0: none
int failWith = 0;

}  // namespace

extern "C" int syncfs(int fd) noexcept {
  if (++syncfsCalls == failingCall) {
    errno = failWith;
    return -1;
  }
  return static_cast<int>(syscall(SYS_syncfs, fd));
}

namespace {

class FlushTest : public ::testing::TestWithParam<int> {
 protected:
  testenv::IsolatedEnv env_;
  std::string bundle_ = env_.dir() / "P.app";
  std::string installed_ = env_.dir() / "installed";

  void SetUp() override {
    const std::string resources = bundle_ + "/Contents/Resources";
    testenv::WriteFile(bundle_ + "/Contents/Info.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                       "<key>CFBundleIdentifier</key><string>org.example.flush</string>"
                       "<key>CFBundleVersion</key><string>1.0</string></dict></plist>");
    std::string files;
    for (int i = 1; i <= 20; ++i) {
      testenv::WriteFile(resources + "/data" + std::to_string(i) + ".dat",
                         testsupport::Deflate("file " + std::to_string(i)));
      files += "<install_file name=\"f" + std::to_string(i) + "\" dname=\"data" +
               std::to_string(i) + ".dat\" />\n";
    }
    // A new folder (made on the workers when there are any) and a file into an
    // existing folder (made on the walking thread).
    fs::create_directories(installed_ + "/existing");
    testenv::WriteFile(
        resources + "/installer.dat",
        testsupport::Description("silent=\"1\"",
                                 "<install_item location=\"custom\"><install_folder name=\"" +
                                     installed_ + "/tree\">" + files +
                                     "</install_folder></install_item>\n"
                                     "<install_item location=\"custom\"><install_file name=\"" +
                                     installed_ +
                                     "/existing/one\" dname=\"data1.dat\" />"
                                     "</install_item>\n"));
    platform::bundle::SetMainBundlePath(bundle_);
    syncfsCalls = 0;
    failingCall = 0;
  }
  // With as many workers as the test's parameter.
  void Configure(InstallContext& context) {
    InstallSettings settings;
    settings.workers = GetParam();
    context.SetSettings(settings);
  }
  void TearDown() override {
    failingCall = 0;
    platform::bundle::SetMainBundlePath("");
  }
};

TEST_P(FlushTest, EachItemIsOnTheDiskBeforeItIsTold) {
  InstallContext context;
  Configure(context);
  std::vector<int> flushesAtItems;
  context.SetListener([&](const NodeReport& report) {
    if (report.item != nullptr) flushesAtItems.push_back(syncfsCalls);
  });
  InstallerPackage package;
  ASSERT_TRUE(package.InstallAll(context));
  EXPECT_EQ(package.FailedNodes(), 0);
  EXPECT_EQ(testenv::ReadFile(installed_ + "/tree/f20"), "file 20");
  EXPECT_EQ(flushesAtItems, (std::vector<int>{1, 2}));
  EXPECT_EQ(syncfsCalls, 3) << "and the receipt after them";
}

TEST_P(FlushTest, AFlushThatFailsIsToldAsSuch) {
  const std::string flushed = kNotFlushed;
  struct Case {
    int call;
    int error;
    int failed;        // nodes told as failed
    std::string line;  // on the failure stream
    bool receiptProblem;
  } cases[] = {
      {1, EIO, 1, "Installer: could not install into \"" + installed_ + "\": " + flushed, false},
      {2, ENOSPC, 1,
       "Installer: could not install into \"" + installed_ + "/existing\": " + flushed, false},
      {3, EIO, 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("failing flush " + std::to_string(c.call));
    fs::remove_all(installed_ + "/tree");
    fs::remove(installed_ + "/existing/one");
    syncfsCalls = 0;
    failingCall = c.call;
    failWith = c.error;
    const std::string failures = env_.dir() / "failures";
    FILE* stream = fopen(failures.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    InstallContext context;
    Configure(context);
    InstallerPackage package;
    package.SetFailureStream(stream);
    ASSERT_TRUE(package.InstallAll(context));
    fclose(stream);
    EXPECT_EQ(package.FailedNodes(), c.failed);
    const std::string lines = testenv::ReadFile(failures);
    EXPECT_EQ(lines, c.line.empty() ? "" : c.line + "\n");
    bool told = false;
    for (const std::string& problem : package.ReceiptProblems()) {
      told = told || problem.find(flushed) != std::string::npos;
    }
    EXPECT_EQ(told, c.receiptProblem);
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, FlushTest, ::testing::Values(0, 4));

}  // namespace
