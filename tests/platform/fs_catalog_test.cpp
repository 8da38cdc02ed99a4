/*
 * Exercises the catalog calls in a temporary folder and checks the outcome on disk with
 * std::filesystem, outside the layer under test. The thread through the tests is the sidecar: a
 * file's Finder information lives in a neighbour named ._name, which has to follow creation,
 * renaming and deletion, stay out of listings and not lend its metadata to another object. Locks,
 * links and non-regular files are checked for refusals that leave contents as they were.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/fs/Catalog.h"
#include "platform/fs/CatalogIterator.h"
#include "platform/fs/Fork.h"
#include "support/TestEnv.h"

namespace pfs = platform::fs;
namespace stdfs = std::filesystem;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

// typeAndCreator must hold at least eight bytes, as they are copied without a length check. The
// flags follow big-endian in bytes 8 and 9.
pfs::FinderInfo Info(const char* typeAndCreator, uint16_t flags = 0) {
  pfs::FinderInfo info{};
  std::memcpy(info.data(), typeAndCreator, 8);
  info[8] = static_cast<uint8_t>(flags >> 8);
  info[9] = static_cast<uint8_t>(flags);
  return info;
}

// Names as the iterator gives them, sorted because a folder has no fixed order. A folder that does
// not open gives the same empty list as an empty one.
std::vector<std::string> List(const std::string& folder) {
  pfs::CatalogIterator it;
  std::vector<std::string> names;
  if (it.Open(folder) != noErr) return names;
  std::string name;
  pfs::ObjectKind kind;
  while (it.Next(&name, &kind) == noErr) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

class Catalog : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return dir_ / name; }
  testenv::TempDir dir_;
};

}  // namespace

TEST_F(Catalog, SidecarsTravelWithTheirObjects) {
  std::string a = At("a");
  ASSERT_EQ(pfs::CreateFile(a, Info("TEXTttxt")), noErr);
  EXPECT_TRUE(stdfs::exists(At("._a")));
  EXPECT_EQ(pfs::CreateFile(a, Info("TEXTttxt")), dupFNErr);

  ASSERT_EQ(pfs::RenameObject(a, At("b")), noErr);
  EXPECT_FALSE(stdfs::exists(At("._a")));
  pfs::FinderInfo info;
  // Reading the information back under the new name shows that the sidecar moved along, not just
  // that the old one went away.
  ASSERT_EQ(pfs::ReadFinderInfo(At("b"), &info), noErr);
  EXPECT_EQ(info, Info("TEXTttxt"));

  ASSERT_EQ(pfs::CreateFile(At("c"), pfs::FinderInfo{}), noErr);
  EXPECT_FALSE(stdfs::exists(At("._c"))) << "no metadata, no sidecar";
  EXPECT_EQ(pfs::RenameObject(At("b"), At("c")), dupFNErr);
  EXPECT_TRUE(stdfs::exists(At("b")));

  // ._b is in the folder at this point, so the listing also shows that sidecars are held back.
  EXPECT_EQ(List(dir_.str()), (std::vector<std::string>{"b", "c"}));
  ASSERT_EQ(pfs::DeleteObject(At("b")), noErr);
  EXPECT_FALSE(stdfs::exists(At("._b")));
  EXPECT_EQ(pfs::DeleteObject(At("b")), fnfErr);
}

TEST_F(Catalog, OrphanedSidecarsPassToNobody) {
  // Left behind by someone else: a new object of the name starts without metadata.
  ASSERT_EQ(pfs::CreateFile(At("template"), Info("APPLmine")), noErr);
  // Copied without going through the layer, each sidecar carries APPLmine, so an inherited one
  // would show below as non-zero information.
  stdfs::copy_file(At("._template"), At("._new"));
  stdfs::copy_file(At("._template"), At("._folder"));
  stdfs::copy_file(At("._template"), At("._stream"));

  ASSERT_EQ(pfs::CreateFile(At("new"), pfs::FinderInfo{}), noErr);
  ASSERT_EQ(pfs::CreateFolder(At("folder")), noErr);
  FILE* f = pfs::OpenStream(At("stream"), "wb", nullptr);
  ASSERT_NE(f, nullptr);
  fclose(f);
  for (const char* name : {"new", "folder", "stream"}) {
    pfs::FinderInfo info;
    ASSERT_EQ(pfs::ReadFinderInfo(At(name), &info), noErr);
    EXPECT_TRUE(pfs::IsZero(info)) << name;
  }

  // In a folder made here, a sidecar-named file made through this layer is seen: the
  // stream that later takes its object's name still starts without it.
  std::string fresh = At("fresh");
  ASSERT_EQ(pfs::CreateFolder(fresh), noErr);
  FILE* side = pfs::OpenStream(fresh + "/._later", "wb", nullptr);
  ASSERT_NE(side, nullptr);
  fclose(side);
  // The stream left an empty file; the copy puts real metadata into it, so that a sidecar
  // overlooked later would matter.
  stdfs::copy_file(At("._template"), fresh + "/._later", stdfs::copy_options::overwrite_existing);
  f = pfs::OpenStream(fresh + "/later", "wbx", nullptr);
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_FALSE(stdfs::exists(fresh + "/._later"));

  // A folder holding only orphaned sidecars counts as empty; one with an object not.
  std::string holder = At("holder");
  ASSERT_EQ(pfs::CreateFolder(holder), noErr);
  WriteFile(holder + "/._gone", "x");
  ASSERT_EQ(pfs::CreateFile(holder + "/kept", pfs::FinderInfo{}), noErr);
  // The refused deletion must leave even the orphan in place, so the folder has to be judged
  // before anything in it is removed.
  EXPECT_EQ(pfs::DeleteObject(holder), fBsyErr);
  EXPECT_TRUE(stdfs::exists(holder + "/._gone"));
  ASSERT_EQ(pfs::DeleteObject(holder + "/kept"), noErr);
  EXPECT_EQ(pfs::DeleteObject(holder), noErr);
  EXPECT_FALSE(stdfs::exists(holder));
}

TEST_F(Catalog, LockedObjectsRefuseEveryChange) {
  std::string file = At("locked");
  ASSERT_EQ(pfs::CreateFile(file, Info("TEXTttxt")), noErr);
  // The contents go in before the lock and are compared after the refused opens, as a wb that got
  // through would have emptied the file.
  WriteFile(file, "keep me");
  ASSERT_EQ(pfs::SetLocked(file, true), noErr);
  pfs::CatalogInfo info;
  ASSERT_EQ(pfs::GetCatalogInfo(file, &info), noErr);
  EXPECT_TRUE(info.locked);
  EXPECT_EQ(info.permissions & 0222, 0u);

  // Whoever runs the test, root included.
  std::unique_ptr<pfs::Fork> fork;
  // Root passes ordinary permission checks, so cleared write bits alone would not stop these
  // calls; the lock itself has to be looked at.
  EXPECT_EQ(pfs::DeleteObject(file), fLckdErr);
  EXPECT_EQ(pfs::RenameObject(file, At("moved")), fLckdErr);
  EXPECT_EQ(pfs::ModifyFinderInfo(file, [](pfs::FinderInfo* i) { (*i)[0] = 'X'; }), fLckdErr);
  EXPECT_EQ(pfs::Fork::Open(file, pfs::Fork::Kind::kData, pfs::Fork::Access::kWrite, &fork),
            fLckdErr);
  EXPECT_EQ(pfs::Fork::Open(file, pfs::Fork::Kind::kResource, pfs::Fork::Access::kReadWrite, &fork),
            fLckdErr);
  OSErr status = noErr;
  for (const char* mode : {"wb", "ab", "r+b"}) {
    EXPECT_EQ(pfs::OpenStream(file, mode, &status), nullptr) << mode;
    EXPECT_EQ(status, fLckdErr) << mode;
  }
  EXPECT_EQ(ReadFile(file), "keep me");
  ASSERT_EQ(pfs::Fork::Open(file, pfs::Fork::Kind::kData, pfs::Fork::Access::kRead, &fork), noErr);
  EXPECT_EQ(fork->Close(), noErr);

  ASSERT_EQ(pfs::SetLocked(file, false), noErr);
  ASSERT_EQ(pfs::GetCatalogInfo(file, &info), noErr);
  EXPECT_FALSE(info.locked);
  EXPECT_EQ(pfs::DeleteObject(file), noErr);
}

TEST_F(Catalog, NothingWritesOrDeletesThroughALink) {
  std::string target = At("target");
  ASSERT_EQ(pfs::CreateFolder(target), noErr);
  WriteFile(target + "/precious", "data");
  WriteFile(At("victim"), "victim");
  ASSERT_EQ(pfs::CreateLink(target, At("folderLink")), noErr);
  ASSERT_EQ(pfs::CreateLink(At("victim"), At("fileLink")), noErr);

  pfs::CatalogInfo info;
  // This describes the link itself, not the folder behind it; GetTargetInfo below is the call that
  // follows the link.
  ASSERT_EQ(pfs::GetCatalogInfo(At("folderLink"), &info), noErr);
  EXPECT_EQ(info.kind, pfs::ObjectKind::kLink);
  EXPECT_FALSE(info.locked);
  ASSERT_EQ(pfs::GetTargetInfo(At("folderLink"), &info), noErr);
  EXPECT_EQ(info.kind, pfs::ObjectKind::kFolder);

  std::unique_ptr<pfs::Fork> fork;
  // Only failure is required here, not a certain code. The victim's contents then tell whether the
  // file was touched on the way.
  EXPECT_NE(
      pfs::Fork::Open(At("fileLink"), pfs::Fork::Kind::kData, pfs::Fork::Access::kWrite, &fork),
      noErr);
  EXPECT_EQ(pfs::OpenStream(At("fileLink"), "wb", nullptr), nullptr);
  EXPECT_EQ(ReadFile(At("victim")), "victim");
  pfs::CatalogIterator it;
  EXPECT_EQ(it.Open(At("folderLink"), /*followLink=*/false), dirNFErr);

  EXPECT_EQ(pfs::DeleteObject(At("folderLink")), noErr);
  EXPECT_EQ(ReadFile(target + "/precious"), "data");

  // A sidecar that is a link is never opened through.
  ASSERT_EQ(pfs::CreateFile(At("plain"), pfs::FinderInfo{}), noErr);
  // Made with symlink directly, to put a link under a sidecar's name. Writing through it would put
  // metadata into the victim, so modifying has to fail, while reading treats it as no metadata and
  // still gives noErr.
  ASSERT_EQ(symlink(At("victim").c_str(), At("._plain").c_str()), 0);
  EXPECT_NE(pfs::ModifyFinderInfo(At("plain"), [](pfs::FinderInfo* i) { (*i)[0] = 'X'; }), noErr);
  pfs::FinderInfo read;
  ASSERT_EQ(pfs::ReadFinderInfo(At("plain"), &read), noErr);
  EXPECT_TRUE(pfs::IsZero(read));
  EXPECT_EQ(ReadFile(At("victim")), "victim");
}

TEST_F(Catalog, DamagedSidecarIsNoMetadataAndIsReplacedWhenWritten) {
  std::string file = At("f");
  ASSERT_EQ(pfs::CreateFile(file, pfs::FinderInfo{}), noErr);
  // Three kinds of damage: text without the magic, a valid magic and version that stop before the
  // entry count, and 200 bytes of 0xFF. The second needs its explicit length, since a plain C
  // string would end at the leading zero byte.
  for (const std::string& junk :
       {std::string("not an AppleDouble file at all, but long enough to look at"),
        std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8), std::string(200, '\xFF')}) {
    WriteFile(At("._f"), junk);
    pfs::FinderInfo info;
    ASSERT_EQ(pfs::ReadFinderInfo(file, &info), noErr);
    EXPECT_TRUE(pfs::IsZero(info));
    std::unique_ptr<pfs::Fork> fork;
    ASSERT_EQ(pfs::Fork::Open(file, pfs::Fork::Kind::kResource, pfs::Fork::Access::kRead, &fork),
              noErr);
    EXPECT_EQ(fork->Size(), 0);
    fork->Close();
  }
  ASSERT_EQ(pfs::ModifyFinderInfo(file, [](pfs::FinderInfo* i) { *i = Info("TEXTttxt"); }), noErr);
  pfs::FinderInfo info;
  ASSERT_EQ(pfs::ReadFinderInfo(file, &info), noErr);
  EXPECT_EQ(info, Info("TEXTttxt"));
  // 50 bytes of head and 32 of Finder information, with nothing left of the 200 junk bytes.
  EXPECT_EQ(stdfs::file_size(At("._f")), 82u);
}

TEST_F(Catalog, FinderInfoBackToZeroRemovesTheSidecar) {
  std::string file = At("f");
  ASSERT_EQ(pfs::CreateFile(file, Info("TEXTttxt")), noErr);
  // With no resource fork and all-zero information the sidecar has nothing to hold, the same state
  // CreateFile leaves when given zero information.
  ASSERT_EQ(pfs::ModifyFinderInfo(file, [](pfs::FinderInfo* i) { i->fill(0); }), noErr);
  EXPECT_FALSE(stdfs::exists(At("._f")));
}

TEST_F(Catalog, StreamsOpenOnlyRegularFiles) {
  // Opening a FIFO for reading normally waits for a writer, and this one has none: a plain open
  // would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
  ASSERT_EQ(pfs::CreateFolder(At("dir")), noErr);
  OSErr status = noErr;
  for (const char* name : {"pipe", "dir"}) {
    EXPECT_EQ(pfs::OpenStream(At(name), "rb", &status), nullptr) << name;
    EXPECT_EQ(status, paramErr) << name;
    std::unique_ptr<pfs::Fork> fork;
    EXPECT_EQ(pfs::Fork::Open(At(name), pfs::Fork::Kind::kData, pfs::Fork::Access::kRead, &fork),
              paramErr)
        << name;
  }
  EXPECT_EQ(pfs::OpenStream(At("x"), "bogus", &status), nullptr);
  EXPECT_EQ(status, paramErr);
  EXPECT_EQ(pfs::OpenStream(At("missing"), "rb", &status), nullptr);
  EXPECT_EQ(status, fnfErr);

  FILE* f = pfs::OpenStream(At("new"), "wb", &status);
  ASSERT_NE(f, nullptr);
  fputs("hello", f);
  fclose(f);
  f = pfs::OpenStream(At("new"), "ab", &status);
  ASSERT_NE(f, nullptr);
  fputs(" world", f);
  fclose(f);
  EXPECT_EQ(ReadFile(At("new")), "hello world");
  // x is accepted before b as well as after it, and an existing file is reported as a duplicate.
  EXPECT_EQ(pfs::OpenStream(At("new"), "wxb", &status), nullptr);
  EXPECT_EQ(status, dupFNErr);
}

TEST_F(Catalog, IteratorListsObjectsWithTheirKindsButNoSidecars) {
  ASSERT_EQ(pfs::CreateFile(At("file"), Info("TEXTttxt")), noErr);
  ASSERT_EQ(pfs::CreateFolder(At("sub")), noErr);
  ASSERT_EQ(pfs::CreateLink("file", At("link")), noErr);
  WriteFile(At(".hidden"), "");
  pfs::CatalogIterator it;
  ASSERT_EQ(it.Open(dir_.str()), noErr);
  std::map<std::string, pfs::ObjectKind> seen;
  std::string name;
  pfs::ObjectKind kind;
  while (it.Next(&name, &kind) == noErr) seen[name] = kind;
  // The loop stops on any error; asking once more tells that it ended because the items ran out.
  EXPECT_EQ(it.Next(&name, &kind), errFSNoMoreItems);
  EXPECT_EQ(it.Close(), noErr);
  EXPECT_EQ(seen, (std::map<std::string, pfs::ObjectKind>{{".hidden", pfs::ObjectKind::kFile},
                                                          {"file", pfs::ObjectKind::kFile},
                                                          {"link", pfs::ObjectKind::kLink},
                                                          {"sub", pfs::ObjectKind::kFolder}}));
  // The closed iterator can be opened again. A file in place of a folder and a path that does not
  // exist give different errors.
  EXPECT_EQ(it.Open(At("file")), dirNFErr);
  EXPECT_EQ(it.Open(At("missing")), fnfErr);
}

TEST_F(Catalog, PermissionsAndDatesAreSetOnTheObjectItself) {
  std::string file = At("f");
  ASSERT_EQ(pfs::CreateFile(file, pfs::FinderInfo{}), noErr);
  ASSERT_EQ(pfs::SetPermissions(file, 0640), noErr);
  // The odd 5 nanoseconds show that the sub-second part is kept, not rounded to whole seconds.
  pfs::Timestamp when{1000000000, 5};
  ASSERT_EQ(pfs::SetTimes(file, when, when), noErr);
  pfs::CatalogInfo info;
  ASSERT_EQ(pfs::GetCatalogInfo(file, &info), noErr);
  EXPECT_EQ(info.permissions, 0640u);
  EXPECT_EQ(info.modified.seconds, when.seconds);
  EXPECT_EQ(info.modified.nanoseconds, when.nanoseconds);

  ASSERT_EQ(pfs::CreateLink(file, At("link")), noErr);
  // A link cannot be locked, and the attempt must not fall through to its target, which is read
  // back unlocked.
  EXPECT_EQ(pfs::SetLocked(At("link"), true), paramErr);
  ASSERT_EQ(pfs::GetCatalogInfo(file, &info), noErr);
  EXPECT_FALSE(info.locked);
  std::string target;
  ASSERT_EQ(pfs::ReadLink(At("link"), &target), noErr);
  EXPECT_EQ(target, file);
}
