// The real Installer run on hostile packages and faulty disks. Each test lays out a
// whole machine in a temporary folder (home, installation root, temporary folder, the
// user's other files and the installer bundle), runs a silent installation, and then
// checks that the run ended normally with status 1, or 3 when a node failed (0 when installer.dat
// does not load), that later nodes were still installed, and that nothing changed anywhere in the
// tree except the objects the package itself names.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "HostileSupport.h"
#include "support/MalformedDescriptions.h"

namespace {

using hostile::ChangesOutside;
using hostile::Deflate;
using hostile::Description;
using hostile::RunOptions;
using hostile::RunResult;
using hostile::Snapshot;
using hostile::Tree;
using testenv::ReadFile;
using testenv::WriteFile;
namespace fs = std::filesystem;

constexpr char kSilent[] = "steps=\"0\" min_os_version=\"0\" silent=\"1\" run_end_script=\"0\"";

std::string File(const std::string& name, const std::string& dname = "",
                 const std::string& rname = "", int fdflags = 0) {
  std::string tag = "<install_file name=\"" + name +
                    "\" file_type=\"1413830740\" creator_type=\"1414743380\" fdflags=\"" +
                    std::to_string(fdflags) + "\"";
  if (!dname.empty()) tag += " dname=\"" + dname + "\"";
  if (!rname.empty()) tag += " rname=\"" + rname + "\"";
  return tag + " />\n";
}

std::string Folder(const std::string& name, const std::string& children) {
  return "<install_folder name=\"" + name + "\" fdflags=\"0\" >\n" + children +
         "</install_folder>\n";
}

std::string Item(const std::string& location, const std::string& domain, const std::string& replace,
                 const std::string& children) {
  return "<install_item location=\"" + location + "\" domain=\"" + domain + "\" replace=\"" +
         replace + "\">\n" + children + "</install_item>\n";
}

// The mount point of the file system that holds path, as the installer names it.
std::string VolumeOf(const std::string& path) {
  struct stat st, up;
  if (stat(path.c_str(), &st) != 0) return path;
  fs::path mount = path;
  while (mount != mount.parent_path() && stat(mount.parent_path().c_str(), &up) == 0 &&
         up.st_dev == st.st_dev) {
    mount = mount.parent_path();
  }
  return mount.string();
}

// Pseudo-random bytes that zlib cannot shrink.
std::string Incompressible(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 23);
  }
  return bytes;
}

// Said by every run of these bundles, which have no Info.plist, that installs anything.
constexpr char kNoReceipt[] =
    "Installer: the receipt of this installation could not be kept: the bundle has no "
    "CFBundleIdentifier\n";

class HostileInstall : public ::testing::Test {
 protected:
  testenv::TempDir dir_;
  const std::string top_ = dir_.str();
  const std::string home_ = top_ + "/home";
  const std::string apps_ = home_ + "/Applications";
  const std::string savers_ = home_ + "/Library/Screen Savers";
  const std::string root_ = top_ + "/root";
  const std::string outside_ = top_ + "/outside";
  const std::string resources_ = top_ + "/bundle/X.app/Contents/Resources";
  const std::string installer_ = top_ + "/bundle/X.app/Contents/MacOS/Installer";

  static constexpr uid_t kNobody = 65534;
  // Lets the user nobody reach everything in the test's folder, and gives it owned.
  void LetNobodyIn(const std::vector<std::string>& owned) {
    for (fs::path p = top_; p != p.parent_path(); p = p.parent_path()) {
      if (p == fs::temp_directory_path()) break;
      fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    for (const auto& entry : fs::recursive_directory_iterator(top_)) {
      if (!entry.is_symlink()) {
        fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
      }
    }
    for (const std::string& p : owned) ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0) << p;
  }

  void SetUp() override {
    fs::create_directories(apps_);
    fs::create_directories(savers_);
    fs::create_directories(root_ + "/opt");
    fs::create_directories(top_ + "/tmp");
    fs::create_directories(top_ + "/cwd");
    fs::create_directories(resources_);
    fs::create_directories(fs::path(installer_).parent_path());
    fs::copy_file(INSTALLER_PATH, installer_);
    WriteFile(home_ + "/Documents/notes.txt", "the user's notes");
    WriteFile(apps_ + "/Existing.app/Contents/Info.plist", "an application already there");
    WriteFile(savers_ + "/Other.saver/Contents/Info.plist", "another saver");
    WriteFile(outside_ + "/keep.txt", "kept");
    WriteFile(outside_ + "/victim/secret.txt", "secret");
    WriteFile(outside_ + "/victim.txt", "victim");
  }

  void Package(const std::string& body) { WriteFile(resources_ + "/installer.dat", body); }
  void Payload(const std::string& name, const std::string& bytes) {
    WriteFile(resources_ + "/" + name, Deflate(bytes));
  }

  RunResult Install(RunOptions options = {}) {
    std::vector<std::pair<std::string, std::optional<std::string>>> env = {
        {"HOME", home_},
        {"TMPDIR", top_ + "/tmp"},
        {"INSTALLER_ROOT", root_},
        {"XDG_DATA_HOME", std::nullopt}};
    env.insert(env.end(), options.env.begin(), options.env.end());
    options.env = env;
    if (options.workingFolder.empty()) options.workingFolder = top_ + "/cwd";
    return hostile::Run(installer_, options);
  }

  // The path of a destination object relative to the tree, as ChangesOutside takes it.
  std::string Rel(const std::string& path) const {
    return fs::path(path).lexically_relative(top_).string();
  }
  // An object the package names and the sidecar that goes with it.
  std::vector<std::string> Named(const std::string& path) const {
    fs::path p(path);
    return {Rel(path), Rel((p.parent_path() / ("._" + p.filename().string())).string())};
  }
};

#define EXPECT_RAN(result, expected)                                           \
  do {                                                                         \
    EXPECT_TRUE((result).exited && !(result).timedOut) << (result).Describe(); \
    EXPECT_EQ((result).status, expected) << (result).Describe();               \
  } while (0)

// The check before the first write found a cause: the run said why on one line, ended
// with status 0, and nothing anywhere changed.
#define EXPECT_REFUSED(result, before, cause)                                 \
  do {                                                                        \
    EXPECT_RAN(result, 0);                                                    \
    EXPECT_EQ((result).err, "Installer: " + std::string(cause) + "\n");       \
    EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), {})), ""); \
  } while (0)

TEST_F(HostileInstall, NamesThatLeaveTheirDestinationAreNeverTargets) {
  const std::string planted = outside_ + "/planted";
  Payload("data1.dat", "payload");
  // The same hostile names at the top of an application item, of a screen-saver item
  // and inside a folder; every item ends with a file that must still be installed.
  std::string hostileNames;
  for (const std::string& name :
       std::vector<std::string>{"..", ".", "", "a/b", "../outside-escape", "../../outside/escape",
                                planted, "x/../../y"}) {
    hostileNames += File(name, "data1.dat");
    hostileNames += Folder(name, File("inner.txt", "data1.dat"));
  }
  Package(Description(
      kSilent, Item("application", "current_user", "always",
                    hostileNames + Folder("Good", hostileNames) + File("ok.txt", "data1.dat")) +
                   Item("screensaver", "current_user", "always",
                        hostileNames + File("ok.saver", "data1.dat")) +
                   Item("application", "all_users", "always",
                        hostileNames + File("ok-too.txt", "data1.dat"))));
  Tree before = Snapshot(top_);
  RunResult result = Install();
  EXPECT_RAN(result, 3);

  EXPECT_EQ(ReadFile(apps_ + "/ok.txt"), "payload");
  EXPECT_EQ(ReadFile(savers_ + "/ok.saver"), "payload");
  EXPECT_EQ(ReadFile(root_ + "/opt/ok-too.txt"), "payload");
  EXPECT_TRUE(fs::is_directory(apps_ + "/Good"));
  EXPECT_FALSE(fs::exists(planted));
  std::vector<std::string> allowed = {Rel(apps_ + "/Good"), Rel(apps_ + "/._Good")};
  for (const std::string& path :
       {apps_ + "/ok.txt", savers_ + "/ok.saver", root_ + "/opt/ok-too.txt"}) {
    for (const std::string& named : Named(path)) allowed.push_back(named);
  }
  EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), allowed)), "");
  // Good holds nothing but hostile names, so it stays empty.
  EXPECT_TRUE(fs::is_empty(apps_ + "/Good"));
}

TEST_F(HostileInstall, ADestinationFolderThatIsALinkIsTheFolderItLeadsTo) {
  // The user keeps the applications and screen savers on another disk and links them in.
  const std::string apps = outside_ + "/Apps";
  const std::string savers = outside_ + "/Savers";
  WriteFile(apps + "/keep.txt", "kept");
  WriteFile(apps + "/Old/old.txt", "old");
  WriteFile(savers + "/keep.saver", "kept");
  fs::remove_all(apps_);
  fs::remove_all(savers_);
  fs::create_directory_symlink(apps, apps_);
  fs::create_directory_symlink(savers, savers_);
  Payload("data1.dat", "new");
  Package(Description(
      kSilent, Item("application", "current_user", "always",
                    File("new.txt", "data1.dat") + Folder("Old", File("fresh.txt", "data1.dat"))) +
                   Item("screensaver", "current_user", "always", File("new.saver", "data1.dat"))));
  Tree before = Snapshot(top_);
  RunResult result = Install();
  EXPECT_RAN(result, 1);

  EXPECT_TRUE(fs::is_symlink(apps_));
  EXPECT_TRUE(fs::is_symlink(savers_));
  EXPECT_EQ(ReadFile(apps + "/new.txt"), "new");
  EXPECT_EQ(ReadFile(apps + "/Old/fresh.txt"), "new");
  EXPECT_FALSE(fs::exists(apps + "/Old/old.txt")) << "replace always makes the folder anew";
  EXPECT_EQ(ReadFile(savers + "/new.saver"), "new");
  std::vector<std::string> allowed;
  for (const std::string& path : {apps + "/new.txt", apps + "/Old", savers + "/new.saver"}) {
    for (const std::string& named : Named(path)) allowed.push_back(named);
  }
  EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), allowed)), "");
}

TEST_F(HostileInstall, LinksPlantedWhereThePackageWritesAreNeverFollowed) {
  Payload("data1.dat", "installed");
  Payload("data2.dat", "resource fork");
  const std::string children =
      Folder("App.app", File("inner.txt", "data1.dat")) + File("file.txt", "data1.dat") +
      File("dangling.txt", "data1.dat") + File("side.txt", "data1.dat", "data2.dat", 0x0400) +
      Folder("Dangling Folder", File("inner.txt", "data1.dat")) + File("last.txt", "data1.dat");
  struct Case {
    const char* replace;
    bool linksStay;  // never keeps what is there; always and if_newer replace it
  } cases[] = {{"always", false}, {"if_newer", false}, {"never", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replace);
    fs::remove_all(apps_);
    fs::create_directories(apps_);
    fs::create_directory_symlink(outside_ + "/victim", apps_ + "/App.app");
    fs::create_symlink(outside_ + "/victim.txt", apps_ + "/file.txt");
    fs::create_symlink(outside_ + "/not-there.txt", apps_ + "/dangling.txt");
    fs::create_symlink(outside_ + "/not-there", apps_ + "/Dangling Folder");
    // A sidecar planted as a link, so that writing the Finder information of side.txt
    // would write through it.
    fs::create_symlink(outside_ + "/victim.txt", apps_ + "/._side.txt");
    Package(Description(kSilent, Item("application", "current_user", c.replace, children)));
    Tree before = Snapshot(top_);
    RunResult result = Install();
    EXPECT_RAN(result, c.linksStay ? 3 : 1);

    EXPECT_EQ(ReadFile(outside_ + "/victim.txt"), "victim");
    EXPECT_EQ(ReadFile(outside_ + "/victim/secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside_ + "/victim/inner.txt"));
    EXPECT_FALSE(fs::exists(outside_ + "/not-there.txt"));
    EXPECT_FALSE(fs::exists(outside_ + "/not-there"));
    EXPECT_EQ(ReadFile(apps_ + "/last.txt"), "installed");
    EXPECT_EQ(ReadFile(apps_ + "/side.txt"), "installed");
    for (const char* name : {"App.app", "file.txt", "dangling.txt", "Dangling Folder"}) {
      EXPECT_EQ(fs::is_symlink(apps_ + "/" + name), c.linksStay) << name;
    }
    if (!c.linksStay) {
      EXPECT_EQ(ReadFile(apps_ + "/App.app/inner.txt"), "installed");
      EXPECT_EQ(ReadFile(apps_ + "/file.txt"), "installed");
      EXPECT_EQ(ReadFile(apps_ + "/dangling.txt"), "installed");
      EXPECT_EQ(ReadFile(apps_ + "/Dangling Folder/inner.txt"), "installed");
    }
    EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), {Rel(apps_)})), "");
  }
}

TEST_F(HostileInstall, ALockedFileToBeReplacedStopsTheInstallationBeforeAnyWrite) {
  // As root too. One kept under never is no obstacle.
  WriteFile(apps_ + "/locked.txt", "mine");
  fs::permissions(apps_ + "/locked.txt", fs::perms::owner_read | fs::perms::group_read);
  WriteFile(apps_ + "/Tools/locked.txt", "mine too");
  fs::permissions(apps_ + "/Tools/locked.txt", fs::perms::owner_read);
  Payload("data1.dat", "replacement");
  Package(Description(
      kSilent,
      Item("application", "current_user", "always",
           File("after.txt", "data1.dat") + File("locked.txt", "data1.dat")) +
          Item("application", "current_user", "never",
               Folder("Tools", File("locked.txt", "data1.dat") + File("new.txt", "data1.dat")))));
  Tree before = Snapshot(top_);
  RunResult result = Install();
  EXPECT_REFUSED(result, before, apps_ + "/locked.txt is locked: unlock it to install");
}

TEST_F(HostileInstall, ARunThatInstallsNothingMakesNoLog) {
  // The log is below top_, so that it counts among the changes: a refused or quit run
  // leaves no file there, and one that is there as it was.
  WriteFile(apps_ + "/locked.txt", "mine");
  fs::permissions(apps_ + "/locked.txt", fs::perms::owner_read);
  Payload("data1.dat", "replacement");
  const std::string interactive = "steps=\"96\" min_os_version=\"0\" run_end_script=\"0\"";
  const std::string log = top_ + "/install.log";
  const std::string refusal =
      "Installer: " + apps_ + "/locked.txt is locked: unlock it to install\n";
  struct Case {
    const char* name;
    std::string settings;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"silent, refused", kSilent, {}, refusal},
      {"unattended, refused", interactive, {"--unattended"}, refusal},
      // No terminal to ask on, and standard input at its end: Quit on the splash.
      {"the terminal way, quit", interactive, {"--terminal"}, ""},
  };
  for (const bool logThere : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (logThere ? ", with a log" : ""));
      fs::remove(log);
      if (logThere) WriteFile(log, "earlier\n");
      Package(Description(c.settings, Item("application", "current_user", "always",
                                           File("locked.txt", "data1.dat"))));
      Tree before = Snapshot(top_);
      RunOptions options;
      options.args = c.args;
      options.env = {{"INSTALLER_LOG", log}};
      RunResult result = Install(options);
      EXPECT_RAN(result, 0);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), {})), "");
      EXPECT_EQ(fs::exists(log), logThere);
    }
  }
}

TEST_F(HostileInstall, AReadOnlyDestinationStopsTheInstallationBeforeAnyWrite) {
  WriteFile(apps_ + "/Tool.app/old.txt", "old");
  // Root writes through permission bits, so as root the destination is a read-only
  // file system instead.
  std::optional<hostile::SmallDisk> disk;
  if (hostile::IsRoot()) {
    disk.emplace(apps_, 1 << 20);
    if (!disk->mounted()) GTEST_SKIP() << "running as root without a way to mount a file system";
    WriteFile(apps_ + "/Tool.app/old.txt", "old");
    ASSERT_TRUE(disk->MakeReadOnly());
  } else {
    fs::permissions(apps_ + "/Tool.app", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(apps_, fs::perms::owner_read | fs::perms::owner_exec);
  }
  Payload("data1.dat", "new");
  const std::string custom = outside_ + "/custom.txt";
  Package(Description(kSilent, Item("custom", "current_user", "always", File(custom, "data1.dat")) +
                                   Item("application", "current_user", "always",
                                        File("a.txt", "data1.dat") +
                                            Folder("Tool.app", File("new.txt", "data1.dat")))));
  Tree before = Snapshot(top_);
  RunResult result = Install();
  EXPECT_REFUSED(result, before,
                 hostile::IsRoot()
                     ? "cannot write " + apps_ + ": its file system is read-only"
                     : "needs administrator rights to write " + apps_ + ": run it with sudo");
}

// A package whose first file decodes to far more than fits, in its data fork or in its
// resource fork, followed by a small file.
class HostileZipBomb : public HostileInstall {
 protected:
  void SetUp() override {
    HostileInstall::SetUp();
    Payload("data1.dat", std::string(64 << 20, '\0'));
    Payload("data2.dat", "small");
    Package(Description(
        kSilent, Item("application", "current_user", "always",
                      File("bomb.bin", "data1.dat") + File("rbomb.bin", "data2.dat", "data1.dat") +
                          File("small.txt", "data2.dat"))));
  }

  void ExpectBombsDefused(const Tree& before) {
    EXPECT_EQ(fs::file_size(apps_ + "/bomb.bin"), 0u) << "a fork that did not fit is emptied";
    EXPECT_EQ(ReadFile(apps_ + "/rbomb.bin"), "small");
    EXPECT_LT(fs::exists(apps_ + "/._rbomb.bin") ? fs::file_size(apps_ + "/._rbomb.bin") : 0,
              4096u);
    EXPECT_EQ(ReadFile(apps_ + "/small.txt"), "small");
    std::vector<std::string> allowed;
    for (const char* name : {"/bomb.bin", "/rbomb.bin", "/small.txt"}) {
      for (const std::string& named : Named(apps_ + name)) allowed.push_back(named);
    }
    EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), allowed)), "");
  }
};

TEST_F(HostileZipBomb, UnderAFileSizeLimit) {
  Tree before = Snapshot(top_);
  RunOptions options;
  options.fileSizeLimit = 1 << 20;
  RunResult result = Install(options);
  EXPECT_RAN(result, 3);
  ExpectBombsDefused(before);
}

TEST_F(HostileZipBomb, OnASmallDisk) {
  hostile::SmallDisk disk(apps_, 2 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  Tree before = Snapshot(top_);
  RunResult result = Install();
  EXPECT_RAN(result, 3);
  ExpectBombsDefused(before);
  std::error_code ec;
  EXPECT_GT(fs::space(apps_, ec).available, 1u << 20) << "the space of the bomb is given back";
}

TEST_F(HostileInstall, TheRoomIsCheckedBeforeTheFirstWrite) {
  // 117 blocks of 4 KiB. The package adds its file's data, a block of sidecar and one
  // for its folder, and needs 16 blocks and 1 % more besides.
  constexpr size_t kBlock = 4096;
  hostile::SmallDisk disk(apps_, 117 * kBlock);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  std::error_code ec;
  ASSERT_EQ(fs::space(apps_, ec).available, 117 * kBlock);
  struct Case {
    size_t dataBlocks;
    const char* refusal;  // null: installed
  } cases[] = {
      {98, nullptr},  // 100 blocks, and 16 + 1 of margin: exactly the room there is
      {99, "needs 484 KB on %s, 479 KB free"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataBlocks);
    const std::string data(c.dataBlocks * kBlock, 'd');
    Payload("data1.dat", data);
    Package(Description(
        kSilent, Item("application", "current_user", "always",
                      "<install_file name=\"a.bin\" file_type=\"1413830740\" dname=\"data1.dat\" "
                      "dsize=\"" +
                          std::to_string(data.size()) + "\" />\n" + Folder("F", ""))));
    Tree before = Snapshot(top_);
    RunResult result = Install();
    if (c.refusal != nullptr) {
      char line[512];
      snprintf(line, sizeof line, c.refusal, apps_.c_str());
      EXPECT_REFUSED(result, before, line);
    } else {
      EXPECT_RAN(result, 1);
      EXPECT_TRUE(ReadFile(apps_ + "/a.bin") == data);
      EXPECT_TRUE(fs::is_directory(apps_ + "/F"));
      fs::remove_all(apps_ + "/F");
      fs::remove(apps_ + "/a.bin");
      fs::remove(apps_ + "/._a.bin");
    }
  }
}

TEST_F(HostileInstall, TheFreeInodesAreCheckedBeforeTheFirstWrite) {
  // 64 inodes, the root folder one of them. The package makes a file with its sidecar, a
  // link and a folder of plain files, and needs 16 inodes and 1 % more besides.
  hostile::SmallDisk disk(apps_, 4 << 20, 64);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  Payload("data1.dat", "x");
  auto package = [&](int files) {
    std::string many;
    for (int i = 0; i < files; ++i) {
      many += "<install_file name=\"f" + std::to_string(i) + "\" dname=\"data1.dat\" />\n";
    }
    Package(Description(
        kSilent, Item("application", "current_user", "always",
                      "<install_file name=\"a.bin\" file_type=\"1413830740\" dname=\"data1.dat\" "
                      "/>\n<install_link name=\"to-a\" target=\"a.bin\" />\n" +
                          Folder("Many", many))));
  };
  // 2 + 1 + 1 + files objects: with 43 files, 47 and a margin of 16, the 63 there are.
  package(44);
  Tree before = Snapshot(top_);
  char line[512];
  snprintf(line, sizeof line, "needs 64 inodes (files and folders) on %s, 63 free", apps_.c_str());
  EXPECT_REFUSED(Install(), before, line);

  package(43);
  RunResult result = Install();
  EXPECT_RAN(result, 1);
  EXPECT_TRUE(fs::exists(apps_ + "/Many/f42"));
  EXPECT_TRUE(fs::is_symlink(apps_ + "/to-a"));

  // Installed again, the file and the link are replaced in place, but the folder is built
  // beside the old one, which holds its inodes until then.
  before = Snapshot(top_);
  snprintf(line, sizeof line, "needs 61 inodes (files and folders) on %s, 16 free", apps_.c_str());
  EXPECT_REFUSED(Install(), before, line);

  // A file system that does not limit its inodes (it reports none at all) is not asked.
  hostile::SmallDisk unlimited(apps_, 4 << 20, 0);
  ASSERT_TRUE(unlimited.mounted());
  package(100);
  result = Install();
  EXPECT_RAN(result, 1);
  EXPECT_TRUE(fs::exists(apps_ + "/Many/f99"));
}

TEST_F(HostileInstall, TheReceiptAndItsUninstallProgramAreCountedBeforeTheFirstWrite) {
  // The receipts are on a small disk of their own, which the package's file never
  // touches: with room for the receipt's text but not for the uninstall program beside
  // it, nothing is installed; with room for both, both are kept.
  WriteFile(top_ + "/bundle/X.app/Contents/Info.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>org.example.x</string></dict></plist>");
  const std::string local = home_ + "/.local";
  fs::create_directories(local);
  constexpr size_t kBlock = 4096;
  const size_t program = (fs::file_size(installer_) + kBlock - 1) / kBlock * kBlock;
  Payload("data1.dat", "x");
  Package(Description(kSilent,
                      Item("application", "current_user", "always", File("a.txt", "data1.dat"))));
  {
    hostile::SmallDisk disk(local, program / 2);
    if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
    Tree before = Snapshot(top_);
    RunResult result = Install();
    EXPECT_RAN(result, 0);
    EXPECT_EQ(result.err.rfind("Installer: needs ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(" on " + local + ", "), std::string::npos) << result.err;
    EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), {})), "");
  }
  // The margin is 16 blocks and 1 % of what is needed (the sanitizers' Installer is large).
  hostile::SmallDisk disk(local, program + program / 50 + 64 * kBlock);
  ASSERT_TRUE(disk.mounted());
  RunResult result = Install();
  EXPECT_RAN(result, 1);
  EXPECT_EQ(result.err, "");
  const std::string kept = local + "/share/installer/receipts/org.example.x";
  EXPECT_TRUE(fs::exists(kept + "/receipt"));
  std::error_code ec;
  EXPECT_EQ(fs::file_size(kept + "/Contents/MacOS/Installer", ec), fs::file_size(installer_));
}

TEST_F(HostileInstall, ADiskThatFillsInTheMiddle) {
  // The check before the first write passes: the description gives no sizes, and the
  // payloads are small. The disk fills during the run all the same.
  hostile::SmallDisk disk(apps_, 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  const std::string big1(600 << 10, '1');
  const std::string big2(600 << 10, '2');
  Payload("data1.dat", "first");
  Payload("data2.dat", big1);
  Payload("data3.dat", big2);
  Payload("data4.dat", "last");
  Package(Description(kSilent, Item("application", "current_user", "always",
                                    File("first.txt", "data1.dat") + File("big1.bin", "data2.dat") +
                                        File("big2.bin", "data3.dat") +
                                        Folder("After", File("last.txt", "data4.dat")))));
  Tree before = Snapshot(top_);
  RunResult result = Install();
  EXPECT_RAN(result, 3);

  EXPECT_EQ(ReadFile(apps_ + "/first.txt"), "first");
  EXPECT_TRUE(ReadFile(apps_ + "/big1.bin") == big1);
  EXPECT_EQ(fs::file_size(apps_ + "/big2.bin"), 0u) << "a fork that did not fit is emptied";
  EXPECT_EQ(ReadFile(apps_ + "/After/last.txt"), "last");
  std::vector<std::string> allowed;
  for (const char* name : {"/first.txt", "/big1.bin", "/big2.bin", "/After"}) {
    for (const std::string& named : Named(apps_ + name)) allowed.push_back(named);
  }
  EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), allowed)), "");
}

TEST_F(HostileInstall, ADiskThatFillsWhileAFolderIsMadeOnSeveralThreads) {
  // The files of a new folder are made on worker threads, each sub-folder's on its own:
  // the disk fills in several at once. What did not fit is told in the order of the
  // description, and the folder takes its place with every file whole or empty.
  hostile::SmallDisk disk(apps_, 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  // Small as payloads, as the check before the first write sees them.
  const std::string big(300 << 10, 'b');
  Payload("big.dat", big);
  Payload("small.dat", "small");
  std::string parts;
  std::vector<std::string> order;
  for (char part = 'A'; part <= 'F'; ++part) {
    std::string children;
    for (int i = 0; i < 8; ++i) {
      const std::string name = (i == 4 ? "big" : "small") + std::to_string(i);
      children += File(name, i == 4 ? "big.dat" : "small.dat");
      order.push_back(std::string(1, part) + "/" + name);
    }
    parts += Folder(std::string(1, part), children);
  }
  Package(
      Description(kSilent, Item("application", "current_user", "always", Folder("Tree", parts))));
  RunResult result = Install();
  EXPECT_RAN(result, 3);
  size_t at = 0;
  for (const std::string& path : order) {
    const std::string name = path.substr(path.find('/') + 1);
    const std::string installed = apps_ + "/Tree/" + path;
    const std::string expected = name.compare(0, 3, "big") == 0 ? big : "small";
    const std::string folder = apps_ + "/Tree/" + path.substr(0, 1);
    const size_t line = result.err.find("\"" + name + "\" in \"" + folder + "\"", at);
    if (line != std::string::npos) {
      // Told in turn, and whatever is left of it is empty.
      at = line;
      EXPECT_TRUE(!fs::exists(installed) || fs::file_size(installed) == 0) << path;
    } else {
      EXPECT_TRUE(ReadFile(installed) == expected) << path;
    }
  }
  EXPECT_NE(result.err.find("could not install"), std::string::npos) << result.err;
  for (const auto& [path, what] : Snapshot(apps_)) {
    EXPECT_EQ(path.find(".installer-tmp-"), std::string::npos) << path;
  }
}

TEST_F(HostileInstall, AMissingOrUnusableHomeSkipsTheUserItemsOnly) {
  WriteFile(outside_ + "/home-file", "not a folder");
  Payload("data1.dat", "installed");
  const std::string custom = outside_ + "/custom.txt";
  Package(Description(
      kSilent, Item("application", "current_user", "always", File("user.txt", "data1.dat")) +
                   Item("screensaver", "current_user", "always", File("user.saver", "data1.dat")) +
                   Item("custom", "current_user", "always", File(custom, "data1.dat")) +
                   Item("application", "all_users", "always", File("all.txt", "data1.dat"))));
  struct Case {
    const char* what;
    std::optional<std::string> home;
  } cases[] = {{"unset", std::nullopt},
               {"empty", ""},
               {"missing", top_ + "/no-home"},
               {"a file", outside_ + "/home-file"},
               {"a file's child", outside_ + "/home-file/sub"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(custom);
    fs::remove(outside_ + "/._custom.txt");
    fs::remove(root_ + "/opt/all.txt");
    fs::remove(root_ + "/opt/._all.txt");
    Tree before = Snapshot(top_);
    RunOptions options;
    options.env = {{"HOME", c.home}};
    RunResult result = Install(options);
    EXPECT_RAN(result, 3);
    EXPECT_EQ(ReadFile(custom), "installed");
    EXPECT_EQ(ReadFile(root_ + "/opt/all.txt"), "installed");
    std::vector<std::string> allowed = Named(custom);
    for (const std::string& named : Named(root_ + "/opt/all.txt")) {
      allowed.push_back(named);
    }
    EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), allowed)), "");
  }
}

TEST_F(HostileInstall, ADescriptionThatIsNotAFileEndsTheRunAtOnce) {
  const std::string description = resources_ + "/installer.dat";
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"named pipe", [&] { hostile::MakeFifo(description); }},
      {"folder", [&] { fs::create_directories(description + "/inside"); }},
      {"link to an endless device", [&] { fs::create_symlink("/dev/zero", description); }},
      {"link to itself", [&] { fs::create_symlink(description, description); }},
      {"dangling link", [&] { fs::create_symlink(outside_ + "/none.dat", description); }},
      {"empty file", [&] { WriteFile(description, ""); }},
      {"binary bytes", [&] { WriteFile(description, Incompressible(100000, 7)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(description, ec);
    fs::remove(description, ec);
    c.make();
    Tree before = Snapshot(top_);
    RunOptions options;
    options.timeoutSeconds = 30;
    RunResult result = Install(options);
    EXPECT_RAN(result, 0);
    EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), {})), "");
  }
}

TEST_F(HostileInstall, ADescriptionThatIsNotWellFormedInstallsNothing) {
  Payload("data1.dat", "installed");
  const std::string valid = Description(
      kSilent, Item("application", "current_user", "always", File("installed.txt", "data1.dat")));
  Package(valid);
  ASSERT_EQ(Install().status, 1);  // the well-formed original installs
  ASSERT_EQ(ReadFile(apps_ + "/installed.txt"), "installed");
  for (const malformed::Case& c : malformed::Descriptions(valid)) {
    SCOPED_TRACE(c.what);
    fs::remove(apps_ + "/installed.txt");
    fs::remove(apps_ + "/._installed.txt");
    Package(c.text);
    Tree before = Snapshot(top_);
    RunResult result = Install();
    EXPECT_RAN(result, 0);
    EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), {})), "");
  }
}

TEST_F(HostileInstall, PayloadNamesOnlyReachTheBundlesOwnResources) {
  // A valid payload outside the bundle, which no name may reach.
  WriteFile(outside_ + "/secret.dat", Deflate("SECRET"));
  hostile::MakeFifo(resources_ + "/pipe.dat");
  fs::create_symlink("/dev/zero", resources_ + "/zero.dat");
  fs::create_directories(resources_ + "/English.lproj");
  // The bundle's Info.plist is read for its development region when a name is looked
  // up in the language folders; in its place a pipe must not be waited on.
  hostile::MakeFifo(fs::path(resources_).parent_path() / "Info.plist");
  Payload("data1.dat", "good");
  std::string files;
  int n = 0;
  for (const std::string& dname :
       std::vector<std::string>{"../../../../outside/secret.dat", outside_ + "/secret.dat",
                                "English.lproj/../../../../../outside/secret.dat", "pipe.dat",
                                "zero.dat", "English.lproj", "installer.dat", "missing.dat"}) {
    files += File("f" + std::to_string(++n), dname, dname);
  }
  files += File("good.txt", "data1.dat");
  Package(Description(kSilent, Item("application", "current_user", "always", files)));
  Tree before = Snapshot(top_);
  RunOptions options;
  options.timeoutSeconds = 60;
  RunResult result = Install(options);
  EXPECT_RAN(result, 3);
  EXPECT_EQ(ReadFile(apps_ + "/good.txt"), "good");
  std::vector<std::string> allowed = Named(apps_ + "/good.txt");
  for (int i = 1; i <= n; ++i) {
    std::string path = apps_ + "/f" + std::to_string(i);
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(ReadFile(path), "") << path;
    for (const std::string& named : Named(path)) allowed.push_back(named);
  }
  EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), allowed)), "");
}

TEST_F(HostileInstall, ADescriptionNestedBeyondAnyPathLength) {
  // Far deeper than the reader follows, or with names far longer than any file system
  // takes: no path of either could be made, and trying each level would take hours.
  // Names longer than the file system takes are found before anything is written.
  struct Case {
    int depth;
    size_t nameLength;
    bool refused;
  } cases[] = {{100000, 200, false}, {2100, 20000, true}};
  Payload("data1.dat", "after");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " levels");
    const std::string name(c.nameLength, 'd');
    std::string body;
    body.reserve(c.depth * (c.nameLength + 40));
    for (int i = 0; i < c.depth; ++i) body += "<install_folder name=\"" + name + "\">";
    for (int i = 0; i < c.depth; ++i) body += "</install_folder>";
    Package(Description(kSilent, Item("application", "current_user", "always", body) +
                                     Item("application", "current_user", "always",
                                          File("after.txt", "data1.dat"))));
    fs::remove(apps_ + "/after.txt");
    Tree before = Snapshot(top_);
    RunOptions options;
    options.timeoutSeconds = 60;
    RunResult result = Install(options);
    if (c.refused) {
      EXPECT_REFUSED(result, before,
                     "the name \"" + name.substr(0, 60) +
                         "...\" is too long for the file system of " + VolumeOf(apps_));
      continue;
    }
    EXPECT_RAN(result, 3);
    EXPECT_EQ(ReadFile(apps_ + "/after.txt"), "after");
    std::vector<std::string> allowed = Named(apps_ + "/" + name);
    for (const std::string& named : Named(apps_ + "/after.txt")) allowed.push_back(named);
    EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), allowed)), "");
  }
}

// Replacing what the user has: a package installed over an older one of the same shape
// (files directly in the Applications folder, and a folder of files replaced as a
// whole), each file with its own resource fork and Finder information.
class HostileReplacement : public HostileInstall {
 protected:
  static constexpr int kLooseFiles = 60;
  static constexpr int kTreeFiles = 40;

  void SetUp() override {
    HostileInstall::SetUp();
    Payload("old-data.dat", Incompressible(96 << 10, 1));
    Payload("old-rsrc.dat", "old resource fork");
    Payload("new-data.dat", Incompressible(96 << 10, 2));
    Payload("new-rsrc.dat", "new resource fork");
    Payload("mark.dat", "recovery");
  }

  std::string Version(const std::string& which, const std::string& replace) const {
    const std::string data = which + "-data.dat";
    const std::string rsrc = which + "-rsrc.dat";
    const int flags = which == "old" ? 0x0400 : 0x4000;
    std::string loose;
    for (int i = 0; i < kLooseFiles; ++i) {
      loose += File("loose" + std::to_string(i) + ".bin", data, rsrc, flags);
    }
    std::string tree;
    for (int i = 0; i < kTreeFiles; ++i) {
      tree += File("f" + std::to_string(i) + ".bin", data, rsrc, flags);
    }
    return Description(
        kSilent, Item("application", "current_user", replace,
                      loose + "<install_folder name=\"Tree\" fdflags=\"" + std::to_string(flags) +
                          "\" >\n" + tree + "</install_folder>\n"));
  }

  // The Applications folder as the old package leaves it.
  Tree InstallOld() {
    Package(Version("old", "always"));
    RunResult result = Install();
    EXPECT_RAN(result, 1);
    return Snapshot(apps_);
  }

  // What the next run that writes into the folder does with what a killed one left.
  void RunNext() {
    Package(Description(
        kSilent, Item("application", "current_user", "always", File("next.txt", "mark.dat"))));
    RunResult result = Install();
    EXPECT_RAN(result, 1);
    fs::remove(apps_ + "/next.txt");
    fs::remove(apps_ + "/._next.txt");
  }

  // Every file with its sidecar is all old or all new, the folder is the old one or the
  // new one as a whole, and nothing else is there.
  static std::string OldOrNew(const Tree& now, const Tree& old, const Tree& fresh) {
    std::string problems;
    auto get = [](const Tree& t, const std::string& key) {
      auto it = t.find(key);
      return it == t.end() ? std::string("(none)") : it->second;
    };
    for (const auto& [path, what] : now) {
      if (old.count(path) == 0 && fresh.count(path) == 0) problems += "unexpected: " + path + "\n";
    }
    for (int i = 0; i < kLooseFiles; ++i) {
      std::string name = "loose" + std::to_string(i) + ".bin";
      auto pair = [&](const Tree& t) { return get(t, name) + "|" + get(t, "._" + name); };
      if (pair(now) != pair(old) && pair(now) != pair(fresh)) problems += "mixed: " + name + "\n";
    }
    auto tree = [&](const Tree& t) {
      std::string all = get(t, "._Tree");
      for (const auto& [path, what] : t) {
        if (path == "Tree" || path.rfind("Tree/", 0) == 0) all += path + "=" + what + ";";
      }
      return all;
    };
    if (tree(now) != tree(old) && tree(now) != tree(fresh)) problems += "mixed: Tree\n";
    return problems;
  }
};

TEST_F(HostileReplacement, AKillAtAnyMomentLeavesEachObjectOldOrNew) {
  const Tree old = InstallOld();
  Package(Version("new", "always"));
  auto start = std::chrono::steady_clock::now();
  RunResult full = Install();
  EXPECT_RAN(full, 1);
  const long micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  const Tree fresh = Snapshot(apps_);
  ASSERT_NE(old, fresh);
  constexpr int kMoments = 16;
  for (int k = 0; k < kMoments; ++k) {
    SCOPED_TRACE("killed after " + std::to_string(micros * k / kMoments) + " us");
    EXPECT_EQ(InstallOld(), old);
    Package(Version("new", "always"));
    RunOptions options;
    options.signal = SIGKILL;
    options.signalAfterMicros = micros * k / kMoments;
    Install(options);
    // A data file is never cut short, whenever the kill came.
    Tree now = Snapshot(apps_);
    for (int i = 0; i < kLooseFiles; ++i) {
      std::string name = "loose" + std::to_string(i) + ".bin";
      EXPECT_TRUE(now[name] == old.at(name) || now[name] == fresh.at(name)) << name;
    }
    RunNext();
    EXPECT_EQ(OldOrNew(Snapshot(apps_), old, fresh), "");
  }
}

TEST_F(HostileReplacement, ASignalFinishesOrUndoesTheObjectBeingWrittenThenEndsTheRun) {
  const Tree old = InstallOld();
  Package(Version("new", "always"));
  auto start = std::chrono::steady_clock::now();
  Install();
  const long micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  const Tree fresh = Snapshot(apps_);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    EXPECT_EQ(InstallOld(), old);
    Package(Version("new", "always"));
    RunOptions options;
    options.signal = signal;
    options.signalAfterMicros = micros / 3;
    RunResult result = Install(options);
    // The process ends as the signal ends it, unless it was done before the signal came.
    if (result.exited) {
      EXPECT_EQ(result.status, 1) << result.Describe();
    } else {
      EXPECT_EQ(result.status, signal) << result.Describe();
    }
    // What it left uninstalled is counted on one line, not named node by node.
    EXPECT_EQ(result.err.find(": the installation was interrupted\n"), std::string::npos)
        << result.err;
    // Nothing is left to complete: no temporary object, every object old or new.
    EXPECT_EQ(OldOrNew(Snapshot(apps_), old, fresh), "");
  }
}

TEST_F(HostileReplacement, AFullDiskNeverCostsTheUserTheOldObject) {
  hostile::SmallDisk disk(apps_, 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  const std::string oldBytes = Incompressible(400 << 10, 3);
  WriteFile(apps_ + "/big.bin", oldBytes);
  WriteFile(apps_ + "/Folder/inside.bin", oldBytes);
  // Small as a payload, and of no size the description gives: the check before the
  // first write lets it by, and the disk fills during the run.
  Payload("huge.dat", std::string(700 << 10, 'h'));
  Payload("small.dat", "small");
  Package(Description(
      kSilent, Item("application", "current_user", "always",
                    File("big.bin", "huge.dat") + Folder("Folder", File("inside.bin", "huge.dat")) +
                        File("small.txt", "small.dat"))));
  RunResult result = Install();
  EXPECT_RAN(result, 3);
  EXPECT_TRUE(ReadFile(apps_ + "/big.bin") == oldBytes) << "the old file stays whole";
  EXPECT_TRUE(ReadFile(apps_ + "/Folder/inside.bin") == oldBytes);
  EXPECT_EQ(ReadFile(apps_ + "/small.txt"), "small");
  EXPECT_NE(result.err.find("could not install \"big.bin\""), std::string::npos) << result.err;
  for (const auto& [path, what] : Snapshot(apps_)) {
    EXPECT_EQ(path.find(".installer-tmp-"), std::string::npos) << path;
  }
}

TEST_F(HostileInstall, ASidecarThatIsAnotherNameOfAUsersFileIsNeverWritten) {
  WriteFile(outside_ + "/user.txt", "the user's own file");
  WriteFile(apps_ + "/old.txt", "old");
  for (const char* name : {"new.txt", "old.txt"}) {
    fs::create_hard_link(outside_ + "/user.txt", apps_ + "/._" + name);
  }
  Payload("data1.dat", "installed");
  Payload("data2.dat", "resource");
  Package(Description(kSilent, Item("application", "current_user", "always",
                                    File("new.txt", "data1.dat", "data2.dat", 0x0400) +
                                        File("old.txt", "data1.dat", "", 0x0400))));
  RunResult result = Install();
  EXPECT_RAN(result, 1);
  EXPECT_EQ(ReadFile(outside_ + "/user.txt"), "the user's own file");
  EXPECT_EQ(fs::hard_link_count(outside_ + "/user.txt"), 1u);
  EXPECT_EQ(ReadFile(apps_ + "/new.txt"), "installed");
  EXPECT_EQ(ReadFile(apps_ + "/old.txt"), "installed");
}

TEST_F(HostileInstall, ALinkTheUserCannotRemoveIsNeverWrittenThrough) {
  // Links planted in an Applications folder the user may not write (another user's),
  // leading to a folder and a file the user may write: they cannot be replaced, and
  // nothing is written through them, whatever the policy.
  const int nobody = kNobody;
  if (hostile::IsRoot()) {
    LetNobodyIn({home_, outside_ + "/victim", outside_ + "/victim.txt",
                 outside_ + "/victim/secret.txt", top_ + "/tmp"});
  }
  fs::create_directory_symlink(outside_ + "/victim", apps_ + "/Foo.app");
  fs::create_symlink(outside_ + "/victim.txt", apps_ + "/file.txt");
  fs::permissions(apps_, hostile::IsRoot() ? fs::perms::owner_all | fs::perms::others_read |
                                                 fs::perms::others_exec
                                           : fs::perms::owner_read | fs::perms::owner_exec);
  Payload("data1.dat", "written");
  for (const char* replace : {"always", "if_newer", "never"}) {
    SCOPED_TRACE(replace);
    Package(Description(kSilent, Item("application", "current_user", replace,
                                      Folder("Foo.app", File("inner.txt", "data1.dat")) +
                                          File("file.txt", "data1.dat"))));
    Tree before = Snapshot(top_);
    RunOptions options;
    if (hostile::IsRoot()) options.uid = nobody;
    RunResult result = Install(options);
    EXPECT_REFUSED(result, before,
                   "needs administrator rights to write " + apps_ + ": run it with sudo");
    EXPECT_EQ(ReadFile(outside_ + "/victim.txt"), "victim");
    EXPECT_FALSE(fs::exists(outside_ + "/victim/inner.txt"));
  }
}

TEST_F(HostileInstall, AllUsersItemsOfAUserWithoutRightsAreRefusedAtOnce) {
  // A package that mixes the user's own application with files for all users: nothing
  // of either is written, and the folder that needs rights is named once.
  if (!hostile::IsRoot()) GTEST_SKIP() << "needs root to run as another user";
  fs::remove(root_ + "/opt");
  LetNobodyIn({home_, apps_, top_ + "/tmp"});
  Payload("data1.dat", "installed");
  Package(Description(
      kSilent, Item("application", "current_user", "always", File("mine.txt", "data1.dat")) +
                   Item("application", "all_users", "always",
                        Folder("Tool", File("a.txt", "data1.dat") + File("b.txt", "data1.dat"))) +
                   Item("application", "all_users", "always", File("c.txt", "data1.dat"))));
  Tree before = Snapshot(top_);
  RunOptions options;
  options.uid = kNobody;
  RunResult result = Install(options);
  EXPECT_REFUSED(result, before,
                 "needs administrator rights to write " + root_ + "/opt: run it with sudo");
  // As root, /opt is made; the user's own item goes into a folder of another user,
  // where root writes nothing (one line for the node, status 3).
  result = Install();
  EXPECT_RAN(result, 3);
  EXPECT_EQ(ReadFile(root_ + "/opt/Tool/a.txt"), "installed");
  EXPECT_FALSE(fs::exists(apps_ + "/mine.txt"));
  EXPECT_NE(result.err.find("\"mine.txt\" in \"" + apps_ +
                            "\": the folder it goes into, or one "
                            "above it, is another user's"),
            std::string::npos)
      << result.err;
}

TEST_F(HostileInstall, LockedFoldersAreNeitherWrittenIntoNorReplacedNorEntered) {
  // As root too: the installer looks at the permission bits itself.
  WriteFile(apps_ + "/Locked/old.txt", "old");
  fs::permissions(apps_ + "/Locked", fs::perms::owner_read | fs::perms::owner_exec);
  WriteFile(apps_ + "/Holder/Tools/locked.txt", "kept");
  fs::permissions(apps_ + "/Holder/Tools/locked.txt", fs::perms::owner_read);
  WriteFile(apps_ + "/Holder/other.txt", "other");
  Payload("data1.dat", "new");
  struct Case {
    const char* replace;
  } cases[] = {{"always"}, {"never"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replace);
    Package(Description(kSilent, Item("application", "current_user", c.replace,
                                      Folder("Locked", File("old.txt", "data1.dat") +
                                                           File("added.txt", "data1.dat")) +
                                          Folder("Holder", File("other.txt", "data1.dat")) +
                                          File("after.txt", "data1.dat"))));
    fs::remove(apps_ + "/after.txt");
    Tree before = Snapshot(top_);
    RunResult result = Install();
    EXPECT_REFUSED(result, before, apps_ + "/Locked is locked: unlock it to install");
  }
  // Without the locked folder, a folder holding something locked is still not replaced
  // under always: it would take the locked file with it. The rest is installed.
  Package(Description(kSilent, Item("application", "current_user", "always",
                                    Folder("Holder", File("other.txt", "data1.dat")) +
                                        File("after.txt", "data1.dat"))));
  Tree before = Snapshot(top_);
  RunResult result = Install();
  EXPECT_RAN(result, 3);
  EXPECT_EQ(ReadFile(apps_ + "/after.txt"), "new");
  EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), Named(apps_ + "/after.txt"))), "");
  // A locked destination folder takes nothing at all.
  fs::remove(apps_ + "/after.txt");
  fs::remove(apps_ + "/._after.txt");
  fs::permissions(apps_, fs::perms::owner_read | fs::perms::owner_exec);
  Package(Description(kSilent,
                      Item("application", "current_user", "always", File("top.txt", "data1.dat"))));
  before = Snapshot(top_);
  result = Install();
  EXPECT_REFUSED(result, before, apps_ + " is locked: unlock it to install");
}

TEST_F(HostileInstall, NamesThatCannotBeInstalledAsAskedAreRefused) {
  WriteFile(apps_ + "/userdoc", "the user's document");
  WriteFile(apps_ + "/._userdoc", "its sidecar");
  Payload("data1.dat", "installed");
  const std::string longest(253, 'n');  // "._" + name is 255 bytes: fits
  const std::string tooLong(254, 'l');
  // 127 characters that are two bytes each in UTF-8 (0x8E is e-acute in Mac OS Roman).
  std::string tooLongEncoded;
  for (int i = 0; i < 127; ++i) tooLongEncoded += "&#x8E;";
  Package(
      Description(kSilent, Item("application", "current_user", "always",
                                File("._userdoc", "data1.dat") + Folder("._userdoc", "") +
                                    File(".installer-tmp-1-1", "data1.dat") +
                                    File(tooLong, "data1.dat") + File(tooLongEncoded, "data1.dat") +
                                    Folder(tooLong, File("inside.txt", "data1.dat")) +
                                    File(longest, "data1.dat", "", 0x0400))));
  Tree before = Snapshot(top_);
  RunResult result = Install();
  // Names too long for the file system are found before anything is written, in one
  // line for all three.
  EXPECT_REFUSED(result, before,
                 "the name \"" + tooLong.substr(0, 60) +
                     "...\" is too long for the file system of " + VolumeOf(apps_) +
                     " (and 2 more)");
  // The names the installer refuses are told node by node, and the rest is installed.
  Package(Description(kSilent, Item("application", "current_user", "always",
                                    File("._userdoc", "data1.dat") + Folder("._userdoc", "") +
                                        File(".installer-tmp-1-1", "data1.dat") +
                                        File(longest, "data1.dat", "", 0x0400))));
  before = Snapshot(top_);
  result = Install();
  EXPECT_RAN(result, 3);
  EXPECT_EQ(ReadFile(apps_ + "/" + longest), "installed");
  EXPECT_TRUE(fs::exists(apps_ + "/._" + longest));
  EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), Named(apps_ + "/" + longest))),
            "");
  // One line for each refused node, and one saying that a bundle without an identifier
  // keeps no receipt.
  size_t lines = 0;
  for (char ch : result.err) lines += ch == '\n';
  EXPECT_EQ(lines, 4u) << result.err;
}

TEST_F(HostileInstall, AnHfsFormFolderAndARelativeRootAndHomeInstallWhereTheySay) {
  fs::create_directories(outside_ + "/Target");
  Payload("data1.dat", "installed");
  std::string hfs = "Macintosh HD" + outside_;
  std::replace(hfs.begin(), hfs.end(), '/', ':');
  Package(Description(
      kSilent, Item("custom", "current_user", "never",
                    Folder(hfs + ":Target", File("child.txt", "data1.dat"))) +
                   Item("application", "all_users", "always", File("staged.txt", "data1.dat")) +
                   Item("application", "current_user", "always",
                        Folder("Mine", File("mine.txt", "data1.dat")))));
  RunOptions options;
  options.env = {{"INSTALLER_ROOT", "staged"}, {"HOME", "home"}};
  options.workingFolder = top_;
  fs::create_directories(top_ + "/staged/opt");
  RunResult result = Install(options);
  EXPECT_RAN(result, 1);
  EXPECT_EQ(ReadFile(outside_ + "/Target/child.txt"), "installed");
  EXPECT_EQ(ReadFile(top_ + "/staged/opt/staged.txt"), "installed");
  EXPECT_EQ(ReadFile(apps_ + "/Mine/mine.txt"), "installed");
}

TEST_F(HostileInstall, ALogThatCannotBeOpenedIsToldWithItsReasonAndTheRunGoesOn) {
  Payload("data1.dat", "installed");
  Package(Description(kSilent,
                      Item("application", "current_user", "always", File("a.txt", "data1.dat"))));
  WriteFile(outside_ + "/target.log", "not the log's");
  fs::create_directories(top_ + "/logs/folder.log");
  fs::create_symlink(outside_ + "/target.log", top_ + "/logs/link.log");
  WriteFile(top_ + "/logs/locked.log", "earlier\n");
  fs::permissions(top_ + "/logs/locked.log", fs::perms::owner_read);
  struct Case {
    std::string log;
    std::string reason;
  };
  const Case cases[] = {
      {top_ + "/missing/install.log", "No such file or directory"},
      {top_ + "/logs/folder.log", "Is a directory"},
      {top_ + "/logs/link.log", "it is a symbolic link, which the log is never written through"},
      {top_ + "/logs/locked.log", "the file is locked (it has no write permission)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    fs::remove(apps_ + "/a.txt");
    RunOptions options;
    options.env = {{"INSTALLER_LOG", c.log}};
    RunResult result = Install(options);
    // The log is the run's record, not its work: the installation is done and told so.
    EXPECT_RAN(result, 1);
    EXPECT_EQ(result.err,
              "Installer: cannot open the log file " + c.log + ": " + c.reason + "\n" + kNoReceipt);
    EXPECT_EQ(ReadFile(apps_ + "/a.txt"), "installed");
  }
  EXPECT_EQ(ReadFile(outside_ + "/target.log"), "not the log's");
  EXPECT_EQ(ReadFile(top_ + "/logs/locked.log"), "earlier\n");
}

TEST_F(HostileInstall, ALogOnAFullDiskIsToldAndTheRunGoesOn) {
  Payload("data1.dat", "installed");
  Package(Description(kSilent,
                      Item("application", "current_user", "always", File("a.txt", "data1.dat"))));
  const std::string logs = top_ + "/logs";
  fs::create_directories(logs);
  hostile::SmallDisk disk(logs, 64 << 10);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  hostile::FillDisk(logs, 0);
  RunOptions options;
  options.env = {{"INSTALLER_LOG", logs + "/install.log"}};
  RunResult result = Install(options);
  EXPECT_RAN(result, 1);
  EXPECT_EQ(result.err, "Installer: the log file " + logs +
                            "/install.log could not be written: No space left on device\n" +
                            std::string(kNoReceipt));
  EXPECT_EQ(ReadFile(apps_ + "/a.txt"), "installed");
}

TEST_F(HostileInstall, FailuresAreToldOnStandardErrorAndInTheLog) {
  WriteFile(apps_ + "/kept.txt", "kept");
  Payload("data1.dat", "installed");
  const std::string log = top_ + "/install.log";
  WriteFile(log, "earlier\n");
  // The custom item holds nothing: it has no folder, and is told by what it is.
  Package(Description(kSilent, Item("application", "current_user", "never",
                                    File("new.txt", "data1.dat") + File("kept.txt", "data1.dat") +
                                        File("gone.txt", "missing.dat") + File("..", "data1.dat")) +
                                   Item("custom", "current_user", "always", "")));
  RunOptions options;
  options.env = {{"INSTALLER_LOG", log}};
  RunResult result = Install(options);
  EXPECT_RAN(result, 3);
  EXPECT_EQ(result.err, "Installer: could not install \"gone.txt\" in \"" + apps_ +
                            "\": a payload file is missing from the bundle\n"
                            "Installer: could not install \"..\" in \"" +
                            apps_ + "\": the name is not usable\n" + kNoReceipt);
  EXPECT_EQ(ReadFile(log),
            "earlier\n"
            "installed\t9\t" +
                apps_ +
                "/new.txt\n"
                "kept\t0\t" +
                apps_ +
                "/kept.txt\n"
                "failed\t0\t" +
                apps_ +
                "/gone.txt\ta payload file is missing from the bundle\n"
                "failed\t0\t" +
                apps_ +
                "/..\tthe name is not usable\n"
                "installed\t0\t" +
                apps_ +
                "\n"
                "installed\t0\tcustom item 2\n");
}

TEST_F(HostileInstall, FailuresWithoutAPlaceOrANameSayWhatThereIs) {
  // No Applications folder for the network, and a custom path whose folder is missing.
  Payload("data1.dat", "installed");
  Package(Description(
      kSilent, Item("application", "network", "always", File("a.txt", "data1.dat")) +
                   Item("custom", "current_user", "always", File("/No/Such/b.txt", "data1.dat"))));
  RunResult result = Install();
  EXPECT_RAN(result, 3);
  EXPECT_EQ(result.err,
            "Installer: could not install \"a.txt\": its Applications folder was not found\n"
            "Installer: could not install an item: its Applications folder was not found\n"
            "Installer: could not install \"/No/Such/b.txt\": the folder it goes into is "
            "missing\n");
}

}  // namespace
