#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/SpecialFolders.h"
#include "support/TestEnv.h"

namespace pfs = platform::fs;
namespace stdfs = std::filesystem;

TEST(SpecialFolders, LayoutByDomainAndType) {
  testenv::IsolatedEnv env;
  const std::string root = env.root();
  struct Case {
    pfs::Domain domain;
    OSType type;
    std::string path;
  } cases[] = {
      {pfs::Domain::kSystem, FourCC("dlib"), root + "/System/Library"},
      {pfs::Domain::kLocal, FourCC("dlib"), root + "/Library"},
      {pfs::Domain::kNetwork, FourCC("dlib"), root + "/Network/Library"},
      {pfs::Domain::kUser, FourCC("dlib"), env.home() + "/Library"},
      {pfs::Domain::kSystem, FourCC("apps"), root + "/System/Applications"},
      {pfs::Domain::kLocal, FourCC("apps"), root + "/opt"},
      {pfs::Domain::kNetwork, FourCC("apps"), root + "/Network/Applications"},
      {pfs::Domain::kUser, FourCC("apps"), env.home() + "/Applications"},
      {pfs::Domain::kUser, FourCC("temp"), env.tmp()},
      {pfs::Domain::kLocal, FourCC("temp"), env.tmp()},
  };
  for (const auto& c : cases) {
    std::string path;
    OSType type = c.type;
    bool isLibrary = type == FourCC("dlib");
    bool isTemp = type == FourCC("temp");
    // Without creation a Library is made; Applications is not.
    EXPECT_EQ(pfs::FindSpecialFolder(c.domain, type, false, &path),
              isLibrary || isTemp ? noErr : fnfErr)
        << c.path;
    EXPECT_EQ(stdfs::is_directory(c.path), isLibrary || isTemp) << c.path;
    ASSERT_EQ(pfs::FindSpecialFolder(c.domain, type, true, &path), noErr) << c.path;
    EXPECT_EQ(path, c.path);
    EXPECT_TRUE(stdfs::is_directory(c.path)) << c.path;
  }
}

TEST(SpecialFolders, WhatIsNotFound) {
  testenv::IsolatedEnv env;
  std::string path = "x";
  for (OSType type : {FourCC("dlib"), FourCC("apps"), FourCC("temp")}) {
    EXPECT_EQ(pfs::FindSpecialFolder(pfs::Domain::kClassic, type, true, &path), fnfErr) << type;
    EXPECT_TRUE(path.empty());
  }
  EXPECT_EQ(pfs::FindSpecialFolder(pfs::Domain::kUser, FourCC("pref"), true, &path), fnfErr);
  {
    testenv::ScopedEnv noHome("HOME", std::nullopt);
    EXPECT_EQ(pfs::FindSpecialFolder(pfs::Domain::kUser, FourCC("dlib"), true, &path), fnfErr);
  }
  // A root that cannot hold folders: the Library lookup reports why it failed.
  testenv::WriteFile(env.root() + "/file", "");
  testenv::ScopedEnv badRoot("INSTALLER_ROOT", env.root() + "/file");
  EXPECT_NE(pfs::FindSpecialFolder(pfs::Domain::kLocal, FourCC("dlib"), false, &path), noErr);
  EXPECT_NE(pfs::FindSpecialFolder(pfs::Domain::kSystem, FourCC("dlib"), false, &path), noErr);
}

TEST(SpecialFolders, TemporaryFolderDefaultsToTmp) {
  testenv::ScopedEnv noTmp("TMPDIR", std::nullopt);
  std::string path;
  ASSERT_EQ(pfs::FindSpecialFolder(pfs::Domain::kUser, FourCC("temp"), false, &path), noErr);
  EXPECT_EQ(path, "/tmp");
}
