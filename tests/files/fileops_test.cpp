/*
 * Runs the path, folder, scan and deletion calls against real temporary directories. The fixture
 * registers an empty application as the main bundle, because relative paths and resource lookups
 * start from it. Paths go in as Mac OS Roman strings, written with slashes or colons, and the
 * outcome is checked on disk, where names are UTF-8. A folder scan keeps its place between the
 * Begin, Next and End calls without a handle, so one scan is open at a time. The last test uses
 * its own environment to look up special folders by domain.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "files/BundleResources.h"
#include "files/CreateFile.h"
#include "files/Folders.h"
#include "files/ForkFile.h"
#include "files/PathString.h"
#include "platform/bundle/MainBundle.h"
#include "support/TestEnv.h"

namespace stdfs = std::filesystem;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    stdfs::create_directories(app_ + "/Contents/Resources");
    platform::bundle::SetMainBundlePath(app_);
  }
  void TearDown() override {
    // The open scan belongs to no object here, so a test that stops early at an ASSERT would
    // otherwise hand it on to the next test.
    EndFolderScan();
    platform::bundle::SetMainBundlePath("");
  }
  std::string At(const std::string& name) const { return dir_ / name; }
  HostPath HostAt(const std::string& name) const { return HostPath(At(name)); }

  testenv::TempDir dir_;
  // Built from dir_, so it has to be declared after it.
  std::string app_ = dir_ / "Test.app";
  // The four language variables are cleared so that the lookup in English.lproj does not depend on
  // the locale of the machine.
  testenv::ScopedEnv language_{"LANGUAGE", std::nullopt};
  testenv::ScopedEnv all_{"LC_ALL", std::nullopt};
  testenv::ScopedEnv messages_{"LC_MESSAGES", std::nullopt};
  testenv::ScopedEnv lang_{"LANG", std::nullopt};
};

// Collects one whole scan as full host paths. BeginFolderScan already delivers the first entry, so
// the loop body runs before NextFolderEntry is asked for another; an empty folder gives an empty
// set.
std::set<std::string> Scan(const std::string& folder,
                           std::map<std::string, bool>* kinds = nullptr) {
  std::set<std::string> entries;
  HostPath entry;
  bool isFolder = false;
  for (bool more = BeginFolderScan(HostPath(folder), entry, &isFolder); more;
       more = NextFolderEntry(entry, &isFolder)) {
    entries.insert(entry.Bytes());
    if (kinds != nullptr) (*kinds)[entry.Bytes()] = isFolder;
  }
  EXPECT_TRUE(EndFolderScan());
  return entries;
}

}  // namespace

TEST_F(FileOps, QueriesAndReferences) {
  WriteFile(At("file"), "x");
  stdfs::create_directory(At("folder"));
  stdfs::create_directory_symlink(At("folder"), At("link"));
  stdfs::create_symlink(At("nowhere"), At("dangling"));
  // A folder comes back from its reference with a slash at the end, whether or not it went in with
  // one, and a link to a folder counts as a folder. A dangling link still exists as an object of
  // its own, but is no folder.
  struct Case {
    std::string path;
    bool exists, folder;
    std::string fromRef;
  } cases[] = {
      {At("file"), true, false, At("file")},
      {At("folder"), true, true, At("folder/")},
      {At("folder/"), true, true, At("folder/")},
      {At("link"), true, true, At("link/")},
      {At("dangling"), true, false, At("dangling")},
      {At("missing"), false, false, ""},
      {"", false, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
    EXPECT_EQ(IsFolderPath(c.path), c.folder) << c.path;
    FSRef ref;
    ASSERT_EQ(PathToFSRef(c.path, &ref), c.exists) << c.path;
    // The marker shows that a reference which was never filled in leaves the output string alone.
    PathString out = "unchanged";
    PathFromFSRef(out, ref);
    EXPECT_EQ(out, c.exists ? c.fromRef : "unchanged") << c.path;
  }
  FSRef parent;
  ASSERT_TRUE(GetParentFSRef(At("file"), &parent));
  EXPECT_EQ(parent.hostPath.Bytes(), dir_.str());
  EXPECT_TRUE(parent.isFolder);
  // A relative path is taken from the bundle, not from the working directory.
  CFURLRef url = PathToURL("Contents");
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->hostPath.Bytes(), app_ + "/Contents");
  EXPECT_EQ(PathToURL(""), nullptr);
  EXPECT_EQ(PathToURL("\\server\\share"), nullptr) << "absolute here, but no host path";
}

TEST_F(FileOps, FileSpecsNameFilesAboutToBeMade) {
  WriteFile(At("file"), "");
  FSSpec existing = PathToFSSpec(At("file"));
  EXPECT_EQ(existing.parentHostPath.Bytes(), dir_.str());
  EXPECT_EQ(existing.name, "file");
  // Only the parent has to exist: the name is split off and stays in Mac OS Roman, where 8E is an
  // accented e. When the parent is missing too, as with no/such, both parts come back empty.
  FSSpec future = PathToFSSpec(At("Caf\x8E"));
  EXPECT_EQ(future.parentHostPath.Bytes(), dir_.str());
  EXPECT_EQ(future.name, "Caf\x8E");
  for (const PathString& p : {PathString(), PathString(At("no/such"))}) {
    FSSpec none = PathToFSSpec(p);
    EXPECT_TRUE(none.parentHostPath.empty() && none.name.empty()) << p;
  }
}

TEST_F(FileOps, CreateFolderMakesOneLevel) {
  // The path is an in-out argument: a folder that was really made gets a slash added to its path,
  // and a relative path comes back absolute.
  PathString p = At("new");
  ASSERT_TRUE(CreateFolder(p));
  EXPECT_EQ(p, At("new/"));
  EXPECT_TRUE(stdfs::is_directory(At("new")));

  WriteFile(At("new/inside"), "");
  PathString again = At("new");
  EXPECT_TRUE(CreateFolder(again));
  EXPECT_EQ(again, At("new")) << "an existing folder is left alone, its path too";
  EXPECT_TRUE(stdfs::exists(At("new/inside")));

  // With a missing, nothing can be made at a/b/c, and the missing parents are not filled in.
  PathString deep = At("a/b/c");
  EXPECT_FALSE(CreateFolder(deep));
  EXPECT_FALSE(stdfs::exists(At("a")));

  PathString relative = "Contents/Made";
  ASSERT_TRUE(CreateFolder(relative));
  EXPECT_EQ(relative, app_ + "/Contents/Made/");
}

TEST_F(FileOps, DeletingFilesAndFolders) {
  // An object that is already gone, or an empty path, counts as deleted.
  EXPECT_TRUE(DeleteFile(At("missing"), false));
  EXPECT_TRUE(DeleteFolder(At("missing"), true));
  EXPECT_TRUE(DeleteFile("", false));

  WriteFile(At("tree/a"), "");
  WriteFile(At("tree/sub/b"), "");
  EXPECT_FALSE(DeleteFile(At("tree"), false));
  EXPECT_FALSE(DeleteFile(At("tree"), true)) << "a folder is not unlinked";
  // Without true as the second argument a folder that still has contents is refused, and the
  // contents stay.
  EXPECT_FALSE(DeleteFolder(At("tree"), false));
  EXPECT_TRUE(stdfs::exists(At("tree/a")));

  // Locked files and folders inside go too, and a link is removed, never followed.
  WriteFile(At("outside/keep"), "keep");
  stdfs::create_directory_symlink(At("outside"), At("tree/sub/link"));
  ASSERT_TRUE(CreateFile(At("tree/sub/locked"), nullptr, false));
  FSRef ref;
  ASSERT_TRUE(PathToFSRef(At("tree/sub/locked"), &ref));
  ASSERT_TRUE(SetFileLocked(ref, true));
  // Mode 0555 takes away the right to write in the folder, so an ordinary user cannot unlink its
  // entries until that right is given back. DeleteFolder has to manage that by itself.
  ASSERT_EQ(chmod(At("tree/sub").c_str(), 0555), 0);
  EXPECT_TRUE(DeleteFolder(At("tree"), true));
  EXPECT_FALSE(stdfs::exists(At("tree")));
  EXPECT_EQ(ReadFile(At("outside/keep")), "keep");

  stdfs::create_directory_symlink(At("outside"), At("folderLink"));
  EXPECT_TRUE(DeleteFolder(At("folderLink"), true));
  // symlink_status looks at the link itself; a plain exists would follow it and find the folder
  // outside, which is still there.
  EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(At("folderLink"))));
  EXPECT_EQ(ReadFile(At("outside/keep")), "keep");

  WriteFile(At("f"), "");
  EXPECT_TRUE(DeleteFile(At("f"), false));
  EXPECT_FALSE(stdfs::exists(At("f")));
  ASSERT_TRUE(CreateFile(At("lockedFile"), nullptr, false));
  ASSERT_TRUE(PathToFSRef(At("lockedFile"), &ref));
  ASSERT_TRUE(SetFileLocked(ref, true));
  // A locked file named directly is refused even with true, unlike the locked one inside the tree
  // above.
  EXPECT_FALSE(DeleteFile(At("lockedFile"), true));
  EXPECT_TRUE(stdfs::exists(At("lockedFile")));
}

TEST_F(FileOps, FolderScanListsDirectChildrenOnce) {
  stdfs::create_directory(At("empty"));
  HostPath entry;
  bool isFolder = true;
  // False means there is no first entry. An empty folder and a missing one look the same to the
  // caller.
  EXPECT_FALSE(BeginFolderScan(HostAt("empty"), entry, &isFolder));
  EXPECT_FALSE(NextFolderEntry(entry, &isFolder)) << "no scan left open";
  EXPECT_FALSE(BeginFolderScan(HostAt("missing"), entry, &isFolder));

  stdfs::create_directory(At("full"));
  ASSERT_TRUE(CreateFile(At("full/file"), nullptr, false));
  WriteFile(At("full/.hidden"), "");
  WriteFile(At("full/sub/deeper"), "");
  stdfs::create_directory_symlink(At("full/sub"), At("full/link"));
  WriteFile(At("full/\xE6\x97\xA5"), "");  // a name Mac OS Roman cannot express
  std::map<std::string, bool> kinds;
  std::set<std::string> entries = Scan(At("full"), &kinds);
  // The set must match exactly, so a ._ companion of file may not be listed, while .hidden must
  // be. Comparing host bytes lets the name outside Mac OS Roman through unharmed.
  EXPECT_EQ(entries, (std::set<std::string>{At("full/\xE6\x97\xA5"), At("full/.hidden"),
                                            At("full/file"), At("full/link"), At("full/sub")}));
  EXPECT_TRUE(kinds[At("full/sub")]);
  EXPECT_FALSE(kinds[At("full/link")]) << "a link is never walked into";
  EXPECT_FALSE(kinds[At("full/file")]);

  // A new scan replaces an open one.
  ASSERT_TRUE(BeginFolderScan(HostAt("full"), entry, nullptr));
  ASSERT_TRUE(BeginFolderScan(HostAt("full/sub"), entry, &isFolder));
  // The entry comes from sub, whose only child is deeper, so the next call already ends the scan.
  EXPECT_EQ(entry, HostAt("full/sub/deeper"));
  EXPECT_FALSE(NextFolderEntry(entry, &isFolder));
  // Ending is accepted after the scan has run out, and once more with none open.
  EXPECT_TRUE(EndFolderScan());
  EXPECT_TRUE(EndFolderScan());
}

TEST_F(FileOps, NamesOutsideAsciiReachTheDiskAsUtf8) {
  // In Mac OS Roman 8E is an accented e and DB the euro sign. On disk they become the UTF-8 bytes
  // C3 A9 and E2 82 AC, while GetLastComponent still gives the single bytes.
  PathString name = At("Caf\x8E \xDB.txt");
  FILE* f = OpenStdFile(name, "wb");
  ASSERT_NE(f, nullptr);
  fputs("payload", f);
  fclose(f);
  EXPECT_EQ(ReadFile(At("Caf\xC3\xA9 \xE2\x82\xAC.txt")), "payload");
  EXPECT_TRUE(PathExists(name));
  EXPECT_EQ(GetLastComponent(name, false), "Caf\x8E \xDB.txt");
  f = OpenStdFile(name, "rb");
  ASSERT_NE(f, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(fread(buffer, 1, sizeof buffer, f), 7u);
  fclose(f);
  EXPECT_EQ(Scan(dir_.str()).count(At("Caf\xC3\xA9 \xE2\x82\xAC.txt")), 1u);

  f = OpenStdFile("Contents/Resources/rel.txt", "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_TRUE(stdfs::exists(app_ + "/Contents/Resources/rel.txt"));
  EXPECT_EQ(OpenStdFile(At("missing"), "rb"), nullptr);
  EXPECT_EQ(OpenStdFile("", "rb"), nullptr);
}

TEST_F(FileOps, HfsPathsReachTheSameObjects) {
  // The temporary folder written with ':' from the root volume.
  PathString hfs = "Macintosh HD" + dir_.str();
  // A folder /tmp/x becomes Macintosh HD:tmp:x: the leading slash turns into the colon after the
  // volume name.
  std::replace(hfs.begin(), hfs.end(), '/', ':');
  WriteFile(At("file"), "");
  EXPECT_TRUE(PathExists(hfs + ":file"));
  EXPECT_TRUE(IsFolderPath(hfs + ":"));
  PathString made = hfs + ":made";
  ASSERT_TRUE(CreateFolder(made));
  // The path handed back is in slash form, although it went in with colons.
  EXPECT_EQ(made, At("made/"));
  EXPECT_FALSE(PathExists("Other Disk:nothing:here"));
}

TEST_F(FileOps, BundleResources) {
  std::string resources = app_ + "/Contents/Resources/";
  WriteFile(resources + "installer.dat", "");
  WriteFile(resources + "English.lproj/License.txt", "");
  stdfs::create_directories(resources + "English.lproj/Pack.bundle");

  // Starts with a marker so that the failing lookups at the end can show they leave the output
  // alone.
  HostPath out(std::string("unchanged"));
  ASSERT_TRUE(GetBundleResourcePath(out, "installer.dat"));
  EXPECT_EQ(out.Bytes(), resources + "installer.dat");
  ASSERT_TRUE(GetBundleResourcePath(out, "License.txt"));
  EXPECT_EQ(out.Bytes(), resources + "English.lproj/License.txt");
  // A folder is found as a resource just like a file, here too inside the language folder.
  ASSERT_TRUE(GetBundleResourcePath(out, "Pack.bundle"));
  EXPECT_EQ(out.Bytes(), resources + "English.lproj/Pack.bundle");
  out = HostPath(std::string("unchanged"));
  EXPECT_FALSE(GetBundleResourcePath(out, "ReadMe.txt"));
  EXPECT_FALSE(GetBundleResourcePath(out, nullptr));
  EXPECT_FALSE(GetBundleResourcePath(out, "../Info.plist"));
  EXPECT_EQ(out.Bytes(), "unchanged");
}

TEST(SpecialFolderLookup, DomainsAndCreation) {
  testenv::IsolatedEnv env;
  FSRef ref;
  ASSERT_EQ(FSFindFolder(kUserDomain, kDomainLibraryFolderType, kDontCreateFolder, &ref), noErr);
  EXPECT_EQ(ref.hostPath.Bytes(), env.home() + "/Library");
  EXPECT_TRUE(ref.isFolder);
  PathString path;
  PathFromFSRef(path, ref);
  EXPECT_EQ(path, env.home() + "/Library/");

  // Without kCreateFolder a missing folder is reported and not made; the same lookup with it makes
  // opt under the test root.
  EXPECT_EQ(FSFindFolder(kLocalDomain, kApplicationsFolderType, kDontCreateFolder, &ref), fnfErr);
  EXPECT_FALSE(stdfs::exists(env.root() + "/opt"));
  ASSERT_EQ(FSFindFolder(kLocalDomain, kApplicationsFolderType, kCreateFolder, &ref), noErr);
  EXPECT_EQ(ref.hostPath.Bytes(), env.root() + "/opt");
  ASSERT_EQ(FSFindFolder(kNetworkDomain, kDomainLibraryFolderType, kDontCreateFolder, &ref), noErr);
  EXPECT_EQ(ref.hostPath.Bytes(), env.root() + "/Network/Library");
  ASSERT_EQ(FSFindFolder(kSystemDomain, kTemporaryFolderType, kDontCreateFolder, &ref), noErr);
  EXPECT_EQ(ref.hostPath.Bytes(), env.tmp());
  // A domain with no folders of its own fails even when creation is allowed.
  EXPECT_EQ(FSFindFolder(kClassicDomain, kDomainLibraryFolderType, kCreateFolder, &ref), fnfErr);
  EXPECT_EQ(FSFindFolder(12345, kDomainLibraryFolderType, kCreateFolder, &ref), fnfErr);
  EXPECT_EQ(FSFindFolder(kUserDomain, kDomainLibraryFolderType, kCreateFolder, nullptr), paramErr);
}
