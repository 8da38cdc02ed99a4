// Folders reached through open descriptors: what is made below an anchored folder lands
// in it, however it or a folder above it is renamed meanwhile, and a link below it is
// never entered.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/fs/Catalog.h"
#include "platform/fs/NewFile.h"
#include "platform/fs/OpenFolder.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/Replacement.h"
#include "support/TestEnv.h"

namespace pfs = platform::fs;
namespace stdfs = std::filesystem;

namespace {

OSErr PlaceFile(const std::string& path, bool replace) {
  std::unique_ptr<pfs::NewFile> file;
  pfs::FinderInfo info{};
  info[0] = 'T';  // a sidecar too
  if (OSErr status = pfs::NewFile::Create(path, info, &file, replace)) return status;
  OSErr status = noErr;
  file->Write(pfs::Fork::Kind::kData, 0, "data", 4, &status);
  return status != noErr ? status : file->Finish();
}

struct Operation {
  const char* what;
  const char* name;  // what it makes below the folder, or removes there
  std::function<OSErr(const std::string& path)> make;
  bool removes = false;
};

const Operation kOperations[] = {
    {"a new file with its sidecar", "file",
     [](const std::string& p) { return PlaceFile(p, false); }},
    {"a file over an existing one", "old", [](const std::string& p) { return PlaceFile(p, true); }},
    {"a folder", "folder", [](const std::string& p) { return pfs::CreateFolder(p); }},
    {"a link", "link", [](const std::string& p) { return pfs::CreateLink("x", p); }},
    {"a temporary folder, committed", "built",
     [](const std::string& p) {
       std::string temp;
       if (OSErr status = pfs::CreateTemporaryFolder(pfs::HostDirName(p), &temp)) return status;
       OSErr status = pfs::CommitObject(temp, p, false);
       if (status != noErr) pfs::RemoveTemporary(temp);
       return status;
     }},
    {"a file renamed", "renamed",
     [](const std::string& p) { return pfs::RenameObject(pfs::HostDirName(p) + "/old", p); }},
    {"a file deleted", "old", [](const std::string& p) { return pfs::DeleteObject(p); }, true},
};

TEST(OpenFolder, WhatIsMadeBelowAnAnchorLandsInItWhereverItWasMoved) {
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.what);
    testenv::TempDir dir;
    const std::string up = dir.str() + "/up";
    const std::string folder = up + "/dest";
    const std::string elsewhere = dir.str() + "/elsewhere";
    stdfs::create_directories(folder);
    stdfs::create_directories(elsewhere + "/dest");
    testenv::WriteFile(folder + "/old", "old");
    testenv::WriteFile(elsewhere + "/dest/old", "theirs");

    pfs::FolderAnchor anchor;
    ASSERT_EQ(anchor.Anchor(folder, true), noErr);
    // The folder above is moved away and a link leads its name elsewhere.
    stdfs::rename(up, dir.str() + "/moved");
    stdfs::create_directory_symlink(elsewhere, up);

    EXPECT_EQ(op.make(folder + "/" + op.name), noErr);
    EXPECT_NE(stdfs::exists(stdfs::symlink_status(dir.str() + "/moved/dest/" + op.name)),
              op.removes);
    // Nothing lands where the link leads.
    int entries = 0;
    for (const auto& entry : stdfs::recursive_directory_iterator(elsewhere)) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(testenv::ReadFile(elsewhere + "/dest/old"), "theirs");
  }
}

TEST(OpenFolder, ALinkBelowAnAnchorIsNeverEntered) {
  testenv::TempDir dir;
  const std::string folder = dir.str() + "/dest";
  const std::string elsewhere = dir.str() + "/elsewhere";
  stdfs::create_directories(folder);
  stdfs::create_directories(elsewhere);
  stdfs::create_directory_symlink(elsewhere, folder + "/sub");

  pfs::FolderAnchor anchor;
  ASSERT_EQ(anchor.Anchor(folder, true), noErr);
  pfs::FolderAnchor below;
  EXPECT_EQ(below.Anchor(folder + "/sub", false), dirNFErr);
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.what);
    EXPECT_NE(op.make(folder + "/sub/" + op.name), noErr);
  }
  EXPECT_TRUE(stdfs::is_empty(elsewhere));

  // Without an anchor above it, a destination that is a link is the folder it leads to;
  // anchored without following, it is refused.
  anchor.Release();
  pfs::FolderAnchor followed;
  EXPECT_EQ(followed.Anchor(folder + "/sub", true), noErr);
  EXPECT_EQ(pfs::CreateFolder(folder + "/sub/made"), noErr);
  EXPECT_TRUE(stdfs::is_directory(elsewhere + "/made"));
  followed.Release();
  pfs::FolderAnchor kept;
  EXPECT_EQ(kept.Anchor(folder + "/sub", false), dirNFErr);
}

}  // namespace
