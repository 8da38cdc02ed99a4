/*
 * Checks where special folders lie for each domain and type, and whether a lookup may create them.
 * The tests steer the lookup through environment variables, mostly inside an isolated environment,
 * and compare both the returned path and the state of the disk. Library folders are made even when
 * creation is not asked for, application folders only on request, and the desktop's folders not
 * even then.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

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
  // The lookup without creation has to come first: once the second has made the folder, the first
  // could no longer show whether it makes one itself.
  for (const auto& c : cases) {
    std::string path;
    OSType type = c.type;
    bool isLibrary = type == FourCC("dlib");
    bool isTemp = type == FourCC("temp");
    // Without creation a Library is made; Applications is not.
    EXPECT_EQ(pfs::FindSpecialFolder(c.domain, type, false, &path),
              isLibrary || isTemp ? noErr : fnfErr)
        << c.path;
    // Looks at the disk, not at the result, so a folder made despite an error would show up too.
    EXPECT_EQ(stdfs::is_directory(c.path), isLibrary || isTemp) << c.path;
    ASSERT_EQ(pfs::FindSpecialFolder(c.domain, type, true, &path), noErr) << c.path;
    EXPECT_EQ(path, c.path);
    EXPECT_TRUE(stdfs::is_directory(c.path)) << c.path;
  }
}

TEST(SpecialFolders, WhatIsNotFound) {
  testenv::IsolatedEnv env;
  // Filled beforehand, so the check in the loop shows that a failed lookup clears it.
  std::string path = "x";
  for (OSType type : {FourCC("dlib"), FourCC("apps"), FourCC("temp")}) {
    EXPECT_EQ(pfs::FindSpecialFolder(pfs::Domain::kClassic, type, true, &path), fnfErr) << type;
    EXPECT_TRUE(path.empty());
  }
  // A type the lookup does not know gives fnfErr even when creation is asked for.
  EXPECT_EQ(pfs::FindSpecialFolder(pfs::Domain::kUser, FourCC("pref"), true, &path), fnfErr);
  {
    // The user's Library lies below HOME, so without that variable there is no place to look or
    // create.
    testenv::ScopedEnv noHome("HOME", std::nullopt);
    EXPECT_EQ(pfs::FindSpecialFolder(pfs::Domain::kUser, FourCC("dlib"), true, &path), fnfErr);
  }
  // A root that cannot hold folders: the Library lookup reports why it failed.
  testenv::WriteFile(env.root() + "/file", "");
  // The root is now a plain file, below which no folder can be made. These lookups don't ask for
  // creation, but a Library is made anyway, so the failure has to come back.
  testenv::ScopedEnv badRoot("INSTALLER_ROOT", env.root() + "/file");
  EXPECT_NE(pfs::FindSpecialFolder(pfs::Domain::kLocal, FourCC("dlib"), false, &path), noErr);
  EXPECT_NE(pfs::FindSpecialFolder(pfs::Domain::kSystem, FourCC("dlib"), false, &path), noErr);
}

TEST(SpecialFolders, TemporaryFolderDefaultsToTmp) {
  // With TMPDIR unset the lookup falls back to /tmp; this test uses no isolated environment.
  testenv::ScopedEnv noTmp("TMPDIR", std::nullopt);
  std::string path;
  ASSERT_EQ(pfs::FindSpecialFolder(pfs::Domain::kUser, FourCC("temp"), false, &path), noErr);
  EXPECT_EQ(path, "/tmp");
}

TEST(SpecialFolders, TheDesktopsFoldersAreWhereTheyBelongAndNeverMade) {
  testenv::IsolatedEnv env;
  const std::string data = env.dir() / "data";
  struct Case {
    pfs::Domain domain;
    OSType type;
    // The value XDG_DATA_HOME has during the case, or nullopt for none. It moves the user's
    // applications from ~/.local/share to data, but neither the user's xbin nor anything in the
    // local domain.
    std::optional<std::string> dataHome;
    std::string path;  // empty: none in that domain
  } cases[] = {
      {pfs::Domain::kUser, FourCC("xapp"), std::nullopt, env.home() + "/.local/share/applications"},
      {pfs::Domain::kUser, FourCC("xapp"), data, data + "/applications"},
      // A relative XDG_DATA_HOME is to be ignored.
      {pfs::Domain::kUser, FourCC("xico"), "rel", env.home() + "/.local/share/icons"},
      {pfs::Domain::kUser, FourCC("xbin"), data, env.home() + "/.local/bin"},
      {pfs::Domain::kLocal, FourCC("xapp"), data, env.root() + "/usr/local/share/applications"},
      {pfs::Domain::kLocal, FourCC("xico"), std::nullopt, env.root() + "/usr/local/share/icons"},
      {pfs::Domain::kLocal, FourCC("xbin"), std::nullopt, env.root() + "/usr/local/bin"},
      {pfs::Domain::kUser, FourCC("cusr"), std::nullopt, env.home()},
      {pfs::Domain::kSystem, FourCC("xapp"), std::nullopt, ""},
      {pfs::Domain::kLocal, FourCC("cusr"), std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    testenv::ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
    std::string path;
    // Asks for creation on purpose: the check below, that nothing exists, would prove little
    // otherwise.
    OSErr status = pfs::FindSpecialFolder(c.domain, c.type, true, &path);
    EXPECT_EQ(status, c.path.empty() ? fnfErr : noErr);
    EXPECT_EQ(path, c.path);
    // The home folder is left out because it may well exist already, and an empty path names
    // nothing to look for.
    if (c.type != FourCC("cusr") && !c.path.empty()) {
      EXPECT_FALSE(stdfs::exists(c.path));
    }
  }
}
