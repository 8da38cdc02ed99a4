// What is installed, asked of the real Installer and of the uninstall program it keeps
// beside each receipt: --installed, --files, --verify, and removal once the bundle is
// gone, with objects changed, added, replaced by links, locked and missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/InstallerBundle.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using testbundle::Description;

namespace {

class UninstallTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  testbundle::Bundle bundle_{env_.dir() / "bundle"};
  const std::string apps_ = env_.home() + "/Applications";
  const std::string app_ = apps_ + "/Tool";
  const std::string package_ = env_.home() + "/.local/share/installer/receipts/org.example.tool";

  void SetUp() override {
    bundle_.WritePayload("data1.dat", "one");
    bundle_.WritePayload("data2.dat", "two");
    Version("1.0", true);
  }

  // The bundle as the given version, with or without the file b, for the domain given,
  // with extra inside the folder Tool and beside inside the folder of applications.
  void Version(const std::string& version, bool withB, const std::string& domain = "current_user",
               const std::string& extra = "", const std::string& beside = "") {
    testenv::WriteFile(bundle_.app() + "/Contents/Info.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                       "<key>CFBundleIdentifier</key><string>org.example.tool</string>"
                       "<key>CFBundleName</key><string>Tool</string>"
                       "<key>CFBundleVersion</key><string>" +
                           version + "</string></dict></plist>");
    bundle_.WriteDescription(Description(
        "silent=\"1\"",
        std::string(
            "<install_item location=\"application\" domain=\"" + domain +
            "\">"
            "<install_folder name=\"Tool\"><install_file name=\"a\" dname=\"data1.dat\"/>") +
            (withB ? "<install_file name=\"b\" dname=\"data2.dat\"/>" : "") +
            "<install_link name=\"l\" target=\"a\"/>"
            "<install_folder name=\"data\"><install_file name=\"c\" dname=\"data1.dat\"/>"
            "</install_folder>" +
            extra + "</install_folder>" + beside + "</install_item>"));
  }

  testsupport::RunResult Run(const std::string& program, std::vector<std::string> args) {
    testsupport::RunOptions options;
    options.args = std::move(args);
    return testsupport::Run(program, options);
  }
  testsupport::RunResult Installer(std::vector<std::string> args = {}) {
    return Run(bundle_.executable(), std::move(args));
  }
  // Every path in the test's folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(env_.dir().path())) {
      paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

TEST_F(UninstallTest, TheReceiptAnswersQuestionsAndTheUninstallerWorksWithoutTheBundle) {
  ASSERT_EQ(Installer().status, 1);
  ASSERT_TRUE(fs::is_regular_file(package_ + "/receipt"));
  ASSERT_TRUE(fs::is_symlink(package_ + "/uninstall"));

  auto installed = Installer({"--installed"});
  EXPECT_EQ(installed.status, 1);
  EXPECT_EQ(installed.out.rfind("org.example.tool\t1.0\t", 0), 0u) << installed.out;
  EXPECT_NE(installed.out.find("\tuser\t6\t9\n"), std::string::npos) << installed.out;
  auto files = Installer({"--files", "org.example.tool"});
  EXPECT_EQ(files.status, 1);
  for (const char* name : {"", "/a", "/b", "/l", "/data", "/data/c"}) {
    EXPECT_NE(files.out.find(app_ + name + "\n"), std::string::npos) << name;
  }
  EXPECT_EQ(Installer({"--verify", "org.example.tool"}).status, 1);
  EXPECT_EQ(Installer({"--verify", "org.example.other"}).status, 0);

  // Each kind of change is named by --verify.
  testenv::WriteFile(app_ + "/a", "changed");
  fs::remove(app_ + "/b");
  fs::create_symlink("/etc/hostname", app_ + "/b");
  fs::remove(app_ + "/data/c");
  fs::permissions(app_ + "/l", fs::perms::owner_exec, fs::perm_options::remove);
  testenv::WriteFile(app_ + "/data/user-notes.txt", "mine");
  auto verify = Installer({"--verify", "org.example.tool"});
  EXPECT_EQ(verify.status, 3);
  EXPECT_NE(verify.out.find("changed\t" + app_ + "/a\n"), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find("changed\t" + app_ + "/b\n"), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find("missing\t" + app_ + "/data/c\n"), std::string::npos) << verify.out;

  // Removal once the bundle is gone: the changed file, the planted link and the user's
  // file stay, with the folders that hold them; the rest goes, and so does the receipt.
  fs::remove_all(bundle_.app());
  auto removed = Run(package_ + "/uninstall", {"--unattended"});
  EXPECT_EQ(removed.status, 3) << removed.err;
  EXPECT_EQ(testenv::ReadFile(app_ + "/a"), "changed");
  EXPECT_TRUE(fs::is_symlink(app_ + "/b"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(app_ + "/l")));
  EXPECT_EQ(testenv::ReadFile(app_ + "/data/user-notes.txt"), "mine");
  EXPECT_NE(removed.err.find(app_ + "/data/user-notes.txt: not installed by the package"),
            std::string::npos)
      << removed.err;
  EXPECT_NE(removed.err.find(app_ + "/a: changed"), std::string::npos) << removed.err;
  EXPECT_FALSE(fs::exists(package_));
  EXPECT_TRUE(fs::exists("/etc/hostname"));
}

TEST_F(UninstallTest, ALockedFolderKeepsWhatIsInItAndTheReceiptListsIt) {
  ASSERT_EQ(Installer().status, 1);
  // Locked: no write permission. Its contents cannot go, and stay listed.
  fs::permissions(app_ + "/data",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  auto removed = Installer({"--uninstall", "--unattended"});
  EXPECT_EQ(removed.status, 3) << removed.err;
  EXPECT_TRUE(fs::exists(app_ + "/data/c"));
  EXPECT_FALSE(fs::exists(app_ + "/a"));
  EXPECT_NE(removed.err.find(app_ + "/data/c: locked"), std::string::npos) << removed.err;
  auto files = Installer({"--files", "org.example.tool"});
  EXPECT_EQ(files.out, app_ + "/data/c\n");

  // Unlocked, the rest goes, and a third removal finds nothing to remove.
  fs::permissions(app_ + "/data", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(Installer({"--uninstall", "--unattended"}).status, 1);
  EXPECT_FALSE(fs::exists(app_ + "/data/c"));
  EXPECT_FALSE(fs::exists(package_));
  EXPECT_EQ(Installer({"--uninstall", "--unattended"}).status, 0);
}

TEST_F(UninstallTest, ASystemPackageNeedsRightsToGoAndSaysSoBeforeRemovingAnything) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to install for all users and run as nobody";
  Version("1.0", true, "all_users");
  ASSERT_EQ(Installer().status, 1);
  const std::string app = env_.root() + "/opt/Tool";
  const std::string package = env_.root() + "/var/lib/installer/receipts/org.example.tool";
  ASSERT_TRUE(fs::is_regular_file(package + "/receipt"));
  // nobody may read all of it, as anyone may read what is installed for all users.
  const auto readable = fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(env_.dir().path(), readable, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(env_.dir().path())) {
    if (entry.is_directory()) fs::permissions(entry.path(), readable, fs::perm_options::add);
  }
  const auto before = Files();
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string said;  // the program's name, and the command it offers after sudo
    std::string command;
  };
  const Case cases[] = {
      {bundle_.executable(),
       {"--uninstall", "--unattended"},
       "Installer",
       bundle_.executable() + " --uninstall --unattended"},
      {package + "/uninstall", {}, "uninstall", package + "/Contents/MacOS/Installer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    testsupport::RunOptions options;
    options.args = c.args;
    options.uid = 65534;
    auto refused = testsupport::Run(c.program, options);
    EXPECT_EQ(refused.status, 0) << refused.Describe();
    EXPECT_EQ(refused.err, c.said + ": needs administrator rights to write " + env_.root() +
                               "/opt (and 4 more); nothing was removed\n" + c.said +
                               ": to remove the package, run it with sudo: sudo " + c.command +
                               "\n");
    EXPECT_EQ(Files(), before);
  }
  EXPECT_EQ(Installer({"--uninstall", "--unattended"}).status, 1);
  EXPECT_FALSE(fs::exists(app));
  EXPECT_FALSE(fs::exists(package));
}

TEST_F(UninstallTest, WhatAUserMayNotReadIsNotCalledMissing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to install for all users and run as nobody";
  Version("1.0", true, "all_users");
  ASSERT_EQ(Installer().status, 1);
  const std::string app = env_.root() + "/opt/Tool";
  const auto readable = fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(env_.dir().path(), readable, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(env_.dir().path())) {
    if (entry.is_directory()) fs::permissions(entry.path(), readable, fs::perm_options::add);
  }
  // A file only root may read, and a folder only root may enter; one file really gone.
  fs::permissions(app + "/a", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(app + "/data", fs::perms::owner_all);
  fs::remove(app + "/b");
  testsupport::RunOptions options;
  options.args = {"--verify", "org.example.tool"};
  options.uid = 65534;
  auto verify = testsupport::Run(bundle_.executable(), options);
  EXPECT_EQ(verify.status, 3) << verify.Describe();
  // data itself is seen, and its mode is not the one installed.
  EXPECT_EQ(verify.out, "unreadable\t" + app + "/a\nmissing\t" + app + "/b\nunreadable\t" + app +
                            "/data/c\nchanged\t" + app + "/data\n");
  // Root reads it all.
  auto asRoot = Installer({"--verify", "org.example.tool"});
  EXPECT_EQ(asRoot.out.find("unreadable"), std::string::npos) << asRoot.out;
  EXPECT_NE(asRoot.out.find("missing\t" + app + "/b\n"), std::string::npos) << asRoot.out;
}

TEST_F(UninstallTest, UpgradesDropWhatIsGoneKeepTheUsersFilesAndNeverGoBackUnasked) {
  ASSERT_EQ(Installer().status, 1);
  testenv::WriteFile(app_ + "/data/user-notes.txt", "mine");

  // 2.0 has no b: it goes, and the user's file is carried into the new folder.
  Version("2.0", false);
  auto upgrade = Installer();
  EXPECT_EQ(upgrade.status, 1) << upgrade.err;
  EXPECT_FALSE(fs::exists(app_ + "/b"));
  EXPECT_EQ(testenv::ReadFile(app_ + "/data/user-notes.txt"), "mine");
  EXPECT_EQ(testenv::ReadFile(app_ + "/data/c"), "one");
  auto files = Installer({"--files", "org.example.tool"});
  EXPECT_EQ(files.out.find(app_ + "/b\n"), std::string::npos) << files.out;
  EXPECT_EQ(files.out.find("user-notes"), std::string::npos) << files.out;

  // The same version again repairs what is missing.
  fs::remove(app_ + "/a");
  EXPECT_EQ(Installer().status, 1);
  EXPECT_EQ(testenv::ReadFile(app_ + "/a"), "one");

  // 1.0 over 2.0 installs nothing unless asked.
  Version("1.0", true);
  auto refused = Installer();
  EXPECT_EQ(refused.status, 0);
  EXPECT_NE(refused.err.find("a newer version, 2.0, is installed"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(app_ + "/b"));
  EXPECT_EQ(Installer({"--allow-downgrade"}).status, 1);
  EXPECT_EQ(testenv::ReadFile(app_ + "/b"), "two");
  EXPECT_EQ(Installer({"--installed"}).out.rfind("org.example.tool\t1.0\t", 0), 0u);
  // And the user's file is still there through all of it.
  EXPECT_EQ(testenv::ReadFile(app_ + "/data/user-notes.txt"), "mine");
}

TEST_F(UninstallTest, OnlyACompleteRunRecordsItsVersion) {
  // A package is at a version once a run installed all of it: a run in which something
  // failed leaves the version that was there (none at first), so that the same bundle
  // is not taken for installed (--installed, the fleet playbook) until it is.
  const std::string payload = bundle_.app() + "/Contents/Resources/data2.dat";
  fs::remove(payload);
  EXPECT_EQ(Installer().status, 3);
  EXPECT_EQ(Installer({"--installed"}).out.rfind("org.example.tool\t\t", 0), 0u);
  bundle_.WritePayload("data2.dat", "two");
  ASSERT_EQ(Installer().status, 1);

  Version("2.0", true);
  fs::remove(payload);
  EXPECT_EQ(Installer().status, 3);
  EXPECT_EQ(Installer({"--installed"}).out.rfind("org.example.tool\t1.0\t", 0), 0u);
  bundle_.WritePayload("data2.dat", "two");
  ASSERT_EQ(Installer().status, 1);
  EXPECT_EQ(Installer({"--installed"}).out.rfind("org.example.tool\t2.0\t", 0), 0u);
}

TEST_F(UninstallTest, AnUpgradeKeepsWhatTheUserChangedOrAddedInWhatItNoLongerHas) {
  const std::string plugins =
      "<install_folder name=\"plugins\"><install_file name=\"p\" dname=\"data2.dat\"/>"
      "<install_file name=\"q\" dname=\"data2.dat\"/></install_folder>"
      "<install_folder name=\"themes\"><install_file name=\"t\" dname=\"data2.dat\"/>"
      "</install_folder>";
  Version("1.0", true, "current_user", plugins);
  ASSERT_EQ(Installer().status, 1);
  testenv::WriteFile(app_ + "/b", "edited");
  testenv::WriteFile(app_ + "/plugins/mine", "my plugin");
  testenv::WriteFile(app_ + "/themes/t", "my theme");

  // 2.0 has neither b nor the two folders: what is the package's alone goes, what the
  // user changed or made in them stays where it was, and is no longer the package's.
  Version("2.0", false);
  auto upgrade = Installer();
  EXPECT_EQ(upgrade.status, 1) << upgrade.err;
  EXPECT_EQ(testenv::ReadFile(app_ + "/b"), "edited");
  EXPECT_EQ(testenv::ReadFile(app_ + "/plugins/mine"), "my plugin");
  EXPECT_FALSE(fs::exists(app_ + "/plugins/p"));
  EXPECT_FALSE(fs::exists(app_ + "/plugins/q"));
  EXPECT_EQ(testenv::ReadFile(app_ + "/themes/t"), "my theme");
  for (const char* kept : {"/b", "/plugins", "/themes/t"}) {
    EXPECT_NE(upgrade.err.find(app_ + kept + ":"), std::string::npos) << kept << upgrade.err;
  }
  auto files = Installer({"--files", "org.example.tool"});
  for (const char* gone : {"/b\n", "/plugins", "/themes"}) {
    EXPECT_EQ(files.out.find(app_ + gone), std::string::npos) << gone << files.out;
  }
  EXPECT_EQ(Installer({"--verify", "org.example.tool"}).status, 1);
}

TEST_F(UninstallTest, AnUpgradeKeepsTheUsersWorkAtANameThePackageShipsBesideItsObject) {
  const std::string conf = "<install_file name=\"tool.conf\" dname=\"data2.dat\"/>";
  Version("1.0", true, "current_user", "", conf);
  ASSERT_EQ(Installer().status, 1);
  testenv::WriteFile(app_ + "/a", "one, and mine");
  testenv::WriteFile(apps_ + "/tool.conf", "two, and mine");
  testenv::WriteFile(app_ + "/new", "my own");
  testenv::WriteFile(app_ + "/data/c", "one, and mine");
  testenv::WriteFile(app_ + "/data/c.saved", "kept before");

  // 2.0 ships a file named new as well; b is left as installed.
  Version("2.0", true, "current_user", "<install_file name=\"new\" dname=\"data2.dat\"/>", conf);
  const std::string logPath = (env_.dir().path() / "install.log").string();
  testenv::ScopedEnv log("INSTALLER_LOG", logPath);
  auto upgrade = Installer();
  EXPECT_EQ(upgrade.status, 1) << upgrade.err;
  struct Case {
    std::string path;   // the package's object
    std::string saved;  // the name the user's copy was kept under; empty: none
    std::string users;
  };
  const Case cases[] = {
      {app_ + "/a", "a.saved", "one, and mine"},                   // in a replaced folder
      {apps_ + "/tool.conf", "tool.conf.saved", "two, and mine"},  // replaced in place
      {app_ + "/new", "new.saved", "my own"},                      // not the package's
      {app_ + "/data/c", "c.saved-2", "one, and mine"},            // the first name taken
      {app_ + "/b", "", ""},                                       // unchanged
  };
  const std::string logged = testenv::ReadFile(logPath);
  for (const Case& c : cases) {
    const std::string folder = fs::path(c.path).parent_path().string();
    EXPECT_EQ(testenv::ReadFile(c.path),
              c.path == app_ + "/a" || c.path == app_ + "/data/c" ? "one" : "two")
        << c.path;
    if (c.saved.empty()) {
      EXPECT_FALSE(fs::exists(c.path + ".saved")) << c.path;
      EXPECT_EQ(upgrade.err.find("changed " + c.path + " "), std::string::npos) << upgrade.err;
      continue;
    }
    EXPECT_EQ(testenv::ReadFile(folder + "/" + c.saved), c.users) << c.path;
    EXPECT_NE(upgrade.err.find("Installer: kept your changed " + c.path + " as " + c.saved + "\n"),
              std::string::npos)
        << upgrade.err;
    EXPECT_NE(logged.find("kept\t0\t" + folder + "/" + c.saved + "\t"), std::string::npos)
        << logged;
  }
  EXPECT_EQ(testenv::ReadFile(app_ + "/data/c.saved"), "kept before");

  // The copies are the user's: the receipt does not list them, and removal leaves them.
  auto files = Installer({"--files", "org.example.tool"});
  EXPECT_EQ(files.out.find(".saved"), std::string::npos) << files.out;
  EXPECT_EQ(Installer({"--verify", "org.example.tool"}).status, 1);
  fs::remove_all(bundle_.app());
  auto removed = Run(package_ + "/uninstall", {"--unattended"});
  for (const Case& c : cases) {
    if (c.saved.empty()) continue;
    EXPECT_EQ(testenv::ReadFile((fs::path(c.path).parent_path() / c.saved).string()), c.users)
        << removed.err;
  }
  EXPECT_FALSE(fs::exists(app_ + "/b"));
}

}  // namespace
