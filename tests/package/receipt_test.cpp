// The receipts an installation leaves: what they list after a run, how a later run
// updates them, their text, and a receipts folder that cannot be written.
#include "install/Receipt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "install/BundleManifest.h"
#include "install/ReceiptRecorder.h"
#include "package/InstallerPackage.h"
#include "platform/bundle/MainBundle.h"
#include "support/PackageText.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Deflate;

std::string HashOf(const std::string& bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinishHex();
}

class ReceiptTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  std::string bundle_ = env_.dir() / "P.app";
  std::string resources_ = bundle_ + "/Contents/Resources";
  std::string installed_ = env_.dir() / "installed";
  std::string userReceipts_ = env_.home() + "/.local/share/installer/receipts";
  std::string systemReceipts_ = env_.root() + "/var/lib/installer/receipts";

  void SetUp() override {
    fs::create_directories(resources_);
    fs::create_directories(installed_);
    testenv::WriteFile(bundle_ + "/Contents/Info.plist", Plist("org.example.tool", "1.0"));
    testenv::WriteFile(resources_ + "/data1.dat", Deflate("alpha"));
    testenv::WriteFile(resources_ + "/data2.dat", "not a zlib stream");
    platform::bundle::SetMainBundlePath(bundle_);
  }
  void TearDown() override { platform::bundle::SetMainBundlePath(""); }

  static std::string Plist(const std::string& identifier, const std::string& version) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>" +
           identifier + "</string><key>CFBundleName</key><string>Tool</string>" +
           "<key>CFBundleVersion</key><string>" + version + "</string></dict></plist>";
  }

  // A custom item of the given domain and policy holding body, whose names are below
  // the installation folder.
  std::string Item(const std::string& domain, const std::string& replace,
                   const std::string& body) const {
    return "<install_item location=\"custom\" domain=\"" + domain + "\" replace=\"" + replace +
           "\">" + body + "</install_item>";
  }
  std::string Path(const std::string& name) const { return installed_ + "/" + name; }

  bool Install(const std::string& body, InstallerPackage* package) {
    testenv::WriteFile(resources_ + "/installer.dat",
                       testsupport::Description("silent=\"1\"", body));
    return package->InstallAll();
  }

  static std::map<std::string, ReceiptObject> ByPath(const Receipt& receipt) {
    std::map<std::string, ReceiptObject> objects;
    for (const ReceiptObject& object : receipt.objects) objects[object.path.Bytes()] = object;
    return objects;
  }
};

TEST_F(ReceiptTest, ListsWhatTheRunInstalledInTheReceiptOfItsDomain) {
  testenv::WriteFile(Path("kept.txt"), "the user's");
  testenv::WriteFile(Path("old.txt"), "old");
  testenv::WriteFile(Path("Kept/mine.txt"), "the user's");
  const std::string body =
      Item("current_user", "always",
           "<install_folder name=\"" + Path("App") +
               "\" mode=\"488\">"
               "<install_file name=\"a.txt\" dname=\"data1.dat\" mode=\"416\"/>"
               "<install_link name=\"l\" target=\"a.txt\"/></install_folder>"
               "<install_file name=\"" +
               Path("old.txt") +
               "\" dname=\"data1.dat\"/>"
               "<install_file name=\"" +
               Path("damaged.txt") +
               "\" dname=\"data2.dat\"/>"
               // An existing folder is not replaced as something in it fails: nothing of
               // its replacement was put in its place.
               "<install_folder name=\"" +
               Path("Kept") +
               "\">"
               "<install_file name=\"good.txt\" dname=\"data1.dat\"/>"
               "<install_file name=\"bad.txt\" dname=\"data2.dat\"/></install_folder>") +
      Item("current_user", "never",
           "<install_file name=\"" + Path("kept.txt") + "\" dname=\"data1.dat\"/>") +
      Item("all_users", "always",
           "<install_file name=\"" + Path("shared.txt") + "\" dname=\"data1.dat\"/>");
  InstallerPackage package;
  ASSERT_TRUE(Install(body, &package));
  EXPECT_TRUE(package.ReceiptProblems().empty());

  Receipt user;
  ASSERT_TRUE(user.Read(HostPath(userReceipts_), "org.example.tool"));
  EXPECT_EQ(user.name, "Tool");
  // Something failed: the package is at no version yet.
  EXPECT_EQ(user.version, "");
  EXPECT_EQ(user.domain, "user");
  EXPECT_EQ(user.installerVersion, Receipt::InstallerVersion());
  EXPECT_EQ(user.date.size(), 20u);
  // The damaged file and the folder that was kept failed, and the file kept under
  // "never" is not the package's: none of them is listed.
  struct Expected {
    std::string path;
    ReceiptObject::Kind kind;
    uint32_t mode;
    uint64_t size;
    std::string dataHash;
    std::string target;
    bool replaced;
  };
  const Expected expected[] = {
      {Path("App"), ReceiptObject::Kind::kFolder, 0750, 0, "", "", false},
      {Path("App/a.txt"), ReceiptObject::Kind::kFile, 0640, 5, HashOf("alpha"), "", false},
      {Path("App/l"), ReceiptObject::Kind::kLink, 0777, 5, "", "a.txt", false},
      {Path("old.txt"), ReceiptObject::Kind::kFile, 0, 5, HashOf("alpha"), "", true},
  };
  auto objects = ByPath(user);
  EXPECT_EQ(objects.size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.path);
    ASSERT_EQ(objects.count(e.path), 1u);
    const ReceiptObject& o = objects[e.path];
    EXPECT_EQ(o.kind, e.kind);
    if (e.mode != 0) {
      EXPECT_EQ(o.mode, e.mode);
    }
    EXPECT_EQ(o.size, e.size);
    EXPECT_EQ(o.dataHash, e.dataHash);
    EXPECT_EQ(o.target, e.target);
    EXPECT_EQ(o.replaced, e.replaced);
    EXPECT_TRUE(o.sidecarHash.empty());
    // What was recorded as it was written is what is there.
    ReceiptObject seen;
    ASSERT_TRUE(ReceiptObject::Observe(o.path, &seen));
    EXPECT_TRUE(seen.SameAs(o));
  }

  Receipt system;
  ASSERT_TRUE(system.Read(HostPath(systemReceipts_), "org.example.tool"));
  EXPECT_EQ(system.domain, "system");
  ASSERT_EQ(system.objects.size(), 1u);
  EXPECT_EQ(system.objects[0].path.Bytes(), Path("shared.txt"));
}

TEST_F(ReceiptTest, ALaterRunKeepsWhatIsStillThePackages) {
  InstallerPackage package;
  ASSERT_TRUE(Install(Item("current_user", "always",
                           "<install_file name=\"" + Path("a.txt") +
                               "\" dname=\"data1.dat\"/>"
                               "<install_file name=\"" +
                               Path("b.txt") + "\" dname=\"data1.dat\"/>"),
                      &package));
  // The second run keeps a.txt under "never" and installs c.txt; b.txt was deleted since.
  fs::remove(Path("b.txt"));
  ASSERT_TRUE(Install(Item("current_user", "never",
                           "<install_file name=\"" + Path("a.txt") +
                               "\" dname=\"data1.dat\"/>"
                               "<install_file name=\"" +
                               Path("c.txt") + "\" dname=\"data1.dat\"/>"),
                      &package));
  Receipt receipt;
  ASSERT_TRUE(receipt.Read(HostPath(userReceipts_), "org.example.tool"));
  auto objects = ByPath(receipt);
  EXPECT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects.count(Path("a.txt")), 1u);
  EXPECT_EQ(objects.count(Path("c.txt")), 1u);
}

TEST_F(ReceiptTest, AReceiptOfAnotherUserIsNotTaken) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the receipt away";
  InstallerPackage package;
  ASSERT_TRUE(Install(Item("current_user", "always",
                           "<install_file name=\"" + Path("a.txt") + "\" dname=\"data1.dat\"/>"),
                      &package));
  const std::string receipt = userReceipts_ + "/org.example.tool/receipt";
  Receipt read;
  ASSERT_TRUE(read.Read(HostPath(userReceipts_), "org.example.tool"));
  // What it lists is what root would remove: one that another user could have
  // written is not acted on.
  ASSERT_EQ(lchown(receipt.c_str(), 4321, 4321), 0);
  EXPECT_FALSE(read.Read(HostPath(userReceipts_), "org.example.tool"));
}

TEST_F(ReceiptTest, AReceiptThatCannotBeWrittenIsToldAndTheInstallationStands) {
  // Something that is not a folder where the receipts folder would be made.
  testenv::WriteFile(env_.home() + "/.local/share/installer", "in the way");
  InstallerPackage package;
  ASSERT_TRUE(Install(Item("current_user", "always",
                           "<install_file name=\"" + Path("a.txt") + "\" dname=\"data1.dat\"/>"),
                      &package));
  EXPECT_EQ(testenv::ReadFile(Path("a.txt")), "alpha");
  EXPECT_EQ(package.FailedNodes(), 0);
  ASSERT_EQ(package.ReceiptProblems().size(), 1u);
  EXPECT_NE(package.ReceiptProblems()[0].find("receipts folder"), std::string::npos);
}

// The check before an installation asks where the receipts will be before they are.
TEST_F(ReceiptTest, TheFolderIsToldWhereItWillBeMade) {
  for (bool user : {true, false}) {
    const std::string expected = user ? userReceipts_ : systemReceipts_;
    EXPECT_EQ(Receipt::FolderPath(user).Bytes(), expected);
    EXPECT_TRUE(Receipt::Folder(user, /*create=*/false).empty());
    EXPECT_EQ(Receipt::Folder(user, /*create=*/true).Bytes(), expected);
    EXPECT_EQ(Receipt::FolderPath(user).Bytes(), expected);
  }
}

TEST(ReceiptText, ReadsBackWhatItWritesAndRefusesWhatIsNoReceipt) {
  Receipt receipt;
  receipt.identifier = "org.example.tool";
  receipt.name = "A\ttool\\with\nbreaks";
  receipt.version = "2.0";
  receipt.domain = Receipt::kUser;
  ReceiptObject link;
  link.kind = ReceiptObject::Kind::kLink;
  link.mode = 0777;
  link.size = 3;
  link.target = "a\tb";
  link.path = HostPath("/odd/na\nme\\x01");
  receipt.objects.push_back(link);
  const std::string text = receipt.Format();
  // One line per field and object, whatever the texts hold.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
  Receipt back;
  ASSERT_TRUE(back.Parse(text));
  EXPECT_EQ(back.name, receipt.name);
  ASSERT_EQ(back.objects.size(), 1u);
  EXPECT_EQ(back.objects[0].path, link.path);
  EXPECT_EQ(back.objects[0].target, link.target);

  const std::string header = "installer-receipt\t1\nidentifier\torg.example.tool\n";
  for (const std::string& bad : std::vector<std::string>{
           std::string("identifier\torg.example.tool\n"),  // no header
           header + "file\t0644\t5\t-\t-\tnew\trelative/path\n",
           header + "file\t0644\tfive\t-\t-\tnew\t/a\n",
           header + "file\t0644\t5\tnothex\t-\tnew\t/a\n",
           header + "file\t0644\t5\t-\t-\tnew\n",
           header + "file\t0644\t5\t-\t-\tnew\t/a\\q\n",
           std::string("installer-receipt\t1\nidentifier\t../escape\n"),
       }) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(back.Parse(bad));
  }
}

}  // namespace

// An object told twice (a later item wrote it again) is listed once, as it was last, and
// the receipt's text is the same whether written in blocks or whole.
TEST(ReceiptRecorderTest, AnObjectToldTwiceIsListedOnceAsItWasLast) {
  testenv::IsolatedEnv env;
  ReceiptRecorder recorder("org.example.twice", "Twice", "1.0");
  recorder.ReadPrevious();
  recorder.BeginItem(/*user=*/true);
  for (int i = 0; i < 3000; ++i) {
    ReceiptObject object;
    object.path = HostPath(env.home() + "/Applications/f" + std::to_string(i));
    object.size = 1;
    recorder.Installed(object);
  }
  ReceiptObject again;
  again.path = HostPath(env.home() + "/Applications/f7");
  again.size = 2;
  recorder.Installed(again);
  std::vector<std::string> problems;
  ASSERT_TRUE(recorder.Commit(&problems)) << (problems.empty() ? "" : problems[0]);
  Receipt receipt;
  ASSERT_TRUE(
      receipt.Read(HostPath(env.home() + "/.local/share/installer/receipts"), "org.example.twice"));
  ASSERT_EQ(receipt.objects.size(), 3000u);
  int sevens = 0;
  for (const ReceiptObject& object : receipt.objects) {
    if (object.path.Bytes() == again.path.Bytes()) {
      ++sevens;
      EXPECT_EQ(object.size, 2u);
    }
  }
  EXPECT_EQ(sevens, 1);
  EXPECT_EQ(
      testenv::ReadFile(env.home() + "/.local/share/installer/receipts/org.example.twice/receipt"),
      receipt.Format());
}

// An earlier receipt is found by path from its file, its lines read across the blocks
// they are read in; a receipt damaged anywhere, even after its objects, gives nothing.
TEST(ReceiptRecorderTest, AnEarlierReceiptIsFoundByPathFromItsFile) {
  testenv::IsolatedEnv env;
  const std::string apps = env.home() + "/Applications/";
  {
    ReceiptRecorder first("org.example.again", "Again", "1.0");
    first.ReadPrevious();
    EXPECT_FALSE(first.HasPrevious());
    first.BeginItem(/*user=*/true);
    for (int i = 0; i < 3000; ++i) {
      ReceiptObject object;
      object.path = HostPath(apps + "f" + std::to_string(i) + (i == 5 ? "\tand\nbreaks" : ""));
      object.dataHash = std::string(64, 'a');
      first.Installed(object);
    }
    std::vector<std::string> problems;
    ASSERT_TRUE(first.Commit(&problems)) << (problems.empty() ? "" : problems[0]);
  }
  const std::string file =
      env.home() + "/.local/share/installer/receipts/org.example.again/receipt";
  ASSERT_GT(fs::file_size(file), 3u * 64 * 1024);
  ReceiptRecorder again("org.example.again", "Again", "2.0");
  again.ReadPrevious();
  ASSERT_TRUE(again.HasPrevious());
  ASSERT_NE(again.Previous(true), nullptr);
  EXPECT_EQ(again.Previous(true)->version, "1.0");
  for (const char* name : {"f0", "f5\tand\nbreaks", "f1234", "f2999"}) {
    EXPECT_TRUE(again.OwnedBefore(HostPath(apps + name))) << name;
  }
  for (const char* name : {"f5", "f3000", "f12345"}) {
    EXPECT_FALSE(again.OwnedBefore(HostPath(apps + name))) << name;
  }

  testenv::WriteFile(file, testenv::ReadFile(file) + "file\t0644\tfive\t-\t-\tnew\t/a\n");
  again.ReadPrevious();
  EXPECT_FALSE(again.HasPrevious());
  EXPECT_EQ(again.Previous(true), nullptr);
  EXPECT_FALSE(again.OwnedBefore(HostPath(apps + "f0")));
}

// What was recorded after a mark is dropped in both domains, whether it still waited in
// memory or had gone to the disk, and what comes after is kept; the spool leaves no file
// beside the receipt.
TEST(ReceiptRecorderTest, WhatWasRecordedAfterAMarkIsDropped) {
  testenv::IsolatedEnv env;
  ReceiptRecorder recorder("org.example.mark", "Mark", "1.0");
  recorder.ReadPrevious();
  auto tell = [&](bool user, const std::string& prefix, int count) {
    recorder.BeginItem(user);
    for (int i = 0; i < count; ++i) {
      ReceiptObject object;
      object.path = HostPath(env.home() + "/Applications/" + prefix + std::to_string(i));
      recorder.Installed(object);
    }
  };
  tell(true, "kept", 2000);  // more than a block: on the disk by now
  const ReceiptRecorder::Position mark = recorder.Mark();
  tell(true, "dropped", 2000);
  tell(false, "dropped", 3);
  recorder.DropSince(mark);
  tell(true, "after", 2);
  std::vector<std::string> problems;
  ASSERT_TRUE(recorder.Commit(&problems)) << (problems.empty() ? "" : problems[0]);
  const std::string receipts = env.home() + "/.local/share/installer/receipts";
  Receipt receipt;
  ASSERT_TRUE(receipt.Read(HostPath(receipts), "org.example.mark"));
  ASSERT_EQ(receipt.objects.size(), 2002u);
  EXPECT_EQ(receipt.objects[1999].path.Bytes(), env.home() + "/Applications/kept1999");
  EXPECT_EQ(receipt.objects[2001].path.Bytes(), env.home() + "/Applications/after1");
  // Nothing of the system's domain was left to record.
  EXPECT_FALSE(fs::exists(env.root() + "/var/lib/installer/receipts/org.example.mark"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(receipts + "/org.example.mark")) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names, std::vector<std::string>{"receipt"});
}
