// The ways an installation and a build reach the disk with few look-ups: a file made and
// kept by a NewForkFile until it is finished, bundle resources opened by their place, a
// finished bundle moved into place, and Finder information that needs no sidecar.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "files/BundleResources.h"
#include "files/CopyObject.h"
#include "files/CreateFile.h"
#include "files/ForkFile.h"
#include "files/NewForkFile.h"
#include "files/PathString.h"
#include "platform/bundle/MainBundle.h"
#include "support/TestEnv.h"

namespace stdfs = std::filesystem;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

std::string ReadFork(const PathString& path, bool resource) {
  ForkFile f;
  f.SetPath(path);
  if (!(resource ? f.OpenResourceFork(kForkRead) : f.OpenDataFork(kForkRead))) return "<closed>";
  std::string bytes(static_cast<size_t>(f.GetForkSize()), '\0');
  if (!bytes.empty()) f.Read(bytes.data(), static_cast<long>(bytes.size()));
  f.Close();
  return bytes;
}

FileInfoChange FinderInfoOf(const PathString& path) {
  ForkFile f;
  f.SetPath(path);
  FileInfoChange info;
  EXPECT_TRUE(f.GetFileFinderInfo(&info));
  return info;
}

class NewFiles : public ::testing::Test {
 protected:
  testenv::TempDir dir_;
  std::string At(const std::string& name) const { return dir_ / name; }
};

TEST_F(NewFiles, TheInstallersSequenceOnAKeptFile) {
  std::string path = At("Cr\xC3\xA8me.txt");
  NewForkFile file;
  ASSERT_TRUE(file.Create(At("Cr\x8Fme.txt"), nullptr));  // Mac OS Roman è
  // Until a fork is written the file is what CreateFile makes: type and creator '????'.
  FileInfoChange info;
  ASSERT_TRUE(file.GetFileFinderInfo(&info));
  EXPECT_EQ(info.fileType, FourCC("????"));
  EXPECT_EQ(info.fileCreator, FourCC("????"));

  ASSERT_TRUE(file.OpenDataFork());
  EXPECT_EQ(file.Write("data ", 5), 5);
  EXPECT_EQ(file.Write("fork", 4), 4);
  EXPECT_EQ(file.GetForkSize(), 9);
  FileInfoChange change;
  change.mask = 7;
  change.fileType = FourCC("TEXT");
  change.fileCreator = FourCC("ttxt");
  change.finderFlags = 0x0400;
  EXPECT_TRUE(file.SetFileFinderInfo(change));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Close());
  ASSERT_TRUE(file.OpenResourceFork());
  EXPECT_EQ(file.Write("resource", 8), 8);
  EXPECT_TRUE(file.SetForkSize(3));
  EXPECT_EQ(file.Write("ource", 5), 5);
  EXPECT_TRUE(file.Close());
  // The file takes its place, with its sidecar, only when it is finished.
  EXPECT_FALSE(stdfs::exists(path));
  ASSERT_TRUE(file.Finish());
  EXPECT_FALSE(file.Finish());

  EXPECT_EQ(ReadFile(path), "data fork");
  EXPECT_EQ(ReadFork(At("Cr\x8Fme.txt"), true), "resource");
  FileInfoChange read = FinderInfoOf(At("Cr\x8Fme.txt"));
  EXPECT_EQ(read.fileType, FourCC("TEXT"));
  EXPECT_EQ(read.fileCreator, FourCC("ttxt"));
  EXPECT_EQ(read.finderFlags, 0x0400);
}

TEST_F(NewFiles, SettingsOfTheNewFileAndTakenNames) {
  NewFileInfo plain;
  plain.type = 0;
  plain.creator = 0;
  {
    NewForkFile file;
    ASSERT_TRUE(file.Create(At("plain"), &plain));
  }  // finished when it goes away
  EXPECT_TRUE(stdfs::exists(At("plain")));
  EXPECT_FALSE(stdfs::exists(At("._plain"))) << "no Finder information, no sidecar";

  NewFileInfo locked;
  locked.locked = true;
  locked.invisible = true;
  NewForkFile file;
  ASSERT_TRUE(file.Create(At("locked"), &locked));
  ASSERT_TRUE(file.OpenDataFork());
  EXPECT_EQ(file.Write("x", 1), 1);
  ASSERT_TRUE(file.Finish());
  struct stat st;
  ASSERT_EQ(lstat(At("locked").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u) << "locked once its forks are written";
  EXPECT_EQ(FinderInfoOf(At("locked")).finderFlags & kIsInvisible, kIsInvisible);
  EXPECT_EQ(ReadFile(At("locked")), "x");

  NewForkFile again;
  EXPECT_FALSE(again.Create(At("plain"), nullptr));
  EXPECT_EQ(again.LastStatus(), dupFNErr);
  EXPECT_FALSE(again.Create(At("missing/file"), nullptr));
  EXPECT_NE(again.LastStatus(), dupFNErr);
  EXPECT_FALSE(again.Create("", nullptr));
  EXPECT_FALSE(again.Finish());
}

class BundleResourceOpening : public ::testing::Test {
 protected:
  testenv::TempDir dir_;
  std::string app_ = dir_ / "B.app";
  std::string resources_ = app_ + "/Contents/Resources";
  void SetUp() override {
    WriteFile(app_ + "/Contents/MacOS/Installer", "");
    WriteFile(resources_ + "/data1.dat", "payload one");
    WriteFile(resources_ + "/English.lproj/ReadMe.txt", "read me");
    WriteFile(resources_ + "/English.lproj/data1.dat", "not this one");
    stdfs::create_directories(resources_ + "/Folder.dat");
    platform::bundle::SetMainBundlePath(app_);
  }
  void TearDown() override { platform::bundle::SetMainBundlePath(""); }

  static std::string Opened(const char* name, const BundleResources& resources = {}) {
    ForkFile file;
    if (!resources.Open(name, &file)) return "<none>";
    std::string bytes(static_cast<size_t>(file.GetForkSize()), '\0');
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<long>(bytes.size()));
    return bytes;
  }
};

TEST_F(BundleResourceOpening, OpenedWhereTheFullLookUpFindsThem) {
  EXPECT_EQ(Opened("data1.dat"), "payload one");
  EXPECT_EQ(Opened("ReadMe.txt"), "read me");
  EXPECT_EQ(Opened("English.lproj/ReadMe.txt"), "read me");
  EXPECT_EQ(Opened("Folder.dat"), "<none>");
  EXPECT_EQ(Opened("data2.dat"), "<none>");
  EXPECT_EQ(Opened("../Contents/Resources/data1.dat"), "<none>");
  EXPECT_EQ(Opened(""), "<none>");
  EXPECT_EQ(Opened(nullptr), "<none>");
  // Another main bundle is another resources folder, for the objects made after it.
  BundleResources before;
  std::string other = dir_ / "Other.app";
  WriteFile(other + "/Contents/Resources/data1.dat", "the other bundle's");
  platform::bundle::SetMainBundlePath(other);
  EXPECT_EQ(Opened("data1.dat"), "the other bundle's");
  EXPECT_EQ(Opened("data1.dat", before), "payload one");
}

TEST(MoveObject, MovesWithinAVolumeAndNeverReplaces) {
  testenv::TempDir dir;
  WriteFile(dir / "work/Made.app/Contents/Resources/data1.dat", "payload");
  WriteFile(dir / "work/._Made.app", "");
  stdfs::create_directories(dir / "out");
  EXPECT_TRUE(MoveObject(dir / "work/Made.app", dir / "out"));
  EXPECT_EQ(ReadFile(dir / "out/Made.app/Contents/Resources/data1.dat"), "payload");
  EXPECT_FALSE(stdfs::exists(dir / "work/Made.app"));

  WriteFile(dir / "work/Made.app/new", "new");
  EXPECT_FALSE(MoveObject(dir / "work/Made.app", dir / "out")) << "the name is taken";
  EXPECT_EQ(ReadFile(dir / "work/Made.app/new"), "new");
  EXPECT_FALSE(stdfs::exists(dir / "out/Made.app/new"));
  EXPECT_FALSE(MoveObject(dir / "work/none", dir / "out"));
  EXPECT_FALSE(MoveObject(dir / "work/Made.app", dir / "no such folder"));
  EXPECT_FALSE(
      MoveObject(dir / "work/Made.app", dir / "out/Made.app/Contents/Resources/data1.dat"));
}

TEST(FolderFinderInfo, FlagsOfZeroNeedNoSidecar) {
  testenv::TempDir dir;
  stdfs::create_directories(dir / "Folder");
  ForkFile folder;
  folder.SetPath(dir / "Folder");
  FolderInfoChange change;
  change.mask = 2;
  change.finderFlags = 0;
  EXPECT_TRUE(folder.SetFolderFinderInfo(change));
  EXPECT_FALSE(stdfs::exists(dir / "._Folder"));
  change.finderFlags = 0x4000;
  EXPECT_TRUE(folder.SetFolderFinderInfo(change));
  FolderInfoChange read;
  ASSERT_TRUE(folder.GetFolderFinderInfo(&read));
  EXPECT_EQ(read.finderFlags, 0x4000);
  change.finderFlags = 0;
  EXPECT_TRUE(folder.SetFolderFinderInfo(change));
  EXPECT_FALSE(stdfs::exists(dir / "._Folder")) << "a sidecar left holding nothing goes";
}

}  // namespace
