// Decoding payloads ahead on helper threads changes nothing an installation does: the
// same objects at every progress call, the same failure lines, the same tree at the
// end, with no helpers, with one, with several on a budget smaller than one block, and
// from a cold cache (where the helpers announce the payloads ahead to the host); and the
// decoded bytes that wait stay within the budget.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "install/InstallContext.h"
#include "install/Payload.h"
#include "install/PayloadPrefetch.h"
#include "package/InstallerPackage.h"
#include "platform/bundle/MainBundle.h"
#include "support/PackageText.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Deflate;

std::string Text(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < size) out += "line " + std::to_string(random() % 100000) + "\n";
  out.resize(size);
  return out;
}

// What the installed folder holds, name by name, with each file's bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  if (!fs::exists(folder)) return entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders being made carry a temporary name that counts up through the process.
    std::string name = std::regex_replace(entry.path().lexically_relative(folder).string(),
                                          std::regex("installer-tmp-[0-9-]+"), "installer-tmp");
    entries[name] = entry.is_regular_file() ? testenv::ReadFile(entry.path().string()) : "/";
  }
  return entries;
}

struct Trace {
  std::string folder;
  std::vector<std::map<std::string, std::string>> steps;
};

class DecodeAheadTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  std::string bundle_ = env_.dir() / "P.app";
  std::string resources_ = bundle_ + "/Contents/Resources";
  std::string installed_ = env_.dir() / "installed";

  void SetUp() override {
    fs::create_directories(resources_);
    platform::bundle::SetMainBundlePath(bundle_);
  }
  void TearDown() override {
    platform::bundle::SetMainBundlePath("");
    PayloadPrefetch::Configure(-1, 1024 * 1024);
  }

  void Payload(int number, const std::string& stream) {
    testenv::WriteFile(resources_ + "/data" + std::to_string(number) + ".dat", stream);
  }

  // Drops the payloads from the page cache where the file system lets them go, so
  // that the helpers find them on the disk and announce the next ones.
  void DropPayloadsFromCache() {
    for (const auto& entry : fs::directory_iterator(resources_)) {
      int fd = open(entry.path().c_str(), O_RDONLY);
      if (fd < 0) continue;
      fdatasync(fd);
      posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      close(fd);
    }
  }

  // Installs the package into a fresh folder, with the pre-existing file that replace
  // "never" keeps; the steps seen and the failure lines written.
  Trace Install(std::string* failures) {
    fs::remove_all(installed_);
    fs::create_directories(installed_ + "/kept");
    testenv::WriteFile(installed_ + "/kept/old", "kept as it was");
    Trace trace;
    trace.folder = installed_;
    InstallContext context;
    context.SetProgress([&trace] { trace.steps.push_back(Snapshot(trace.folder)); });
    std::string log = env_.dir() / "failures";
    FILE* stream = fopen(log.c_str(), "w");
    InstallerPackage package;
    package.SetFailureStream(stream);
    EXPECT_TRUE(package.InstallAll(context));
    fclose(stream);
    *failures = testenv::ReadFile(log);
    return trace;
  }
};

TEST_F(DecodeAheadTest, SameObjectsProgressAndOutcomesWithAndWithoutHelpers) {
  const std::string big = Text(3 * 1024 * 1024 + 5, 1);
  const std::string damaged = Text(700 * 1024, 2);
  std::string corrupt = Deflate(Text(200 * 1024, 3));
  corrupt[corrupt.size() / 2] ^= 0x55;
  Payload(1, Deflate("first"));
  Payload(2, Deflate(big));
  Payload(3, Deflate(damaged).substr(0, Deflate(damaged).size() / 2));  // cut in the middle
  Payload(4, corrupt);
  Payload(5, Deflate("resource of a file that has no data fork"));
  Payload(6, Deflate("never read: its file is kept"));
  Payload(8, Deflate("read twice"));
  for (int i = 10; i < 60; ++i) Payload(i, Deflate(Text(100 + i * 37, i)));
  std::string files;
  for (int i = 10; i < 60; ++i) {
    files += "<install_file name=\"small" + std::to_string(i) + "\" dname=\"data" +
             std::to_string(i) + ".dat\" />\n";
  }
  std::string description =
      "<xml><installer silent=\"1\">"
      "<install_item location=\"custom\"><install_folder name=\"" +
      installed_ +
      "/tree\">\n"
      "<install_file name=\"first\" dname=\"data1.dat\" />\n"
      "<install_file name=\"big\" dname=\"data2.dat\" />\n"
      "<install_file name=\"cut\" dname=\"data3.dat\" />\n"
      "<install_file name=\"corrupt\" dname=\"data4.dat\" rname=\"data5.dat\" />\n"
      "<install_file name=\"missing\" dname=\"data7.dat\" />\n"
      "<install_file name=\"twice\" dname=\"data8.dat\" />\n"
      "<install_file name=\"again\" dname=\"data8.dat\" />\n"
      "<install_file name=\"../refused\" dname=\"data9.dat\" />\n" +
      files +
      "</install_folder></install_item>\n"
      "<install_item location=\"custom\" replace=\"never\"><install_folder name=\"" +
      installed_ +
      "/kept\"><install_file name=\"old\" dname=\"data6.dat\" />\n"
      "<install_file name=\"new\" dname=\"data1.dat\" />\n"
      "</install_folder></install_item></installer></xml>\n";
  testenv::WriteFile(resources_ + "/installer.dat", description);

  PayloadPrefetch::Configure(0, 0);
  std::string plainFailures;
  Trace plain = Install(&plainFailures);
  ASSERT_FALSE(plain.steps.empty());
  std::map<std::string, std::string> done = plain.steps.back();
  EXPECT_EQ(done["tree/first"], "first");
  EXPECT_TRUE(done["tree/big"] == big);
  EXPECT_EQ(done["tree/cut"], "");
  EXPECT_EQ(done["tree/again"], "read twice");
  EXPECT_EQ(done["kept/old"], "kept as it was");
  EXPECT_NE(plainFailures.find("missing"), std::string::npos);

  struct Setting {
    int helpers;
    size_t budget;
    bool cold;
  };
  for (Setting setting : {Setting{1, 2 * 1024 * 1024, false}, Setting{3, 64 * 1024, false},
                          Setting{2, 1, false}, Setting{3, 1024 * 1024, true}}) {
    SCOPED_TRACE(setting.helpers);
    PayloadPrefetch::Configure(setting.helpers, setting.budget);
    if (setting.cold) DropPayloadsFromCache();
    std::string failures;
    Trace ahead = Install(&failures);
    EXPECT_EQ(failures, plainFailures);
    ASSERT_EQ(ahead.steps.size(), plain.steps.size());
    for (size_t i = 0; i < plain.steps.size(); ++i) {
      std::string differs;
      for (const auto& [name, bytes] : plain.steps[i]) {
        auto it = ahead.steps[i].find(name);
        if (it == ahead.steps[i].end() || it->second != bytes) differs += " " + name;
      }
      for (const auto& [name, bytes] : ahead.steps[i]) {
        if (plain.steps[i].count(name) == 0) differs += " +" + name;
      }
      EXPECT_EQ(differs, "") << "progress call " << i;
    }
    // No more waits than the budget, and beyond it only one decoded block of the fork
    // being written, which passes when nothing of that fork waits.
    EXPECT_GT(PayloadPrefetch::PeakWaiting(), 0u);
    EXPECT_LE(PayloadPrefetch::PeakWaiting(), setting.budget + kPayloadBlock);
  }
}

}  // namespace
