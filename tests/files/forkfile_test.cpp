/*
 * Checks files that have a data fork, a resource fork and Finder information, as CreateFile,
 * ForkFile and CopyObject leave them on disk. A ForkFile is given a path, opened on one fork at a
 * time, written and closed; the information can be set with or without an open fork. What does not
 * fit a plain file goes into a companion whose name starts with ._, so some tests look at that
 * file directly. The reading helpers use a fresh ForkFile, so they see what was stored and not the
 * state of the object that wrote it. The copy tests build files and trees with these calls and
 * compare the copies.
 */
#include "files/ForkFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "files/CopyObject.h"
#include "files/CreateFile.h"
#include "files/PathString.h"
#include "support/TestEnv.h"

namespace stdfs = std::filesystem;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

class Forks : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return dir_ / name; }
  testenv::TempDir dir_;
};

// Needs no open fork. If reading fails, the test is marked as failed and the fields keep their
// defaults.
FileInfoChange FileInfoOf(const PathString& path) {
  ForkFile f;
  f.SetPath(path);
  FileInfoChange info;
  EXPECT_TRUE(f.GetFileFinderInfo(&info)) << path;
  return info;
}

// Returns the marker <closed> when the fork cannot be opened, so that a failure is not taken for
// an empty fork, which gives an empty string.
std::string ReadFork(const PathString& path, bool resource) {
  ForkFile f;
  f.SetPath(path);
  if (!(resource ? f.OpenResourceFork(kForkRead) : f.OpenDataFork(kForkRead))) return "<closed>";
  std::string bytes(static_cast<size_t>(f.GetForkSize()), '\0');
  EXPECT_EQ(f.Read(bytes.data(), static_cast<long>(bytes.size())), long(bytes.size()));
  // One more byte is asked for after the stated size; 0 shows that the fork really ends there.
  char extra;
  EXPECT_EQ(f.Read(&extra, 1), 0);
  EXPECT_TRUE(f.Close());
  return bytes;
}

// Locked means that no write bit is set for owner, group or others: 0444 is locked, 0644 is not,
// as 0644 & 0222 leaves 0200. lstat judges a link itself, and a missing file is not locked.
bool IsLocked(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

// What the installation does for one file: create it, write its data fork, set its
// Finder information while the fork is open, then its resource fork.
void InstallFile(const PathString& path, const std::string& data, const std::string& rsrc,
                 OSType type, OSType creator, UInt16 flags) {
  ASSERT_TRUE(CreateFile(path, nullptr, false));
  FileInfoChange change;
  // Mask 7 selects type, creator and flags; location and the reserved field are left as they are.
  change.mask = 7;
  change.fileType = type;
  change.fileCreator = creator;
  change.finderFlags = flags;
  ForkFile data_fork;
  data_fork.SetPath(path);
  ASSERT_TRUE(data_fork.OpenDataFork(0x14));
  ASSERT_EQ(data_fork.Write(data.data(), long(data.size())), long(data.size()));
  ASSERT_TRUE(data_fork.SetFileFinderInfo(change));
  ASSERT_TRUE(data_fork.Close());
  ForkFile rsrc_fork;
  rsrc_fork.SetPath(path);
  ASSERT_TRUE(rsrc_fork.OpenResourceFork(0x14));
  // In blocks, as a streaming installer writes a large fork.
  for (size_t at = 0; at < rsrc.size(); at += 4096) {
    // For 300000 bytes this makes 73 full blocks and a last one of 992. An empty fork is opened
    // and closed without a write.
    long n = long(std::min<size_t>(4096, rsrc.size() - at));
    ASSERT_EQ(rsrc_fork.Write(rsrc.data() + at, n), n);
  }
  ASSERT_TRUE(rsrc_fork.SetFileFinderInfo(change));
  ASSERT_TRUE(rsrc_fork.Close());
}

}  // namespace

TEST_F(Forks, CreateFileDefaultsAndSettings) {
  ASSERT_TRUE(CreateFile(At("plain"), nullptr, false));
  FileInfoChange info = FileInfoOf(At("plain"));
  EXPECT_EQ(info.fileType, FourCC("????"));
  EXPECT_EQ(info.fileCreator, FourCC("????"));
  EXPECT_EQ(info.finderFlags, 0);
  EXPECT_EQ(stdfs::file_size(At("plain")), 0u);
  // A resource fork that was never written opens and reads as empty; it is not an error.
  EXPECT_EQ(ReadFork(At("plain"), true), "");

  // The creator comes before the type here, the other way round from the fields of FileInfoChange
  // as they are set in these tests.
  NewFileInfo settings{FourCC("ttxt"), FourCC("TEXT"), true, true};
  ASSERT_TRUE(CreateFile(At("set"), &settings, false));
  info = FileInfoOf(At("set"));
  EXPECT_EQ(info.fileType, FourCC("TEXT"));
  EXPECT_EQ(info.fileCreator, FourCC("ttxt"));
  EXPECT_EQ(info.finderFlags, kIsInvisible);
  EXPECT_TRUE(IsLocked(At("set")));

  // No replacing without being asked, of a locked file, or of a folder.
  WriteFile(At("old"), "old");
  EXPECT_FALSE(CreateFile(At("old"), nullptr, false));
  EXPECT_TRUE(CreateFile(At("old"), nullptr, true));
  EXPECT_EQ(ReadFile(At("old")), "");
  // The file is locked, so even permission to replace does not help, and its type shows that it
  // was left alone.
  EXPECT_FALSE(CreateFile(At("set"), nullptr, true));
  EXPECT_EQ(FileInfoOf(At("set")).fileType, FourCC("TEXT"));
  stdfs::create_directory(At("folder"));
  EXPECT_FALSE(CreateFile(At("folder"), nullptr, true));
  EXPECT_TRUE(stdfs::is_directory(At("folder")));
  EXPECT_FALSE(CreateFile(At("missing/file"), nullptr, false));
}

TEST_F(Forks, InvisibleAndLocked) {
  ASSERT_TRUE(CreateFile(At("f"), nullptr, false));
  FSRef ref;
  ASSERT_TRUE(PathToFSRef(At("f"), &ref));
  ASSERT_TRUE(SetFileInvisible(ref, true));
  EXPECT_EQ(FileInfoOf(At("f")).finderFlags, kIsInvisible);
  EXPECT_TRUE(PathExists(At("f"))) << "invisible is a Finder flag only";
  ASSERT_TRUE(SetFileInvisible(ref, false));
  EXPECT_EQ(FileInfoOf(At("f")).finderFlags, 0);
  ASSERT_TRUE(SetFileLocked(ref, true));
  EXPECT_TRUE(IsLocked(At("f")));
  // The lock also covers Finder information, so it has to be lifted before the flag can be
  // changed.
  EXPECT_FALSE(SetFileInvisible(ref, true));
  ASSERT_TRUE(SetFileLocked(ref, false));
  EXPECT_FALSE(IsLocked(At("f")));
  // An empty reference names no file.
  EXPECT_FALSE(SetFileInvisible(FSRef{}, true));
}

TEST_F(Forks, FinderInformationByMask) {
  ASSERT_TRUE(CreateFile(At("f"), nullptr, false));
  ForkFile f;
  f.SetPath(At("f"));
  FileInfoChange all;
  // Five bits for the five fields set below, so each of them has a known value before the partial
  // change.
  all.mask = 0x1F;
  all.fileType = FourCC("APPL");
  all.fileCreator = FourCC("abcd");
  all.finderFlags = 0x0400;
  all.location = {10, 20};
  all.reservedField = 3;
  ASSERT_TRUE(f.SetFileFinderInfo(all));

  FileInfoChange some;
  some.mask = 7;
  some.fileType = FourCC("TEXT");
  some.fileCreator = FourCC("ttxt");
  some.finderFlags = 0x4000;
  // Not selected by mask 7, so 99 must not reach the file; 10 and 20 are expected to survive.
  some.location = {99, 99};
  ASSERT_TRUE(f.SetFileFinderInfo(some));
  FileInfoChange now = FileInfoOf(At("f"));
  EXPECT_EQ(now.fileType, FourCC("TEXT"));
  EXPECT_EQ(now.fileCreator, FourCC("ttxt"));
  EXPECT_EQ(now.finderFlags, 0x4000);
  EXPECT_EQ(now.location.v, 10);
  EXPECT_EQ(now.location.h, 20);
  EXPECT_EQ(now.reservedField, 3);

  // The mask is left at its default, which selects nothing: the call succeeds and the type set
  // here is ignored.
  FileInfoChange none;
  none.fileType = FourCC("XXXX");
  ASSERT_TRUE(f.SetFileFinderInfo(none));
  EXPECT_EQ(FileInfoOf(At("f")).fileType, FourCC("TEXT"));

  stdfs::create_directory(At("dir"));
  ForkFile d;
  d.SetPath(At("dir"));
  FolderInfoChange folder;
  folder.mask = 0x07;
  folder.windowBounds = {1, 2, 3, 4};
  folder.finderFlags = 0x0010;
  folder.location = {5, 6};
  ASSERT_TRUE(d.SetFolderFinderInfo(folder));
  FolderInfoChange flagsOnly;
  // For a folder bit 2 selects the flags alone. The bounds of 9 are ignored, and the earlier 1, 2,
  // 3, 4 remain, in the order top, left, bottom, right.
  flagsOnly.mask = 2;
  flagsOnly.finderFlags = 0x4000;
  flagsOnly.windowBounds = {9, 9, 9, 9};
  ASSERT_TRUE(d.SetFolderFinderInfo(flagsOnly));
  FolderInfoChange read;
  ASSERT_TRUE(d.GetFolderFinderInfo(&read));
  // Reading fills all three folder fields and says so in the mask.
  EXPECT_EQ(read.mask, 7u);
  EXPECT_EQ(read.finderFlags, 0x4000);
  EXPECT_EQ(read.windowBounds.top, 1);
  EXPECT_EQ(read.windowBounds.right, 4);
  EXPECT_EQ(read.location.h, 6);
  // The information about a folder lies beside it, not inside it.
  EXPECT_TRUE(stdfs::exists(At("._dir")));

  ForkFile missing;
  missing.SetPath(At("missing"));
  EXPECT_FALSE(missing.SetFileFinderInfo(some));
  // Without SetPath there is no file to work on, and the call fails instead of using some default.
  ForkFile unset;
  EXPECT_FALSE(unset.SetFileFinderInfo(some));
}

TEST_F(Forks, AccessFlagsAndClosing) {
  ASSERT_TRUE(CreateFile(At("f"), nullptr, false));
  // Writing works with 0x04 or 0x08 alone, and 0x10 by itself opens nothing. 0x06 holds both 0x02
  // and 0x04 and yet cannot write, so 0x02 decides when both are set.
  struct Case {
    int access;
    bool opens;
    bool writes;
  } cases[] = {{0x14, true, true},   {0x04, true, true},  {0x08, true, true},
               {0x02, true, false},  {0x06, true, false}, {0x01, false, false},
               {0x00, false, false}, {0x10, false, false}};
  for (const auto& c : cases) {
    for (bool resource : {false, true}) {
      ForkFile f;
      f.SetPath(At("f"));
      bool opened = resource ? f.OpenResourceFork(c.access) : f.OpenDataFork(c.access);
      ASSERT_EQ(opened, c.opens) << c.access << " resource " << resource;
      if (!opened) {
        EXPECT_FALSE(f.Close());
        continue;
      }
      // A fork opened without the right to write reports 0 bytes written, not a negative number.
      EXPECT_EQ(f.Write("x", 1), c.writes ? 1 : 0) << c.access;
      EXPECT_TRUE(f.Close());
      EXPECT_FALSE(f.Close()) << "the second Close";
    }
  }
  ForkFile missing;
  missing.SetPath(At("missing"));
  EXPECT_FALSE(missing.OpenDataFork(0x14));
  EXPECT_EQ(missing.LastStatus(), noErr) << "no such file leaves the status as it was";
  EXPECT_EQ(missing.Write("x", 1), 0);
  // The size is -1 when no fork is open, which keeps it apart from the 0 of an empty fork.
  EXPECT_EQ(missing.GetForkSize(), -1);
}

TEST_F(Forks, TheInstallersSequenceWritesBothForksAndFinderInformation) {
  PathString path = At("Caf\x8E Saver.saver");  // a name outside ASCII
  std::string rsrc(300000, '\0');
  for (size_t i = 0; i < rsrc.size(); ++i) rsrc[i] = static_cast<char>(i * 7);
  InstallFile(path, "data fork", rsrc, FourCC("BNDL"), FourCC("ssvr"), 0x2400);
  EXPECT_EQ(ReadFile(At("Caf\xC3\xA9 Saver.saver")), "data fork");
  EXPECT_EQ(ReadFork(path, false), "data fork");
  EXPECT_EQ(ReadFork(path, true), rsrc);
  FileInfoChange info = FileInfoOf(path);
  EXPECT_EQ(info.fileType, FourCC("BNDL"));
  EXPECT_EQ(info.fileCreator, FourCC("ssvr"));
  EXPECT_EQ(info.finderFlags, 0x2400);
  // The companion holds 82 bytes besides the resource fork, 300082 in all, under the UTF-8 form of
  // the name.
  EXPECT_EQ(stdfs::file_size(At("._Caf\xC3\xA9 Saver.saver")), 82 + rsrc.size());
}

TEST_F(Forks, SetForkSizeCutsAnOpenFork) {
  ASSERT_TRUE(CreateFile(At("f"), nullptr, false));
  for (bool resource : {false, true}) {
    ForkFile f;
    f.SetPath(At("f"));
    ASSERT_TRUE(resource ? f.OpenResourceFork(0x14) : f.OpenDataFork(0x14));
    EXPECT_FALSE(f.SetForkSize(-1));
    ASSERT_EQ(f.Write("damaged payload", 15), 15);
    // Cutting to 0 also has to bring the writing position back to the start. If it stayed at 15,
    // the two bytes of ok would land behind a gap and the fork would be 17 bytes long.
    ASSERT_TRUE(f.SetForkSize(0));
    EXPECT_EQ(f.GetForkSize(), 0);
    ASSERT_EQ(f.Write("ok", 2), 2);
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(ReadFork(At("f"), resource), "ok") << resource;
    EXPECT_FALSE(f.SetForkSize(0)) << "no fork open";
  }
  ForkFile reader;
  reader.SetPath(At("f"));
  ASSERT_TRUE(reader.OpenDataFork(kForkRead));
  // Cutting counts as writing, so a fork opened for reading refuses it and keeps its contents.
  EXPECT_FALSE(reader.SetForkSize(0));
  EXPECT_TRUE(reader.Close());
  EXPECT_EQ(ReadFork(At("f"), false), "ok");
}

TEST_F(Forks, OpeningAnotherForkOrGoingAwayClosesTheOpenOne) {
  ASSERT_TRUE(CreateFile(At("f"), nullptr, false));
  {
    ForkFile f;
    f.SetPath(At("f"));
    ASSERT_TRUE(f.OpenResourceFork(kForkWrite));
    ASSERT_EQ(f.Write("first", 5), 5);
    // The same object moves on to the data fork without a Close, so this call has to finish the
    // resource fork first.
    ASSERT_TRUE(f.OpenDataFork(kForkWrite));
    ASSERT_EQ(f.Write("data", 4), 4);
    ASSERT_TRUE(f.OpenResourceFork(kForkReadWrite));
    // A reopened fork is written from its start; had the position been at the end, firstFIRST
    // would be read below.
    ASSERT_EQ(f.Write("FIRST", 5), 5);
    // Not closed here: the destructor finishes the fork.
  }
  EXPECT_EQ(ReadFork(At("f"), true), "FIRST");
  EXPECT_EQ(ReadFork(At("f"), false), "data");
  // Writing the resource fork twice must not disturb the Finder information set by CreateFile.
  EXPECT_EQ(FileInfoOf(At("f")).fileType, FourCC("????"));
}

TEST_F(Forks, CopyObjectCopiesEveryForkAndTheSettings) {
  stdfs::create_directory(At("src"));
  stdfs::create_directory(At("dst"));
  InstallFile(At("src/file"), "data", "resource", FourCC("TEXT"), FourCC("ttxt"),
              kHasBeenInited | kIsInvisible);
  // Mode and times are set after the forks are written, since writing would move the modification
  // time again.
  ASSERT_EQ(chmod(At("src/file").c_str(), 0640), 0);
  struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
  // The first time is that of last access, the second that of modification; only the second is
  // checked on the copy.
  ASSERT_EQ(utimensat(AT_FDCWD, At("src/file").c_str(), times, 0), 0);

  ASSERT_TRUE(CopyObject(At("src/file"), At("dst")));
  EXPECT_EQ(ReadFork(At("dst/file"), false), "data");
  EXPECT_EQ(ReadFork(At("dst/file"), true), "resource");
  FileInfoChange info = FileInfoOf(At("dst/file"));
  EXPECT_EQ(info.fileType, FourCC("TEXT"));
  EXPECT_EQ(info.fileCreator, FourCC("ttxt"));
  EXPECT_EQ(info.finderFlags, kIsInvisible) << "the copy is not yet inited";
  struct stat st;
  ASSERT_EQ(stat(At("dst/file").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);

  // An existing name fails and changes nothing.
  WriteFile(At("dst2/file"), "mine");
  EXPECT_FALSE(CopyObject(At("src/file"), At("dst2")));
  EXPECT_EQ(ReadFile(At("dst2/file")), "mine");
  // The name clash must not leave the source's companion beside a file that belongs to someone
  // else.
  EXPECT_FALSE(stdfs::exists(At("dst2/._file")));
  EXPECT_FALSE(CopyObject(At("missing"), At("dst")));
  EXPECT_FALSE(CopyObject(At("src/file"), At("missing")));
}

TEST_F(Forks, CopyObjectOfAFolderTree) {
  WriteFile(At("tree/a.txt"), "a");
  WriteFile(At("tree/sub/b.txt"), "b");
  ASSERT_TRUE(CreateFile(At("tree/sub/locked"), nullptr, false));
  FSRef ref;
  ASSERT_TRUE(PathToFSRef(At("tree/sub/locked"), &ref));
  ASSERT_TRUE(SetFileLocked(ref, true));
  // The target is relative and is compared as text below, so the link has to be copied as a link
  // and not as the file it points to.
  stdfs::create_symlink("a.txt", At("tree/link"));
  ForkFile folder;
  folder.SetPath(At("tree/sub"));
  FolderInfoChange flags;
  flags.mask = 2;
  flags.finderFlags = 0x0010;
  ASSERT_TRUE(folder.SetFolderFinderInfo(flags));
  stdfs::create_directory(At("out"));

  // The slash at the end changes nothing: the folder itself arrives as out/tree, not just its
  // contents.
  ASSERT_TRUE(CopyObject(At("tree/"), At("out")));
  EXPECT_EQ(ReadFile(At("out/tree/a.txt")), "a");
  EXPECT_EQ(ReadFile(At("out/tree/sub/b.txt")), "b");
  EXPECT_TRUE(IsLocked(At("out/tree/sub/locked")));
  EXPECT_EQ(stdfs::read_symlink(At("out/tree/link")), "a.txt");
  ForkFile copied;
  copied.SetPath(At("out/tree/sub"));
  FolderInfoChange read;
  ASSERT_TRUE(copied.GetFolderFinderInfo(&read));
  EXPECT_EQ(read.finderFlags, 0x0010);

  // Never into itself or below itself.
  EXPECT_FALSE(CopyObject(At("tree"), At("tree")));
  EXPECT_FALSE(CopyObject(At("tree"), At("tree/sub")));
  // The refusal comes before anything is made, as a copy begun inside its own source would meet
  // itself.
  EXPECT_FALSE(stdfs::exists(At("tree/sub/tree")));
  stdfs::create_directory(At("tree2"));
  // tree2 starts with the letters of tree but does not lie below it, so comparing the bare
  // beginnings of the paths is not enough.
  EXPECT_TRUE(CopyObject(At("tree"), At("tree2"))) << "a name that only begins alike is elsewhere";
}

TEST_F(Forks, FailedCopyLeavesNothingBehind) {
  WriteFile(At("tree/a.txt"), "a");
  ASSERT_TRUE(CreateFile(At("tree/locked"), nullptr, false));
  FSRef ref;
  ASSERT_TRUE(PathToFSRef(At("tree/locked"), &ref));
  // The copy keeps locks, so clearing up after a failure may have to remove a locked file as well.
  ASSERT_TRUE(SetFileLocked(ref, true));
  // A pipe cannot be copied, which makes the whole copy fail at some point inside the tree; which
  // entries were copied before it depends on the order of the folder.
  ASSERT_EQ(mkfifo(At("tree/pipe").c_str(), 0600), 0);  // no forks to copy
  stdfs::create_directory(At("out"));
  EXPECT_FALSE(CopyObject(At("tree"), At("out")));
  // Not even the new top folder may remain.
  EXPECT_TRUE(stdfs::is_empty(At("out")));
}
