// End-to-end runs of the real Installer executable, copied into a bundle laid out by
// hand, with HOME, TMPDIR and INSTALLER_ROOT pointing at temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/main/ClosingScript.h"
#include "files/ForkFile.h"
#include "support/InstallerBundle.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using testbundle::Description;
using testbundle::Snapshot;

namespace {

constexpr OSType kText = FourCC("TEXT");
constexpr OSType kUnknown = FourCC("????");
// A creator whose first byte is 0xC4: written above 2147483647.
constexpr OSType kHighCreator = 0xC4424344u;

// The generator's sequence is fixed by the standard, so the same seed gives the same bytes in
// every run. Each 32-bit number contributes its low byte. The result hardly compresses, unlike the
// text and zero payloads used beside it.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// A fork that cannot be opened and an empty one both come back as the empty string, so a test
// comparing with "" accepts either. After a short read the result is cut to the bytes obtained,
// which then shows up as a difference in the comparison.
std::string ReadResourceFork(const std::string& path) {
  ForkFile file;
  file.SetPath(path);
  if (!file.OpenResourceFork(kForkRead)) return {};
  long size = file.GetForkSize();
  std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  long read = size > 0 ? file.Read(out.data(), size) : 0;
  file.Close();
  out.resize(read > 0 ? static_cast<size_t>(read) : 0);
  return out;
}

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
// After a failure the caller goes on with whatever info holds, so further mismatches may follow
// the first message.
FileInfoChange FileInfo(const std::string& path) {
  FileInfoChange info;
  ForkFile file;
  file.SetPath(path);
  EXPECT_TRUE(file.GetFileFinderInfo(&info)) << path;
  return info;
}

UInt16 FolderFlags(const std::string& path) {
  FolderInfoChange info;
  ForkFile file;
  file.SetPath(path);
  EXPECT_TRUE(file.GetFolderFinderInfo(&info)) << path;
  return info.finderFlags;
}

// Neither argument is escaped. The name goes into the attribute as it stands, which lets a test
// pass references such as "Caf&#x8e; &amp; co", and extra must already be complete attributes.
std::string FileElement(const std::string& name, const std::string& extra) {
  return "<install_file name=\"" + name + "\" " + extra + " />\n";
}

class InstallerRunTest : public ::testing::Test {
 protected:
  // A silent run must need no window system at all.
  testenv::ScopedEnv noDisplay_{"DISPLAY", std::nullopt};
  testenv::ScopedEnv noWayland_{"WAYLAND_DISPLAY", std::nullopt};
  testenv::ScopedEnv noPlatform_{"QT_QPA_PLATFORM", std::nullopt};
  testenv::IsolatedEnv env_;
  testenv::TempDir bundles_;
  // Built from the path of bundles_, so it has to stay declared after it: members are initialised
  // in the order of their declaration.
  testbundle::Bundle bundle_{bundles_.str()};

  std::string Home(const std::string& rest) const { return env_.home() + "/" + rest; }
  std::string Root(const std::string& rest) const { return env_.root() + "/" + rest; }
  std::string Scratch(const std::string& rest) const { return env_.dir() / rest; }
};

// The item's file has an absolute name in the scratch folder and needs no payload, so any
// description that did load would leave a visible marker.
TEST_F(InstallerRunTest, PackageThatDoesNotLoadEndsWithZeroAndWritesNothing) {
  std::string marker = Scratch("marker.txt");
  std::string item =
      "<install_item location=\"custom\">\n" + FileElement(marker, "") + "</install_item>\n";
  struct Case {
    const char* what;
    std::optional<std::string> description;
  };
  // A missing description is nullopt, which differs from the empty string: that one writes an
  // empty file. The binary case passes its length of 6 because its first byte is a NUL, at which a
  // plain C string would end.
  const std::vector<Case> cases = {
      {"no installer.dat", std::nullopt},
      {"empty file", ""},
      {"stray <", "<xml version=\"1.0\">\n<\n</xml>\n"},
      {"unclosed element", "<xml version=\"1.0\">\n<installer silent=\"1\" >\n" + item},
      {"binary", std::string("\x00\x01\xff\xfe<x", 6)},
      {"no installer element",
       "<xml version=\"1.0\">\n<install silent=\"1\" >\n" + item + "</install>\n</xml>\n"},
      {"installer without wrapper", "<installer silent=\"1\" >\n" + item + "</installer>\n"},
      {"declaration before the wrapper",
       "<?xml version=\"1.0\"?>\n" + Description("silent=\"1\"", item)},
      {"comment before the wrapper", "<!-- c -->\n" + Description("silent=\"1\"", item)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the description of the previous case. Without this the bundle could start a case
    // with a file it did not ask for; removing one that is not there is no error.
    fs::remove(bundle_.resources() + "/installer.dat");
    if (c.description) bundle_.WriteDescription(*c.description);
    // Taken after the description is written and right before the run, so a difference can only
    // come from the run itself.
    std::string before = Snapshot(env_.dir().str());
    EXPECT_EQ(bundle_.Run(), 0);
    EXPECT_EQ(Snapshot(env_.dir().str()), before);
  }
  // The same item does install once the description loads.
  bundle_.WriteDescription(Description("silent=\"1\"", item));
  // The control for the cases above: the same bundle and item give 1 and the marker. The earlier
  // zeros therefore come from the descriptions and not from an item that could never install.
  EXPECT_EQ(bundle_.Run(), 1);
  EXPECT_TRUE(fs::exists(marker));
}

TEST_F(InstallerRunTest, SilentRunInstallsIntoEveryLocationAndDomain) {
  // The application folders have to be there before the run, at least for the system and network
  // domains, which do not get one made. No screen saver folder is prepared here, though the cases
  // below expect files in them.
  for (const char* folder : {"home/Applications", "root/opt", "root/System/Applications",
                             "root/Network/Applications", "custom"}) {
    fs::create_directories(Scratch(folder));
  }
  struct Case {
    std::string location;
    std::string domain;
    std::string expectedFolder;  // empty: installs nowhere
  };
  const std::vector<Case> cases = {
      {"application", "current_user", Home("Applications")},
      {"application", "all_users", Root("opt")},
      {"application", "system", Root("System/Applications")},
      {"application", "network", Root("Network/Applications")},
      {"application", "classic", ""},
      {"screensaver", "current_user", Home("Library/Screen Savers")},
      {"screensaver", "all_users", Root("Library/Screen Savers")},
      {"screensaver", "system", Root("System/Library/Screen Savers")},
      {"screensaver", "network", Root("Network/Library/Screen Savers")},
      {"screensaver", "classic", ""},
      // An unknown domain keyword leaves the current user's.
      {"screensaver", "Everyone", Home("Library/Screen Savers")},
  };
  std::string body;
  // The index ties item, payload and target together: case 2 installs item2.txt from data2.dat
  // with the text "contents item2.txt". A file that landed in another case's folder, or got
  // another's payload, fails the comparison. Cases 5 and 10 share one folder, which works because
  // their names differ.
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string name = "item" + std::to_string(i) + ".txt";
    bundle_.WritePayload("data" + std::to_string(i) + ".dat", "contents " + name);
    body += "<install_item location=\"" + cases[i].location + "\" domain=\"" + cases[i].domain +
            "\" replace=\"always\">\n" +
            FileElement(name, "dname=\"data" + std::to_string(i) + ".dat\"") + "</install_item>\n";
  }
  // Locations without a folder of their own take their children's names as paths.
  const std::vector<std::string> pathLocations = {"custom", "desktop", "startup", "shutdown"};
  // The domain is given as system but has no say here: each file has an absolute path in the
  // scratch folder and is expected exactly there.
  for (const std::string& location : pathLocations) {
    bundle_.WritePayload(location + ".dat", "contents " + location);
    body += "<install_item location=\"" + location + "\" domain=\"system\">\n" +
            FileElement(Scratch("custom/" + location + ".txt"), "dname=\"" + location + ".dat\"") +
            "</install_item>\n";
  }
  bundle_.WriteDescription(Description("silent=\"1\"", body));

  // The classic domain has no folders: its items fail, and the run says so.
  ASSERT_EQ(bundle_.Run(), 3);
  // The search takes the name with its extension, so looking for "item1.txt" would not be
  // satisfied by "item10.txt". For the two classic cases the name must not turn up anywhere under
  // the scratch folder, which is stricter than checking one path.
  std::string everything = Snapshot(env_.dir().str());
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string name = "item" + std::to_string(i) + ".txt";
    SCOPED_TRACE(cases[i].location + " " + cases[i].domain);
    if (cases[i].expectedFolder.empty()) {
      EXPECT_EQ(everything.find(name), std::string::npos);
    } else {
      EXPECT_EQ(testenv::ReadFile(cases[i].expectedFolder + "/" + name), "contents " + name);
    }
  }
  for (const std::string& location : pathLocations) {
    EXPECT_EQ(testenv::ReadFile(Scratch("custom/" + location + ".txt")), "contents " + location);
  }
}

TEST_F(InstallerRunTest, ItemWhoseFolderIsMissingInstallsNothing) {
  // Nobody has an Applications folder for the network, and an item never makes one.
  bundle_.WritePayload("data1.dat", "x");
  bundle_.WriteDescription(Description(
      "silent=\"1\"", "<install_item domain=\"network\">\n" +
                          FileElement("a.txt", "dname=\"data1.dat\"") + "</install_item>\n"));
  EXPECT_EQ(bundle_.Run(), 3);
  // Checked besides the exit status, since a run could fail and still leave the folder behind.
  EXPECT_FALSE(fs::exists(env_.root() + "/Network/Applications"));
  EXPECT_EQ(Snapshot(env_.dir().str()).find("a.txt"), std::string::npos);
}

// The first item gives neither location nor domain, so the test also fixes the defaults: the
// application location for the current user. Both items take the same payload, which shows that
// one payload may serve several files.
TEST_F(InstallerRunTest, TheApplicationsFolderIsMadeWhenAnItemNeedsIt) {
  // The current user's in their home, all users' in /opt.
  bundle_.WritePayload("data1.dat", "x");
  bundle_.WriteDescription(Description(
      "silent=\"1\"", "<install_item>\n" + FileElement("a.txt", "dname=\"data1.dat\"") +
                          "</install_item>\n<install_item domain=\"all_users\">\n" +
                          FileElement("b.txt", "dname=\"data1.dat\"") + "</install_item>\n"));
  EXPECT_EQ(bundle_.Run(), 1);
  EXPECT_EQ(testenv::ReadFile(Home("Applications/a.txt")), "x");
  EXPECT_EQ(testenv::ReadFile(Root("opt/b.txt")), "x");
}

TEST_F(InstallerRunTest, UnderSudoTheUsersFilesAreTheUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs on someone's behalf";
  constexpr uid_t kNobody = 65534;
  // The home has to belong to the other user before the run, as the loop below includes whatever
  // the fixture already put there. The run itself keeps root's rights and learns of the user
  // through SUDO_UID.
  ASSERT_EQ(chown(env_.home().c_str(), kNobody, kNobody), 0);
  testenv::ScopedEnv sudo("SUDO_UID", std::to_string(kNobody));
  testenv::ScopedEnv log("INSTALLER_LOG", Home("install.log"));
  // With an identifier, so that the run leaves its receipt in the home too.
  testenv::WriteFile(bundle_.app() + "/Contents/Info.plist",
                     "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                     "<key>CFBundleIdentifier</key><string>org.example.tool</string>"
                     "<key>CFBundleVersion</key><string>1.0</string></dict></plist>");
  bundle_.WritePayload("data1.dat", "x");
  bundle_.WriteDescription(
      Description("silent=\"1\"",
                  "<install_item>\n<install_folder name=\"Tool.app\">\n" +
                      FileElement("a.txt", "dname=\"data1.dat\" file_type=\"1413830740\"") +
                      "</install_folder>\n</install_item>\n<install_item domain=\"all_users\">\n" +
                      FileElement("b.txt", "dname=\"data1.dat\"") + "</install_item>\n"));
  EXPECT_EQ(bundle_.Run(), 1);
  // Uses lstat, so a symbolic link is judged by its own owner and not by that of its target. A
  // path that cannot be examined gives -1, which equals neither 0 nor 65534 and so fails the
  // comparison.
  auto owner = [](const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
  };
  // Everything in the home, whoever made it: the items, their sidecars, the log, the
  // receipt and the folders above it.
  for (const auto& entry : fs::recursive_directory_iterator(env_.home())) {
    EXPECT_EQ(owner(entry.path().string()), kNobody) << entry.path();
  }
  // The loop above passes for whatever exists and says nothing about what is absent, so these
  // paths are checked by name. The sidecar "._a.txt" is expected because a.txt carries a file
  // type.
  for (const char* mine : {"Applications/Tool.app/a.txt", "Applications/Tool.app/._a.txt",
                           "install.log", ".local/share/installer/receipts"}) {
    EXPECT_TRUE(fs::exists(Home(mine))) << mine;
  }
  // The other half of the rule: what is installed for all users stays root's, even in a run on a
  // user's behalf.
  EXPECT_EQ(owner(Root("opt")), 0u);
  EXPECT_EQ(owner(Root("opt/b.txt")), 0u);
}

TEST_F(InstallerRunTest, FilesGetBothForksAndFinderInformation) {
  const std::string text = "Hello, fork.\n";
  // The sizes are 3145745 and, below, 5242883 bytes. Neither is a multiple of a power of two above
  // 1, so the last chunk read or written is a partial one.
  const std::string resource = RandomBytes(3 * 1024 * 1024 + 17, 1);  // several chunks
  const std::string big = RandomBytes(5 * 1024 * 1024 + 3, 2);
  const std::string zeros(100000, '\0');
  bundle_.WritePayload("data1.dat", text);
  bundle_.WritePayload("data2.dat", resource);
  bundle_.WritePayload("data3.dat", zeros);
  bundle_.WritePayload("data4.dat", big);
  std::string damaged = testbundle::Deflate(big);
  // Flips four bits of one byte in the middle, so decompression starts well and the fault shows
  // only after a good part of the data has been produced.
  damaged[damaged.size() / 2] ^= 0x55;
  bundle_.WriteRawResource("data5.dat", damaged);
  // Here the compressed data itself is complete and only the trailing checksum is gone. All the
  // bytes can be decompressed, yet the file must still count as failed and end up empty.
  std::string truncated = testbundle::Deflate(big);
  truncated.resize(truncated.size() - 4);  // the Adler-32 is missing
  bundle_.WriteRawResource("data6.dat", truncated);
  bundle_.WriteRawResource("data7.dat", "");

  // The codes are written as decimal numbers: 1413830740 is 0x54455854, the four letters TEXT, and
  // 3292676932 is 0xC4424344, the value of kHighCreator. The second does not fit a signed 32-bit
  // integer, so reading it as one would change the creator.
  const std::string info =
      "file_type=\"1413830740\" creator_type=\"3292676932\" "
      "fdflags=\"16384\"";
  // Only the outer folder carries flags, so the check that Contents has 0 shows they are not
  // passed down. In the accented name, the reference 8e names a Mac OS Roman byte, which has to
  // reach the disk as the UTF-8 bytes C3 A9. "Damaged" uses the broken payload for both forks, and
  // both must come out empty.
  std::string body =
      "<install_item location=\"screensaver\">\n"
      "<install_folder name=\"Tool.saver\" fdflags=\"1024\" >\n"
      "<install_folder name=\"Contents\" >\n" +
      FileElement("Both", info + " dname=\"data1.dat\" rname=\"data2.dat\"") +
      FileElement("OnlyResource", info + " rname=\"data2.dat\"") + FileElement("Neither", info) +
      FileElement("MissingData", info + " dname=\"nothere.dat\" rname=\"data2.dat\"") +
      FileElement("Zeros", info + " dname=\"data3.dat\"") +
      FileElement("Big", info + " dname=\"data4.dat\"") +
      FileElement("Damaged", info + " dname=\"data5.dat\" rname=\"data5.dat\"") +
      FileElement("Truncated", info + " dname=\"data6.dat\"") +
      FileElement("EmptyPayload", info + " dname=\"data7.dat\"") +
      FileElement("Caf&#x8e; &amp; co", info + " dname=\"data1.dat\"") +
      FileElement("NoCodes", "dname=\"data1.dat\"") +
      "</install_folder>\n</install_folder>\n</install_item>\n";
  bundle_.WriteDescription(Description("silent=\"1\"", body));

  // Damaged and missing payloads make their files fail (they are still made).
  ASSERT_EQ(bundle_.Run(), 3);
  std::string saver = Home("Library/Screen Savers/Tool.saver");
  std::string contents = saver + "/Contents/";
  EXPECT_EQ(FolderFlags(saver), 1024);
  EXPECT_EQ(FolderFlags(contents), 0);

  // infoSet says whether the codes of the description are expected on the file. "Neither" has them
  // in its element but names no payload, and is expected to keep the unknown codes and no flags; a
  // file whose payload failed does get them.
  struct Expect {
    const char* name;  // as the host stores it; the files layer takes Mac OS Roman
    std::string data;
    std::string resource;
    bool infoSet;
  };
  const std::vector<Expect> expected = {
      {"Both", text, resource, true},
      {"OnlyResource", "", resource, true},
      {"Neither", "", "", false},
      {"MissingData", "", resource, true},
      {"Zeros", zeros, "", true},
      {"Big", big, "", true},
      {"Damaged", "", "", true},
      {"Truncated", "", "", true},
      {"EmptyPayload", "", "", true},
      {"Caf\xc3\xa9 & co", text, "", true},  // the name on disk is UTF-8
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.name);
    std::string path = contents + e.name;
    // The two ways of reading need two spellings of one path: the fork layer takes the single byte
    // 8E where the host's file system has C3 A9. For the other names both paths are the same.
    std::string macPath = path;
    if (size_t at = macPath.find("\xc3\xa9"); at != std::string::npos) {
      macPath.replace(at, 2, "\x8e");
    }
    ASSERT_TRUE(fs::is_regular_file(path));
    // Compared inside EXPECT_TRUE, so a difference prints the short message instead of megabytes
    // of binary data.
    EXPECT_TRUE(testenv::ReadFile(path) == e.data) << "data fork differs";
    EXPECT_TRUE(ReadResourceFork(macPath) == e.resource) << "resource fork differs";
    FileInfoChange finder = FileInfo(macPath);
    EXPECT_EQ(finder.fileType, e.infoSet ? kText : kUnknown);
    EXPECT_EQ(finder.fileCreator, e.infoSet ? kHighCreator : kUnknown);
    EXPECT_EQ(finder.finderFlags, e.infoSet ? 16384 : 0);
  }
  FileInfoChange noCodes = FileInfo(contents + "NoCodes");
  EXPECT_EQ(noCodes.fileType, 0u);
  EXPECT_EQ(noCodes.fileCreator, 0u);
  EXPECT_EQ(noCodes.finderFlags, 0);
}

TEST_F(InstallerRunTest, ReplacePolicies) {
  struct Case {
    const char* replace;
    bool keepsExisting;
  };
  // Only "never" keeps what is there. "if_newer" gives the same result as "always" in this test,
  // and so does the unknown keyword "sometimes".
  const std::vector<Case> cases = {
      {"never", true}, {"always", false}, {"if_newer", false}, {"sometimes", false}};
  bundle_.WritePayload("data1.dat", "new");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replace);
    std::string app = Root("opt/App");
    // Each case starts from the same old files; otherwise the "new" contents left by one policy
    // would decide the next.
    fs::remove_all(Root("opt"));
    testenv::WriteFile(app + "/keep.txt", "old");
    testenv::WriteFile(app + "/extra.txt", "not in the package");
    testenv::WriteFile(Root("opt/Loose.txt"), "old");
    bundle_.WriteDescription(Description(
        "silent=\"1\"", std::string("<install_item location=\"application\" domain=\"all_users\" "
                                    "replace=\"") +
                            c.replace + "\">\n<install_folder name=\"App\" fdflags=\"0\" >\n" +
                            FileElement("keep.txt", "dname=\"data1.dat\"") +
                            FileElement("added.txt", "dname=\"data1.dat\"") +
                            "</install_folder>\n" +
                            FileElement("Loose.txt", "dname=\"data1.dat\"") + "</install_item>\n"));
    // Leaving existing files alone under "never" is a success too, so every policy ends with 1.
    ASSERT_EQ(bundle_.Run(), 1);
    EXPECT_EQ(testenv::ReadFile(app + "/keep.txt"), c.keepsExisting ? "old" : "new");
    EXPECT_EQ(testenv::ReadFile(Root("opt/Loose.txt")), c.keepsExisting ? "old" : "new");
    // This file tells replacing a folder from merging into it. Replacing drops what the package
    // does not have; under "never" the old folder stays, with its extra file, and only added.txt,
    // which was missing, is put in.
    EXPECT_EQ(fs::exists(app + "/extra.txt"), c.keepsExisting);
    EXPECT_EQ(testenv::ReadFile(app + "/added.txt"), "new");
  }
}

TEST_F(InstallerRunTest, NamesThatAreNotPlacesAreNeverTargets) {
  fs::create_directories(Root("opt"));
  testenv::WriteFile(Root("opt/keep.txt"), "keep");
  testenv::WriteFile(Root("opt/Sub/keep.txt"), "keep");
  testenv::WriteFile(Root("outside.txt"), "keep");
  bundle_.WritePayload("data1.dat", "overwritten");
  std::string file = "dname=\"data1.dat\"";
  std::string body =
      "<install_item location=\"application\" domain=\"all_users\" replace=\"always\">\n"
      "<install_folder name=\"\" >\n" +
      FileElement("inside-empty.txt", file) +
      "</install_folder>\n"
      "<install_folder name=\".\" >\n" +
      FileElement("inside-dot.txt", file) +
      "</install_folder>\n"
      "<install_folder name=\"..\" >\n" +
      FileElement("outside.txt", file) +
      "</install_folder>\n"
      "<install_folder name=\"Sub/..\" >\n" +
      FileElement("keep.txt", file) + "</install_folder>\n" + FileElement("../outside.txt", file) +
      FileElement("..", file) + FileElement("", file) + "<install_folder name=\"Sub\" >\n" +
      FileElement("../keep.txt", file) +
      "</install_folder>\n"
      "</install_item>\n"
      // Children of a custom item are paths by themselves, but never ".", ".." or "".
      "<install_item location=\"custom\" replace=\"always\">\n"
      "<install_folder name=\".\" >\n" +
      FileElement("in-bundle.txt", file) +
      "</install_folder>\n"
      "<install_folder name=\"..\" />\n" +
      FileElement("", file) + "</install_item>\n";
  bundle_.WriteDescription(Description("silent=\"1\"", body));

  ASSERT_EQ(bundle_.Run(), 3);
  EXPECT_EQ(testenv::ReadFile(Root("opt/keep.txt")), "keep");
  EXPECT_EQ(testenv::ReadFile(Root("outside.txt")), "keep");
  // The folder Sub would be replaced as a whole, but its bad child cannot be installed,
  // so the old one stays as it was: a folder is replaced only by a complete one.
  EXPECT_EQ(testenv::ReadFile(Root("opt/Sub/keep.txt")), "keep");
  // The custom item asks for "." and ".." with replace set to always. A description that is still
  // in place shows that neither of them led to the bundle's resources being replaced.
  EXPECT_TRUE(fs::exists(bundle_.resources() + "/installer.dat"));
  // Both trees are searched, because a name without a folder might be resolved against the bundle
  // as well as against the scratch folder.
  std::string everything = Snapshot(env_.dir().str()) + Snapshot(bundles_.str());
  for (const char* name : {"inside-empty.txt", "inside-dot.txt", "in-bundle.txt"}) {
    EXPECT_EQ(everything.find(name), std::string::npos) << name;
  }
}

class ClosingScriptRunTest : public InstallerRunTest {
 protected:
  // Set through Scratch(), which needs env_; that works because the base class is fully
  // constructed before the members of this one. Whether this file exists is how the tests tell if
  // the script host was started.
  std::string record_ = Scratch("script-input.txt");

  // An osascript first on PATH that keeps its standard input and exits with status.
  void InstallFakeHost(int status) {
    std::string bin = Scratch("bin");
    fs::create_directories(bin);
    testenv::WriteFile(bin + "/osascript",
                       "#!/bin/sh\ncat > '" + record_ + "'\nexit " + std::to_string(status) + "\n");
    // The search along PATH takes only files that may be executed, so without this the fake host
    // would be passed over.
    chmod((bin + "/osascript").c_str(), 0755);
  }
};

TEST_F(ClosingScriptRunTest, RunsOnlyAfterASilentInstallAskingForExactlyOne) {
  struct Case {
    const char* installer;
    bool hostPresent;
    int hostStatus;
    int exitStatus;
    bool runs;
  };
  // The two large values have a low half that would matter: 4294967296 is 2^32, which cut to 32
  // bits is 0, while 4294967297 and -4294967295 both become 1. A reader that cut them down would
  // start the script in the last case. The second case shows that silent may be a number other
  // than 1, while run_end_script may not.
  const std::vector<Case> cases = {
      {"silent=\"1\" run_end_script=\"1\"", true, 0, 1, true},
      {"silent=\"2\" run_end_script=\"1\"", true, 0, 1, true},
      {"silent=\"1\" run_end_script=\"1\"", true, 3, 1, true},  // a failing script
      {"silent=\"1\" run_end_script=\"2\"", true, 0, 1, false},
      {"silent=\"1\" run_end_script=\"0\"", true, 0, 1, false},
      {"silent=\"1\"", true, 0, 1, false},
      {"silent=\"1\" run_end_script=\"1\"", false, 0, 1, false},
      // Numbers past 32 bits are not cut down to 0 or 1.
      {"silent=\"4294967296\" run_end_script=\"4294967297\"", true, 0, 1, false},
      {"silent=\"1\" run_end_script=\"-4294967295\"", true, 0, 1, false},
  };
  std::string installed = Scratch("installed.txt");
  std::string body =
      "<install_item location=\"custom\">\n" + FileElement(installed, "") + "</install_item>\n";
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installer);
    // A record left by an earlier case would look like a script that ran, an old installed file
    // like an installation, and an old bin folder like a host that is present.
    fs::remove(record_);
    fs::remove(installed);
    fs::remove_all(Scratch("bin"));
    if (c.hostPresent) InstallFakeHost(c.hostStatus);
    // The old PATH stays behind the fake's folder, since the fake itself needs cat. The setting
    // ends with each pass of the loop, and path was read before the loop, so the entries do not
    // pile up.
    testenv::ScopedEnv withHost("PATH", Scratch("bin") + ":" + path);
    bundle_.WriteDescription(Description(c.installer, body));
    // The status is that of the installation alone: it is 1 when the script fails with 3 and when
    // no fake host is there.
    EXPECT_EQ(bundle_.Run(), c.exitStatus);
    EXPECT_TRUE(fs::exists(installed));
    EXPECT_EQ(fs::exists(record_), c.runs);
    if (c.runs) {
      // The host gets the script on its standard input, whole and unchanged, as nothing is added
      // to or missing from the record.
      EXPECT_EQ(testenv::ReadFile(record_), kClosingScript);
    }
  }
}

// The fake host is ready and would leave a record if it were started, so the missing file means
// that it was not called, not that it could not be found.
TEST_F(ClosingScriptRunTest, NeverRunsWithoutAnInstallation) {
  InstallFakeHost(0);
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  testenv::ScopedEnv withHost("PATH", Scratch("bin") + ":" + path);
  EXPECT_EQ(bundle_.Run(), 0);  // no installer.dat
  EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
