// Decoding payloads ahead on helper threads, and making the files of folders being built
// on workers, changes nothing an installation does: the same objects at every progress
// call (the workers may have made more inside a folder not yet in its place), the same
// failure lines, log and receipt, the same tree at the end, with no helpers, with one,
// with several on a budget smaller than one block, from a cold cache (where the helpers
// announce the payloads ahead to the host), and with workers; and the decoded bytes
// that wait stay within the budget.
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
    static const std::regex temporary("installer-tmp-[0-9-]+");
    std::string name = entry.path().lexically_relative(folder).string();
    if (name.find("installer-tmp-") != std::string::npos) {
      name = std::regex_replace(name, temporary, "installer-tmp");
    }
    entries[name] = entry.is_regular_file() ? testenv::ReadFile(entry.path().string()) : "/";
  }
  return entries;
}

struct Trace {
  std::string folder;
  std::vector<std::map<std::string, std::string>> steps;
  std::string failures;
  std::string log;
  std::string receipt;
  size_t peakWaiting = 0;
};

class DecodeAheadTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  std::string bundle_ = env_.dir() / "P.app";
  std::string resources_ = bundle_ + "/Contents/Resources";
  std::string installed_ = env_.dir() / "installed";

  void SetUp() override {
    fs::create_directories(resources_);
    testenv::WriteFile(bundle_ + "/Contents/Info.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                       "<key>CFBundleIdentifier</key><string>org.example.ahead</string>"
                       "<key>CFBundleVersion</key><string>1.0</string></dict></plist>");
    platform::bundle::SetMainBundlePath(bundle_);
  }
  void TearDown() override { platform::bundle::SetMainBundlePath(""); }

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
  // "never" keeps and the folder that "always" replaces; the steps seen, the failure
  // lines, the log and the receipt written (without its date).
  Trace Install(const InstallSettings& settings) {
    fs::remove_all(installed_);
    const std::string receipts[] = {env_.home() + "/.local/share/installer/receipts",
                                    env_.root() + "/var/lib/installer/receipts"};
    for (const std::string& folder : receipts) fs::remove_all(folder);
    fs::create_directories(installed_ + "/kept");
    testenv::WriteFile(installed_ + "/kept/old", "kept as it was");
    fs::create_directories(installed_ + "/replaced/gone");
    Trace trace;
    trace.folder = installed_;
    InstallContext context;
    context.SetSettings(settings);
    context.SetProgress([&trace] { trace.steps.push_back(Snapshot(trace.folder)); });
    std::string failures = env_.dir() / "failures";
    std::string log = env_.dir() / "log";
    fs::remove(log);
    FILE* stream = fopen(failures.c_str(), "w");
    InstallerPackage package;
    package.SetFailureStream(stream);
    package.SetLogPath(log);
    EXPECT_TRUE(package.InstallAll(context));
    trace.peakWaiting = context.PeakWaiting();
    fclose(stream);
    trace.failures = testenv::ReadFile(failures);
    trace.log = testenv::ReadFile(log);
    for (const std::string& folder : receipts) {
      if (!fs::exists(folder)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        trace.receipt += entry.path().string() + "\n" +
                         std::regex_replace(testenv::ReadFile(entry.path().string()),
                                            std::regex("date[^\n]*"), "date");
      }
    }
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
      "<install_file name=\"../refused\" dname=\"data9.dat\" />\n"
      "<install_folder name=\"locked\" mode=\"448\">" +
      files +
      "<install_link name=\"link\" target=\"../first\" />\n"
      "<install_file name=\"after-link\" dname=\"data1.dat\" />\n"
      "<install_folder name=\"inner\" mtime=\"1000000000\">\n"
      "<install_file name=\"deep\" dname=\"data10.dat\" /></install_folder>\n"
      "</install_folder>\n"
      "<install_folder name=\"same names\">\n"
      "<install_file name=\"dup\" dname=\"data1.dat\" />\n"
      "<install_file name=\"dup\" dname=\"data8.dat\" />\n"
      "<install_file name=\"other\" dname=\"data11.dat\" /></install_folder>\n"
      "</install_folder></install_item>\n"
      "<install_item location=\"custom\" replace=\"always\"><install_folder name=\"" +
      installed_ + "/replaced\">" + files +
      "<install_file name=\"missing\" dname=\"data7.dat\" />\n"
      "</install_folder></install_item>\n"
      "<install_item location=\"custom\" replace=\"never\"><install_folder name=\"" +
      installed_ +
      "/kept\"><install_file name=\"old\" dname=\"data6.dat\" />\n"
      "<install_file name=\"new\" dname=\"data1.dat\" />\n"
      "</install_folder></install_item></installer></xml>\n";
  testenv::WriteFile(resources_ + "/installer.dat", description);

  Trace plain = Install(InstallSettings{.helpers = 0, .budget = 0, .workers = 0});
  ASSERT_FALSE(plain.steps.empty());
  std::map<std::string, std::string> done = plain.steps.back();
  EXPECT_EQ(done["tree/first"], "first");
  EXPECT_TRUE(done["tree/big"] == big);
  EXPECT_EQ(done["tree/cut"], "");
  EXPECT_EQ(done["tree/again"], "read twice");
  EXPECT_EQ(done["tree/locked/inner/deep"], done["tree/locked/small10"]);
  EXPECT_EQ(done["tree/same names/dup"], "read twice");
  EXPECT_EQ(done["kept/old"], "kept as it was");
  EXPECT_EQ(done.count("replaced/gone"), 1u) << "the folder with a failure in it is kept";
  EXPECT_EQ(fs::status(installed_ + "/tree/locked").permissions(), fs::perms(0700));
  EXPECT_NE(plain.failures.find("missing"), std::string::npos);
  EXPECT_NE(plain.receipt.find("small59"), std::string::npos);

  struct Setting {
    int helpers;
    size_t budget;
    bool cold;
    int workers;
  };
  for (Setting setting :
       {Setting{1, 2 * 1024 * 1024, false, 0}, Setting{3, 64 * 1024, false, 0},
        Setting{2, 1, false, 0}, Setting{3, 1024 * 1024, true, 0}, Setting{0, 0, false, 1},
        Setting{3, 1024 * 1024, false, 4}, Setting{2, 64 * 1024, true, 8}}) {
    SCOPED_TRACE(std::to_string(setting.helpers) + " helpers, " + std::to_string(setting.workers) +
                 " workers");
    if (setting.cold) DropPayloadsFromCache();
    Trace ahead = Install(InstallSettings{
        .helpers = setting.helpers, .budget = setting.budget, .workers = setting.workers});
    EXPECT_EQ(ahead.failures, plain.failures);
    EXPECT_EQ(ahead.log, plain.log);
    EXPECT_EQ(ahead.receipt, plain.receipt);
    ASSERT_EQ(ahead.steps.size(), plain.steps.size());
    for (size_t i = 0; i < plain.steps.size(); ++i) {
      std::string differs;
      for (const auto& [name, bytes] : plain.steps[i]) {
        auto it = ahead.steps[i].find(name);
        if (it == ahead.steps[i].end() || it->second != bytes) differs += " " + name;
      }
      // What workers made ahead can only be inside a folder that is not in its place.
      for (const auto& [name, bytes] : ahead.steps[i]) {
        if (plain.steps[i].count(name) == 0 && (setting.workers == 0 || name[0] != '.')) {
          differs += " +" + name;
        }
      }
      EXPECT_EQ(differs, "") << "progress call " << i;
    }
    EXPECT_EQ(fs::status(installed_ + "/tree/locked").permissions(), fs::perms(0700));
    if (setting.workers > 0) continue;
    // No more waits than the budget, and beyond it only one decoded block of the fork
    // being written, which passes when nothing of that fork waits.
    EXPECT_GT(ahead.peakWaiting, 0u);
    EXPECT_LE(ahead.peakWaiting, setting.budget + kPayloadBlock);
  }
}

}  // namespace
