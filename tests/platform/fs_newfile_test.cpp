// A file made in one go: its data fork through the descriptor that created it, and one
// sidecar in the standard layout holding its Finder information and resource fork, or
// none when both are empty, whatever someone left under its name before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/fs/AppleDouble.h"
#include "platform/fs/Catalog.h"
#include "platform/fs/Fork.h"
#include "platform/fs/NewFile.h"
#include "platform/fs/detail/FreshFolders.h"
#include "support/TestEnv.h"

namespace pfs = platform::fs;
namespace stdfs = std::filesystem;
using Kind = pfs::Fork::Kind;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

// The array reference takes only a four-letter literal with its terminator, so the loop can't run
// past the end. The type fills bytes 0 to 3 and the flags byte 8, with all else zero: Info("TEXT",
// 0x40) is T, E, X, T, four zeros, 0x40, then zeros.
pfs::FinderInfo Info(const char (&type)[5], uint8_t flagsHigh) {
  pfs::FinderInfo info{};
  for (int i = 0; i < 4; ++i) info[i] = static_cast<uint8_t>(type[i]);
  info[8] = flagsHigh;
  return info;
}

// A fork that can't be opened gives the marker text, so a failure can't pass for an empty fork,
// which gives "".
std::string ReadResource(const std::string& path) {
  std::unique_ptr<pfs::Fork> fork;
  if (pfs::Fork::Open(path, Kind::kResource, pfs::Fork::Access::kRead, &fork) != noErr) {
    return "<no fork>";
  }
  std::string out(static_cast<size_t>(fork->Size()), '\0');
  OSErr status;
  fork->Read(out.data(), static_cast<int64_t>(out.size()), &status);
  return out;
}

class NewFileTest : public ::testing::Test {
 protected:
  // Must stay the first member: members are initialised in the order of declaration, and both
  // paths below are built from it.
  testenv::TempDir dir_;
  std::string path_ = dir_ / "file";
  std::string sidecar_ = dir_ / "._file";

  // The caller owns the result and so decides when the file ends, by calling Finish or by
  // destroying the object.
  std::unique_ptr<pfs::NewFile> Make(const pfs::FinderInfo& info = {}) {
    std::unique_ptr<pfs::NewFile> file;
    EXPECT_EQ(pfs::NewFile::Create(path_, info, &file), noErr);
    return file;
  }

  void Write(pfs::NewFile& file, Kind kind, uint64_t at, const std::string& bytes) {
    // Starts as an error, so a Write that never sets the status fails the check below.
    OSErr status = ioErr;
    EXPECT_EQ(file.Write(kind, at, bytes.data(), static_cast<int64_t>(bytes.size()), &status),
              static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(status, noErr);
  }
};

TEST_F(NewFileTest, BothForksAndTheFinderInformationReachTheDisk) {
  auto file = Make(Info("????", 0));
  Write(*file, Kind::kData, 0, "data fork");
  // Offset 9 is the length of "data fork". Nine more bytes make the 18 expected below, just as
  // 70000 and 3 make 70003.
  Write(*file, Kind::kData, 9, " and more");
  Write(*file, Kind::kResource, 0, std::string(70000, 'r'));
  Write(*file, Kind::kResource, 70000, "end");
  EXPECT_EQ(file->Size(Kind::kData), 18);
  EXPECT_EQ(file->Size(Kind::kResource), 70003);
  file->SetFinderInfo(Info("TEXT", 0x40));
  EXPECT_EQ(file->GetFinderInfo(), Info("TEXT", 0x40));
  ASSERT_EQ(file->Finish(), noErr);
  // A file is finished once; a second call is refused, not repeated.
  EXPECT_EQ(file->Finish(), paramErr);

  EXPECT_EQ(ReadFile(path_), "data fork and more");
  EXPECT_EQ(ReadResource(path_), std::string(70000, 'r') + "end");
  pfs::FinderInfo read;
  ASSERT_EQ(pfs::ReadFinderInfo(path_, &read), noErr);
  EXPECT_EQ(read, Info("TEXT", 0x40));
  // Exactly the written layout: the head, then the resource fork.
  std::string sidecar = ReadFile(sidecar_);
  // In AppleDouble the head is 26 bytes of header, two entry descriptors of 12 and 32 bytes of
  // Finder information: 26 + 24 + 32 = 82. The total leaves no room for padding.
  ASSERT_EQ(sidecar.size(), 82u + 70003u);
  uint8_t head[82];
  pfs::BuildAppleDoubleHead(Info("TEXT", 0x40), 70003, head);
  EXPECT_EQ(sidecar.substr(0, 82), std::string(reinterpret_cast<char*>(head), 82));
}

TEST_F(NewFileTest, SidecarOnlyWhenThereIsSomethingToKeep) {
  struct Case {
    const char* what;
    pfs::FinderInfo info;
    std::string resource;
    // Sets the resource fork back to length 0 after it was written, so what counts is its size at
    // Finish, not that it was ever written.
    bool cutResource;
    bool sidecar;
  } cases[] = {
      {"nothing", {}, "", false, false},
      {"Finder information only", Info("APPL", 0), "", false, true},
      {"resource fork only", {}, "rsrc", false, true},
      {"resource fork cut to nothing", {}, "rsrc", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Create refuses a name that is taken, so the file of the round before has to go first. Its
    // sidecar needs no removal, as the next step puts foreign text under that name.
    stdfs::remove(path_);
    // Someone else's sidecar under the name never passes to the new file.
    WriteFile(sidecar_, "left behind by someone else, and not even AppleDouble");
    auto file = Make(c.info);
    if (!c.resource.empty()) Write(*file, Kind::kResource, 0, c.resource);
    if (c.cutResource) {
      EXPECT_EQ(file->SetSize(Kind::kResource, 0), noErr);
    }
    ASSERT_EQ(file->Finish(), noErr);
    // Where no sidecar is due, the planted one must be gone from the disk, not just ignored.
    EXPECT_EQ(stdfs::exists(sidecar_), c.sidecar);
    pfs::FinderInfo read;
    // Without a sidecar this still succeeds and gives all zeros, which is what c.info holds in
    // those cases. The resource fork likewise opens and reads as empty.
    ASSERT_EQ(pfs::ReadFinderInfo(path_, &read), noErr);
    EXPECT_EQ(read, c.info);
    EXPECT_EQ(ReadResource(path_), c.cutResource ? "" : c.resource);
  }
}

TEST_F(NewFileTest, DataForkCanBeCutAgain) {
  auto file = Make();
  Write(*file, Kind::kData, 0, std::string(5000, 'd'));
  EXPECT_EQ(file->SetSize(Kind::kData, 0), noErr);
  EXPECT_EQ(file->Size(Kind::kData), 0);
  // The five bytes go where 5000 stood. If the cut had not reached the disk, the file would read
  // "again" followed by old d's.
  Write(*file, Kind::kData, 0, "again");
  file.reset();  // the destructor finishes the file
  EXPECT_EQ(ReadFile(path_), "again");
  EXPECT_FALSE(stdfs::exists(sidecar_));
}

TEST_F(NewFileTest, TakenNamesAndMissingFoldersAreRefused) {
  WriteFile(dir_ / "taken", "old");
  stdfs::create_directory(dir_ / "folder");
  stdfs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  struct Case {
    std::string path;
    OSErr status;
  } cases[] = {
      {dir_ / "taken", dupFNErr},      {dir_ / "folder", dupFNErr},
      {dir_ / "dangling", dupFNErr},   {dir_ / "missing/file", fnfErr},
      {dir_ / "taken/file", dirNFErr}, {"/", paramErr},
  };
  // A name counts as taken by whatever holds it: a file, a folder or a link that leads nowhere. A
  // missing parent gives fnfErr, a parent that is a file dirNFErr, and "/" has no name to create.
  for (const Case& c : cases) {
    std::unique_ptr<pfs::NewFile> file;
    EXPECT_EQ(pfs::NewFile::Create(c.path, pfs::FinderInfo{}, &file), c.status) << c.path;
    EXPECT_EQ(file, nullptr);
  }
  EXPECT_EQ(ReadFile(dir_ / "taken"), "old");
  // Creating through the dangling link would have made its target, so the target's absence shows
  // the link was not followed.
  EXPECT_FALSE(stdfs::exists(dir_ / "nowhere"));
}

TEST_F(NewFileTest, SidecarThatIsNoFileIsNeverWrittenThrough) {
  // A pipe, and another name of a user's file, where the sidecar goes: both are replaced
  // by a new sidecar, neither is opened.
  WriteFile(dir_ / "user.txt", "the user's file");
  for (bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "hard link");
    // Clears what the round before left. On the first round neither name exists, and remove then
    // just returns false.
    stdfs::remove(sidecar_);
    stdfs::remove(path_);
    if (pipe) {
      // Opening a pipe can block until someone opens its other end, so code that opened it could
      // hang here.
      ASSERT_EQ(mkfifo(sidecar_.c_str(), 0666), 0);
    } else {
      stdfs::create_hard_link(dir_ / "user.txt", sidecar_);
    }
    auto file = Make(Info("TEXT", 0));
    Write(*file, Kind::kResource, 0, "r");
    EXPECT_EQ(file->Finish(), noErr);
    EXPECT_TRUE(stdfs::is_regular_file(sidecar_));
    EXPECT_EQ(ReadResource(path_), "r");
    // For the hard link this is the check that counts: the linked name is a regular file too, so
    // only the user's text can show a write through it.
    EXPECT_EQ(ReadFile(dir_ / "user.txt"), "the user's file");
  }
}

}  // namespace

namespace {

// The record of fresh folders is shared by the whole process and goes by path alone; none of these
// folders is made on the disk.
TEST(FreshFolders, AnyChangeThatCouldLeaveASidecarBehindEndsFreshness) {
  using pfs::IsFreshFolder;
  pfs::NoteFreshFolder("/x/a");
  pfs::NoteFreshFolder("/x/a/b");
  pfs::NoteFreshFolder("/x/a/b/c");
  pfs::NoteFreshFolder("/x/ab");
  EXPECT_TRUE(IsFreshFolder("/x/a/b"));
  pfs::NoteChangeAt("/x/a/b/file", false);  // a file in b: b only
  EXPECT_FALSE(IsFreshFolder("/x/a/b"));
  EXPECT_TRUE(IsFreshFolder("/x/a/b/c"));
  EXPECT_TRUE(IsFreshFolder("/x/a"));
  pfs::NoteChangeAt("/x/a", true);  // a folder: it and everything below it
  EXPECT_FALSE(IsFreshFolder("/x/a"));
  EXPECT_FALSE(IsFreshFolder("/x/a/b/c"));
  // A match has to end at a slash: "/x/ab" begins with "/x/a" but does not lie below it.
  EXPECT_TRUE(IsFreshFolder("/x/ab")) << "a name that merely starts the same";
  // Drops the last entry, so this test leaves none of its folders in the shared record.
  pfs::NoteChangeAt("/x/ab", true);
}

// Each change goes through the library and must end the folder's freshness. Only then is a sidecar
// planted directly, which the next Create and Finish must clear away, though the new file needs
// none itself.
TEST_F(NewFileTest, FolderMadeHereIsClearedOfSidecarsOnceItHasChanged) {
  struct Case {
    const char* what;
    // Returns void because the ASSERT macros inside leave by a bare return; they end only the
    // change, not the test.
    void (*change)(const std::string& folder);
  } cases[] = {
      {"a file deleted in it",
       [](const std::string& folder) {
         ASSERT_EQ(pfs::CreateFile(folder + "/other", pfs::FinderInfo{}), noErr);
         ASSERT_EQ(pfs::DeleteObject(folder + "/other"), noErr);
       }},
      {"a file renamed out of it",
       [](const std::string& folder) {
         ASSERT_EQ(pfs::CreateFile(folder + "/other", pfs::FinderInfo{}), noErr);
         ASSERT_EQ(pfs::RenameObject(folder + "/other", folder + "/../moved"), noErr);
       }},
      {"a file with a sidecar's name made in it",
       [](const std::string& folder) {
         ASSERT_EQ(pfs::CreateFile(folder + "/._file", pfs::FinderInfo{}), noErr);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a folder of its own, made0 to made2, because an earlier change would already
    // have ended the freshness of a shared one.
    std::string folder = dir_ / ("made" + std::to_string(n++));
    ASSERT_EQ(pfs::CreateFolder(folder), noErr);
    c.change(folder);
    WriteFile(folder + "/._file", "left behind");
    std::unique_ptr<pfs::NewFile> file;
    ASSERT_EQ(pfs::NewFile::Create(folder + "/file", pfs::FinderInfo{}, &file), noErr);
    ASSERT_EQ(file->Finish(), noErr);
    EXPECT_FALSE(stdfs::exists(folder + "/._file"));
  }
}

}  // namespace
