// The real Installer run on hostile packages and faulty disks. Each test lays out a
// whole machine in a temporary folder (home, installation root, temporary folder, the
// user's other files and the installer bundle), runs a silent installation, and then
// checks that the run ended normally with status 1, or 3 when a node failed (0 when installer.dat
// does not load), that later nodes were still installed, and that nothing changed anywhere in the
// tree except the objects the package itself names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/MalformedDescriptions.h"
#include "HostileSupport.h"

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

  void SetUp() override {
    fs::create_directories(apps_);
    fs::create_directories(savers_);
    fs::create_directories(root_ + "/Applications");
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
        {"HOME", home_}, {"TMPDIR", top_ + "/tmp"}, {"INSTALLER_ROOT", root_}};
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
  EXPECT_EQ(ReadFile(root_ + "/Applications/ok-too.txt"), "payload");
  EXPECT_TRUE(fs::is_directory(apps_ + "/Good"));
  EXPECT_FALSE(fs::exists(planted));
  std::vector<std::string> allowed = {Rel(apps_ + "/Good"), Rel(apps_ + "/._Good")};
  for (const std::string& path :
       {apps_ + "/ok.txt", savers_ + "/ok.saver", root_ + "/Applications/ok-too.txt"}) {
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

TEST_F(HostileInstall, ALockedFileStaysAndTheRestIsInstalled) {
  WriteFile(apps_ + "/locked.txt", "mine");
  fs::permissions(apps_ + "/locked.txt", fs::perms::owner_read | fs::perms::group_read);
  WriteFile(apps_ + "/Tools/locked.txt", "mine too");
  fs::permissions(apps_ + "/Tools/locked.txt", fs::perms::owner_read);
  Payload("data1.dat", "replacement");
  Package(Description(
      kSilent,
      Item("application", "current_user", "always",
           File("locked.txt", "data1.dat") + File("after.txt", "data1.dat")) +
          Item("application", "current_user", "never",
               Folder("Tools", File("locked.txt", "data1.dat") + File("new.txt", "data1.dat")))));
  Tree before = Snapshot(top_);
  RunResult result = Install();
  EXPECT_RAN(result, 3);

  EXPECT_EQ(ReadFile(apps_ + "/locked.txt"), "mine");
  EXPECT_EQ(ReadFile(apps_ + "/Tools/locked.txt"), "mine too");
  EXPECT_EQ(ReadFile(apps_ + "/after.txt"), "replacement");
  EXPECT_EQ(ReadFile(apps_ + "/Tools/new.txt"), "replacement");
  std::vector<std::string> allowed;
  for (const std::string& path : {apps_ + "/after.txt", apps_ + "/Tools/new.txt"}) {
    for (const std::string& named : Named(path)) allowed.push_back(named);
  }
  EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), allowed)), "");
}

TEST_F(HostileInstall, AReadOnlyDestinationChangesNothingAndLaterItemsInstall) {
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
  Package(Description(
      kSilent, Item("application", "current_user", "always",
                    File("a.txt", "data1.dat") + Folder("Tool.app", File("new.txt", "data1.dat"))) +
                   Item("custom", "current_user", "always", File(custom, "data1.dat"))));
  Tree before = Snapshot(top_);
  RunResult result = Install();
  EXPECT_RAN(result, 3);

  EXPECT_EQ(ReadFile(apps_ + "/Tool.app/old.txt"), "old");
  EXPECT_EQ(ReadFile(custom), "new");
  EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), Named(custom))), "");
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

TEST_F(HostileInstall, ADiskThatFillsInTheMiddle) {
  hostile::SmallDisk disk(apps_, 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no way to mount a small file system here";
  const std::string big1 = Incompressible(600 << 10, 1);
  const std::string big2 = Incompressible(600 << 10, 2);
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
    fs::remove(root_ + "/Applications/all.txt");
    fs::remove(root_ + "/Applications/._all.txt");
    Tree before = Snapshot(top_);
    RunOptions options;
    options.env = {{"HOME", c.home}};
    RunResult result = Install(options);
    EXPECT_RAN(result, 3);
    EXPECT_EQ(ReadFile(custom), "installed");
    EXPECT_EQ(ReadFile(root_ + "/Applications/all.txt"), "installed");
    std::vector<std::string> allowed = Named(custom);
    for (const std::string& named : Named(root_ + "/Applications/all.txt")) {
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
  struct Case {
    int depth;
    size_t nameLength;
  } cases[] = {{100000, 200}, {2100, 20000}};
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
    EXPECT_RAN(result, 3);
    EXPECT_EQ(ReadFile(apps_ + "/after.txt"), "after");
    std::vector<std::string> allowed = Named(apps_ + "/" + name);
    for (const std::string& named : Named(apps_ + "/after.txt")) allowed.push_back(named);
    EXPECT_EQ(hostile::Join(ChangesOutside(before, Snapshot(top_), allowed)), "");
  }
}

}  // namespace
