// Building packages: reading files and folders from disk, payload names, writing a
// package, copying resources, laying out a bundle.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "BuilderTestSupport.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/Payload.h"
#include "pack/ItemPacking.h"
#include "pack/PackMonitor.h"
#include "pack/PackageWriter.h"
#include "pack/WholePayload.h"
#include "package/InstallerPackage.h"

namespace {

using buildertest::FileInfo;
using buildertest::FolderInfo;
using buildertest::ReadSource;
using buildertest::WriteSidecar;
using testenv::ReadFile;
using testenv::WriteFile;
namespace fs = std::filesystem;

// Follows a package from files on disk to a finished bundle. ReadSource turns a path into the
// items of an InstallerPackage and gives the payload names, PackFilePayloads and WritePackage turn
// those items into payload files and installer.dat, and BuildBundle puts them into an application
// folder. The order matters: a package has to be filled from its sources before it is written, and
// some tests change a source between or during these steps to see the build refuse it. The fixture
// gives each test its own empty source and output folders, and TestWriter carries the package into
// the bundle builds.
const InstallFile& FileAt(const InstallItem& node, size_t index) {
  return static_cast<const InstallFile&>(*node.Children().at(index));
}

// Restores the bytes of a payload for comparison. The result is built from the reported length, so
// zero bytes inside it survive. Failure gives a marker text instead of an empty string, because an
// empty fork is a valid result and must stay distinct from a payload that does not decode.
std::string Decode(const std::string& payload) {
  int length = 0;
  std::unique_ptr<char[]> bytes(
      Uncompress(payload.data(), static_cast<int>(payload.size()), &length));
  return bytes ? std::string(bytes.get(), static_cast<size_t>(length)) : "<does not decode>";
}

// The same length and seed give the same bytes on every run, so a failure can be repeated. Such
// bytes hardly compress, which keeps a payload about as large as its source.
std::string Random(size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A writer of one package whose bundle part can be made to fail, to see what a failed
// build leaves behind.
class TestWriter : public PackageWriter {
 public:
  // The test fills this before it calls BuildBundle. It stays in the writer afterwards, so several
  // builds by one writer pack the same items.
  InstallerPackage package;
  bool failMacOS = false;

 protected:
  // The program is written before the result is given, so a build told to fail here has already
  // put something on disk that it must clean up.
  bool FillMacOSFolder(const HostPath& macos) override {
    WriteFile(macos.Bytes() + "/Installer", "#!");
    return !failMacOS;
  }
  // The base class copies the language folders and the icon first. If that fails, the package is
  // not written at all and the failure is passed on.
  bool CopyResources(const HostPath& resources) override {
    return PackageWriter::CopyResources(resources) && WritePackage(package, resources, Settings());
  }
};

class PackageBuilding : public ::testing::Test {
 protected:
  // Must stay declared before the two paths: members are initialised in the order of their
  // declaration, and both paths are made from this one.
  testenv::IsolatedEnv env_;
  std::string src_ = env_.dir() / "src";
  std::string out_ = env_.dir() / "out";
  void SetUp() override {
    fs::create_directories(src_);
    fs::create_directories(out_);
  }
};

// One counter names the forks in the order the files are added, data before resource, and an empty
// fork normally takes no number. So "ten" gets 1, "both" gets 2 and 3, and "rsrc-only" gets 4 for
// its resource fork alone.
TEST_F(PackageBuilding, PayloadNamesGoToNonEmptyForksDataFirst) {
  WriteFile(src_ + "/ten", "0123456789");
  WriteFile(src_ + "/both", "data");
  WriteSidecar(src_ + "/both", FileInfo("TEXT", "ttxt", 0x0400), "resource bytes");
  WriteFile(src_ + "/rsrc-only", "");
  WriteSidecar(src_ + "/rsrc-only", FileInfo("rsrc", "RSED", 0), "r");
  WriteFile(src_ + "/empty", "");

  InstallerPackage package;
  InstallItem* item = package.AddItem(InstallItem::kScreenSaver, InstallItem::kSystem);
  for (const char* name : {"ten", "both", "rsrc-only", "empty"}) {
    ASSERT_NE(ReadSource(package, src_ + "/" + name, item), nullptr) << name;
  }
  struct Expect {
    const char* name;
    bool hasData;
    const char* dname;
    bool hasResource;
    const char* rname;
  } expected[] = {{"ten", true, "data1.dat", false, ""},
                  {"both", true, "data2.dat", true, "data3.dat"},
                  {"rsrc-only", false, "", true, "data4.dat"},
                  // Both forks empty: an empty data payload still carries the Finder
                  // information, which the installer sets only through a fork.
                  {"empty", true, "data5.dat", false, ""}};
  // Stops the test here if a file is missing, since the loop below reads four children by index.
  ASSERT_EQ(item->Children().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const InstallFile& file = FileAt(*item, i);
    EXPECT_EQ(file.Name(), expected[i].name);
    EXPECT_EQ(file.hasData, expected[i].hasData) << file.Name();
    EXPECT_EQ(file.DataName(), expected[i].dname) << file.Name();
    EXPECT_EQ(file.hasResource, expected[i].hasResource) << file.Name();
    EXPECT_EQ(file.ResourceName(), expected[i].rname) << file.Name();
  }
  EXPECT_EQ(FileAt(*item, 1).file_type, FourCC("TEXT"));
  EXPECT_EQ(FileAt(*item, 1).creator_type, FourCC("ttxt"));
  EXPECT_EQ(FileAt(*item, 1).fdflags, 0x0400);
  EXPECT_EQ(item->location, InstallItem::kScreenSaver);
  EXPECT_EQ(item->domain, InstallItem::kSystem);
  // Nothing in this test sets the replace rule, so this is the value an added item starts with.
  EXPECT_EQ(item->replace, InstallItem::kAlways);
}

TEST_F(PackageBuilding, AFolderIsReadWholeInNameOrder) {
  // The subfolder is made first and b.txt before a.txt, so the order of creation differs from the
  // expected order of the two files.
  fs::create_directories(src_ + "/Tree/Empty");
  WriteSidecar(src_ + "/Tree", FolderInfo(0x2000));
  WriteFile(src_ + "/Tree/b.txt", "b");
  WriteFile(src_ + "/Tree/a.txt", "a");

  InstallerPackage package;
  // Without an item to add to, ReadSource puts a new item into the package and returns it, with
  // the folder as its single child.
  InstallItem* item = ReadSource(package, src_ + "/Tree", nullptr);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->Children().size(), 1u);
  const auto& tree = static_cast<const InstallFolder&>(*item->Children()[0]);
  EXPECT_EQ(tree.name, "Tree");
  EXPECT_EQ(tree.fdflags, 0x2000);
  ASSERT_EQ(tree.Children().size(), 3u);
  // Name order, whatever order the disk lists them in.
  EXPECT_EQ(static_cast<const InstallFolder&>(*tree.Children()[0]).name, "Empty");
  EXPECT_EQ(tree.Children()[0]->kind, InstallItem::kFolder);
  EXPECT_TRUE(tree.Children()[0]->Children().empty());
  EXPECT_EQ(FileAt(tree, 1).Name(), "a.txt");
  EXPECT_EQ(FileAt(tree, 1).DataName(), "data1.dat");
  EXPECT_EQ(FileAt(tree, 2).Name(), "b.txt");
  // Tree, Empty, a.txt and b.txt make four. The item that holds them is not counted.
  EXPECT_EQ(package.CountNodes(), 4);
}

// Reads the same tree twice, once keeping links as links and once putting in their place what they
// lead to. The number and order of the children must be the same both times.
TEST_F(PackageBuilding, LinksAreKeptOrFollowedToWhatTheyLeadTo) {
  WriteFile(src_ + "/Tree/Real/inner.txt", "inner");
  // The target is relative, so it is resolved from the folder that holds the link, here Tree, and
  // not from the working folder of the test.
  fs::create_directory_symlink("Real", src_ + "/Tree/ToFolder");
  fs::create_symlink("Real/inner.txt", src_ + "/Tree/ToFile");
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    InstallerPackage package;
    InstallItem* item = ReadSource(package, src_ + "/Tree", nullptr, keep);
    ASSERT_NE(item, nullptr);
    const InstallItem& tree = *item->Children()[0];
    ASSERT_EQ(tree.Children().size(), 3u);
    // In name order the children are Real, ToFile and ToFolder, so the links are at 1 and 2.
    const InstallItem& toFile = *tree.Children()[1];
    const InstallItem& toFolder = *tree.Children()[2];
    EXPECT_EQ(toFile.kind, keep ? InstallItem::kLink : InstallItem::kFile);
    EXPECT_EQ(toFolder.kind, keep ? InstallItem::kLink : InstallItem::kFolder);
    if (!keep) {
      // A followed folder link brings its contents along; they appear here as well as under Real.
      EXPECT_EQ(FileAt(toFolder, 0).Name(), "inner.txt");
    }
  }
}

// Reading is all or nothing. The folder holds one readable file beside the bad name, so a partial
// result would show as a leftover child or item.
TEST_F(PackageBuilding, WhatCannotBeReadAddsNothing) {
  fs::create_directories(src_ + "/Bad");
  WriteFile(src_ + "/Bad/ok", "x");
  WriteFile(src_ + "/Bad/\xE2\x82\xAC\xE2\x84\xA2\xE2\x80\xBD", "no Mac OS Roman name");

  InstallerPackage package;
  InstallItem* item = package.AddItem(InstallItem::kApplication, InstallItem::kCurrentUser);
  // Each source is tried both with an item to add to and without one, because a failure must
  // neither leave children in the given item nor leave a new item behind.
  EXPECT_EQ(ReadSource(package, src_ + "/missing", item), nullptr);
  EXPECT_EQ(ReadSource(package, src_ + "/missing", nullptr), nullptr);
  EXPECT_EQ(ReadSource(package, src_ + "/Bad", item), nullptr) << "a name Mac OS Roman lacks";
  EXPECT_EQ(ReadSource(package, src_ + "/Bad", nullptr), nullptr);
  EXPECT_TRUE(item->Children().empty());
  // Just the item added at the start remains; the two calls without an item left none of their
  // own.
  EXPECT_EQ(package.Items().size(), 1u);
}

TEST_F(PackageBuilding, WritePackageLeavesTheDescriptionAndOnePayloadPerFork) {
  // The two large forks are opposites: random bytes hardly shrink, while a run of zeros shrinks to
  // almost nothing. Together with a tiny and an empty fork they cover very different stream
  // lengths.
  std::string big = Random(300000, 1);
  std::string zeros(100000, '\0');
  WriteFile(src_ + "/random", big);
  WriteFile(src_ + "/zeros", zeros);
  WriteSidecar(src_ + "/zeros", FileInfo("APPL", "????", 0), "fork");
  WriteFile(src_ + "/empty", "");

  InstallerPackage package;
  package.settings.steps = 126;
  InstallItem* item = package.AddItem(InstallItem::kScreenSaver, InstallItem::kCurrentUser);
  for (const char* name : {"random", "zeros", "empty"})
    ReadSource(package, src_ + "/" + name, item);
  ASSERT_TRUE(PackageWriter::WritePackage(package, HostPath(out_), BuildSettings()));

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(out_)) {
    std::string name = entry.path().filename().string();
    // Names that begin with "._" are left out, so the comparison neither demands such files nor
    // objects to them.
    if (name.rfind("._", 0) != 0) names.insert(name);
  }
  // "random" takes data1, "zeros" takes data2 and data3 for its two forks, and "empty" takes data4
  // although it has no bytes.
  EXPECT_EQ(names, (std::set<std::string>{"installer.dat", "data1.dat", "data2.dat", "data3.dat",
                                          "data4.dat"}));
  // Streamed payloads are the very zlib streams the one-shot compressor makes.
  struct Fork {
    const char* payload;
    std::string bytes;
  } forks[] = {{"data1.dat", big}, {"data2.dat", zeros}, {"data3.dat", "fork"}, {"data4.dat", ""}};
  for (const Fork& fork : forks) {
    std::string payload = ReadFile(out_ + "/" + fork.payload);
    EXPECT_EQ(Decode(payload), fork.bytes) << fork.payload;
    int length = 0;
    std::unique_ptr<char[]> oneShot(
        Compress(fork.bytes.data(), static_cast<unsigned>(fork.bytes.size()), &length));
    ASSERT_TRUE(oneShot);
    // Equal decoded bytes would not be enough here: the compressed streams themselves must match,
    // byte for byte.
    EXPECT_EQ(payload, std::string(oneShot.get(), static_cast<size_t>(length))) << fork.payload;
  }
  std::string description = ReadFile(out_ + "/installer.dat");
  EXPECT_NE(description.find("steps=\"126\""), std::string::npos);
  // The type is written as a decimal number with the first character in the highest byte: "APPL"
  // is 0x4150504C, which is 1095782476.
  EXPECT_NE(description.find("name=\"zeros\" file_type=\"1095782476\""), std::string::npos);
  // The sizes of both forks, for the check before an installation.
  EXPECT_NE(
      description.find("dname=\"data2.dat\" rname=\"data3.dat\" dsize=\"100000\" rsize=\"4\""),
      std::string::npos);
  // A file without a sidecar has zero for its type, creator and flags. With no resource fork,
  // rname and rsize are left out, so dsize follows dname directly.
  EXPECT_NE(description.find("<install_file name=\"empty\" file_type=\"0\" creator_type=\"0\" "
                             "fdflags=\"0\" dname=\"data4.dat\" dsize=\"0\" mode=\""),
            std::string::npos);
}

TEST_F(PackageBuilding, ASourceThatChangedAfterItWasAddedFailsThePackage) {
  WriteFile(src_ + "/gone", "bytes");
  WriteFile(src_ + "/grew", "bytes");
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas below capture nothing and get the path
    // as an argument.
    void (*change)(const std::string& path);
  } cases[] = {
      {"gone", [](const std::string& path) { fs::remove(path); }},
      {"grew",
       [](const std::string& path) { WriteSidecar(path, FileInfo("TEXT", "ttxt", 0), "new"); }},
  };
  for (const Case& c : cases) {
    InstallerPackage package;
    ASSERT_NE(ReadSource(package, src_ + "/" + c.name, nullptr), nullptr);
    // The change has to come after ReadSource and before WritePackage. One file disappears; the
    // other gains a resource fork that did not exist when its payload names were given.
    c.change(src_ + "/" + c.name);
    EXPECT_FALSE(PackageWriter::WritePackage(package, HostPath(out_), BuildSettings())) << c.name;
  }
}

TEST_F(PackageBuilding, ASourceThatChangesWhileItIsReadIsNotPacked) {
  // The file is changed once its first block has been read, before the rest is.
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
    PackOutcome outcome;
  } cases[] = {
      {"untouched", [](const std::string&) {}, PackOutcome::kPacked},
      {"grows", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more bytes"; },
       PackOutcome::kSourceChanged},
      {"shrinks", [](const std::string& path) { fs::resize_file(path, 10); },
       PackOutcome::kSourceChanged},
      {"replaced",
       [](const std::string& path) {
         // After the rename the path leads to a different file, while a descriptor opened earlier
         // still reads the old bytes to their end. Short or surplus reads would therefore not
         // reveal this change.
         WriteFile(path + ".new", "another file");
         fs::rename(path + ".new", path);
       },
       PackOutcome::kSourceChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = src_ + "/" + c.name;
    // The source must be larger than one read block, or there would be no rest left to read when
    // the callback changes it.
    WriteFile(path, Random(3 * 1024 * 1024, 7));
    InstallerPackage package;
    InstallItem* item = ReadSource(package, path, nullptr);
    ASSERT_NE(item, nullptr);
    struct Hook {
      const Case& c;
      std::string path;
      // The callback can run for many blocks; this flag makes the change happen at the first call
      // and not again.
      bool changed = false;
    } hook{c, path};
    SetPackChunkCallback(
        [](long, void* context) {
          auto* hook = static_cast<Hook*>(context);
          if (!hook->changed) hook->c.change(hook->path);
          hook->changed = true;
          return true;
        },
        &hook);
    const InstallFile& file = FileAt(*item, 0);
    PackOutcome outcome = PackFilePayloads(file, HostPath(out_));
    // Must be cleared before the loop goes round, because the registered context points to a hook
    // that lives in this iteration alone.
    SetPackChunkCallback(nullptr, nullptr);
    EXPECT_EQ(outcome, c.outcome);
    // The payload must exist exactly when the outcome is kPacked; a refused source must leave no
    // partial file.
    EXPECT_EQ(fs::exists(out_ + "/" + std::string(file.DataName())),
              c.outcome == PackOutcome::kPacked)
        << "a payload of no one state of the file is not left behind";
    // Each case starts a new package, so the payload name is the same every time, and one left
    // over would spoil the next check. Removing a file that is not there is no error.
    fs::remove(out_ + "/" + std::string(file.DataName()));
  }
}

TEST_F(PackageBuilding, ParallelPackingMakesTheSameBytesAsOneThread) {
  for (int i = 0; i < 40; ++i) {
    std::string name = src_ + "/Tree/f" + std::to_string(i);
    // Sizes grow with the index, so the threads get uneven work: f0 is empty, f1 has 8000 bytes
    // and f39 has 312000. Each file is part noise and part a run of one letter.
    WriteFile(name, Random(static_cast<size_t>(i) * 5000, static_cast<unsigned>(i)) +
                        std::string(static_cast<size_t>(i) * 3000, 'a'));
    // Every third file gets a resource fork too. For f0 it is the only fork with bytes, so f0 has
    // no data payload.
    if (i % 3 == 0) WriteSidecar(name, FileInfo("TEXT", "ttxt", 0), Random(100 + i, 99u + i));
  }
  auto pack = [&](int jobs, const std::string& into) {
    fs::create_directories(into);
    TestWriter writer;
    ReadSource(writer.package, src_ + "/Tree", nullptr);
    // A plain int counts the calls, so this relies on the progress callback not running on two
    // threads at once.
    int calls = 0;
    BuildSettings settings;
    settings.jobs = jobs;
    settings.resourcesSource = HostPath(src_);
    settings.packContext = &calls;
    settings.packProgress = [](const InstallFile&, bool packed, void* context) {
      EXPECT_TRUE(packed);
      ++*static_cast<int*>(context);
    };
    EXPECT_TRUE(writer.BuildBundle(HostPath(into + "/B.app"), settings));
    // Progress is reported once for each file, not for each fork: 40 calls, though there are 53
    // payloads.
    EXPECT_EQ(calls, 40);
  };
  pack(1, out_ + "/one");
  pack(8, out_ + "/eight");
  pack(0, out_ + "/all");
  auto one = buildertest::Snapshot(out_ + "/one/B.app");
  // The bundle, Contents, MacOS, Resources, Installer, installer.dat and 53 payloads:
  // 39 data forks (f0 is empty) and 14 resource forks.
  EXPECT_EQ(one.size(), 59u);
  EXPECT_EQ(one, buildertest::Snapshot(out_ + "/eight/B.app"));
  EXPECT_EQ(one, buildertest::Snapshot(out_ + "/all/B.app"));
}

TEST_F(PackageBuilding, CopyResourcesTakesLanguageFoldersAndTheIcon) {
  std::string res = env_.dir() / "res";
  WriteFile(res + "/English.lproj/Localizable.strings", "\"2007\" = \"Go\";");
  WriteFile(res + "/French.lproj/Localizable.strings", "\"2007\" = \"Continuer\";");
  WriteFile(res + "/French.lproj/Sub/deep.txt", "deep");
  // The suffix is matched with its case, so this folder must be passed over.
  WriteFile(res + "/Shout.LPROJ/x", "x");
  WriteFile(res + "/notes.txt", "notes");
  WriteFile(res + "/installer.icns", "icns");

  TestWriter writer;
  BuildSettings settings;
  // The settings name no resources folder yet, so the build must fail and leave no bundle.
  EXPECT_FALSE(writer.BuildBundle(HostPath(out_ + "/Never.app"), settings))
      << "without a resources folder to copy from";
  EXPECT_FALSE(fs::exists(out_ + "/Never.app"));

  settings.resourcesSource = HostPath(res);
  ASSERT_TRUE(writer.BuildBundle(HostPath(out_ + "/B.app"), settings));
  const std::string copied = out_ + "/B.app/Contents/Resources";
  EXPECT_EQ(ReadFile(copied + "/English.lproj/Localizable.strings"), "\"2007\" = \"Go\";");
  EXPECT_EQ(ReadFile(copied + "/French.lproj/Sub/deep.txt"), "deep");
  EXPECT_EQ(ReadFile(copied + "/installer.icns"), "icns");
  EXPECT_FALSE(fs::exists(copied + "/Shout.LPROJ"));
  EXPECT_FALSE(fs::exists(copied + "/notes.txt"));

  // A missing icon is no failure.
  fs::remove(res + "/installer.icns");
  // Built under a new name, so an icon from the earlier bundle cannot hide a problem.
  EXPECT_TRUE(writer.BuildBundle(HostPath(out_ + "/Again.app"), settings));
}

TEST_F(PackageBuilding, BuildBundleLaysOutTheBundleAndKeepsWhatItMustKeep) {
  WriteFile(src_ + "/file", "payload");
  std::string res = env_.dir() / "res";
  WriteFile(res + "/English.lproj/Localizable.strings", "\"1\" = \"one\";");
  BuildSettings settings;
  settings.resourcesSource = HostPath(res);
  std::string bundle = out_ + "/Made.app";

  TestWriter writer;
  ReadSource(writer.package, src_ + "/file", nullptr);
  ASSERT_TRUE(writer.BuildBundle(HostPath(bundle), settings));
  EXPECT_EQ(ReadFile(bundle + "/Contents/MacOS/Installer"), "#!");
  EXPECT_EQ(Decode(ReadFile(bundle + "/Contents/Resources/data1.dat")), "payload");
  EXPECT_TRUE(fs::exists(bundle + "/Contents/Resources/installer.dat"));
  EXPECT_TRUE(fs::exists(bundle + "/Contents/Resources/English.lproj/Localizable.strings"));
  EXPECT_TRUE(fs::is_empty(env_.tmp())) << "the work folder is gone";

  // Without overwrite an existing bundle stays as it is.
  WriteFile(bundle + "/Contents/marker", "old");
  // The last argument turns overwriting off. Finding a bundle already there then counts as
  // success, and the marker shows that it was not touched.
  EXPECT_TRUE(writer.BuildBundle(HostPath(bundle), settings, false));
  EXPECT_EQ(ReadFile(bundle + "/Contents/marker"), "old");

  // A build that fails leaves the old bundle and no work folder behind.
  writer.failMacOS = true;
  EXPECT_FALSE(writer.BuildBundle(HostPath(bundle), settings));
  EXPECT_EQ(ReadFile(bundle + "/Contents/marker"), "old");
  // The same failure with no earlier bundle: the target must not appear even in part.
  EXPECT_FALSE(writer.BuildBundle(HostPath(out_ + "/New.app"), settings));
  EXPECT_FALSE(fs::exists(out_ + "/New.app"));
  EXPECT_TRUE(fs::is_empty(env_.tmp()));

  // With overwrite a complete new bundle replaces the old one.
  writer.failMacOS = false;
  EXPECT_TRUE(writer.BuildBundle(HostPath(bundle), settings));
  // The marker is gone, so the old folder was replaced as a whole and not merged with the new one.
  EXPECT_FALSE(fs::exists(bundle + "/Contents/marker"));
  EXPECT_TRUE(fs::exists(bundle + "/Contents/Resources/data1.dat"));

  // The folder to hold the bundle must exist.
  EXPECT_FALSE(writer.BuildBundle(HostPath(out_ + "/no/such/X.app"), settings));
}

}  // namespace
