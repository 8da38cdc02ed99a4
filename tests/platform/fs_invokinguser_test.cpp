// A run as root on behalf of a user (sudo, pkexec) is for that user: their home, and
// everything made inside it theirs. Only root can be started so; elsewhere the tests
// that need it are skipped.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/fs/Catalog.h"
#include "platform/fs/InvokingUser.h"
#include "platform/fs/NewFile.h"
#include "platform/fs/SpecialFolders.h"
#include "support/TestEnv.h"

namespace pfs = platform::fs;
namespace stdfs = std::filesystem;
using testenv::ScopedEnv;

namespace {

// The tests also spell this uid as text in the variables, so both forms must agree.
constexpr uint32_t kNobody = 65534;

// lstat reports a link's own owner, not its target's. A path that cannot be examined gives
// UINT32_MAX, which equals neither 0 nor kNobody.
uint32_t OwnerOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_uid : UINT32_MAX;
}

class InvokingUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root runs on someone's behalf";
    if (getpwuid(kNobody) == nullptr) GTEST_SKIP() << "no account " << kNobody;
    // Handing the home over lets it pass as the user's own, since a HOME that belongs to someone
    // else is passed over.
    ASSERT_EQ(chown(env_.home().c_str(), kNobody, kNobody), 0);
  }
  testenv::IsolatedEnv env_;
};

TEST(InvokingUser, NoneForAnOrdinaryRun) {
  testenv::IsolatedEnv env;
  // As root the variable is absent; as anyone else it is set but must be ignored, because only
  // root acts for another user.
  ScopedEnv sudo("SUDO_UID", geteuid() == 0 ? std::nullopt : std::optional<std::string>("1"));
  pfs::InvokingUser user;
  EXPECT_FALSE(pfs::FindInvokingUser(&user));
  EXPECT_EQ(pfs::UserHome(), env.home());
}

TEST_F(InvokingUserTest, WhoTheVariablesName) {
  // Copied at once, since getpwuid may reuse its storage on the next call.
  const std::string nobodyHome = getpwuid(kNobody)->pw_dir;
  const std::string other = env_.dir() / "other";
  stdfs::create_directories(other);  // root's: not a home sudo -E could have kept
  struct Case {
    const char* what;
    std::optional<std::string> sudoUid, pkexecUid, home;
    bool found;
    std::string expectedHome;
  } cases[] = {
      {"sudo, HOME kept", "65534", std::nullopt, env_.home(), true, env_.home()},
      {"sudo, HOME of root", "65534", std::nullopt, other, true, nobodyHome},
      {"sudo, no HOME", "65534", std::nullopt, std::nullopt, true, nobodyHome},
      {"pkexec over a leftover SUDO_UID", "x", "65534", env_.home(), true, env_.home()},
      {"root started it", "0", std::nullopt, env_.home(), false, ""},
      {"not a number", "65534x", std::nullopt, env_.home(), false, ""},
      {"no such account", "3999999999", std::nullopt, env_.home(), false, ""},
  };
  // PKEXEC_UID wins over SUDO_UID, even a malformed one. A uid must be a number to its last
  // character, belong to an account and not be root's; otherwise no user is found. HOME is taken
  // when the user owns it, or else the home of the account.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv sudo("SUDO_UID", c.sudoUid);
    ScopedEnv pkexec("PKEXEC_UID", c.pkexecUid);
    ScopedEnv home("HOME", c.home);
    pfs::InvokingUser user;
    ASSERT_EQ(pfs::FindInvokingUser(&user), c.found);
    if (!c.found) continue;
    EXPECT_EQ(user.uid, kNobody);
    EXPECT_EQ(user.home, c.expectedHome);
    EXPECT_EQ(pfs::UserHome(), c.expectedHome);
  }
}

TEST_F(InvokingUserTest, WhatIsMadeInTheHomeIsTheUsers) {
  ScopedEnv sudo("SUDO_UID", "65534");
  const pfs::FinderInfo info{'T', 'E', 'X', 'T'};
  std::string user;
  ASSERT_EQ(pfs::FindSpecialFolder(pfs::Domain::kUser, FourCC("apps"), true, &user), noErr);
  EXPECT_EQ(user, env_.home() + "/Applications");
  // The same objects are made inside the user's home and outside it: the first must belong to
  // 65534, the second remain root's.
  for (const std::string& folder : {user, env_.root()}) {
    SCOPED_TRACE(folder);
    const uint32_t owner = folder == user ? kNobody : 0;
    ASSERT_EQ(pfs::CreateFolder(folder + "/F"), noErr);
    ASSERT_EQ(pfs::CreateFile(folder + "/f", info), noErr);
    ASSERT_EQ(pfs::CreateLink("f", folder + "/l"), noErr);
    OSErr status = ioErr;
    FILE* log = pfs::OpenStream(folder + "/log", "ab", &status);
    ASSERT_NE(log, nullptr);
    fclose(log);
    // Made under a temporary name, with a sidecar, then renamed over an old file.
    ASSERT_EQ(pfs::CreateFile(folder + "/n", {}), noErr);
    std::unique_ptr<pfs::NewFile> file;
    ASSERT_EQ(pfs::NewFile::Create(folder + "/n", info, &file, /*replace=*/true), noErr);
    ASSERT_EQ(file->Finish(), noErr);
    // The empty name stands for the folder itself; ._f and ._n are the sidecars, which must have
    // the same owner as their files.
    for (const char* name : {"", "/F", "/f", "/._f", "/l", "/log", "/n", "/._n"}) {
      EXPECT_EQ(OwnerOf(folder + name), owner) << name;
    }
  }
}

}  // namespace
