// Other programs: found only in absolute folders of PATH, run with their output
// discarded, and the application started for the user detached, as that user and never
// as root.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/system/Programs.h"
#include "support/TestEnv.h"

namespace ps = platform::system;
namespace fs = std::filesystem;
using testenv::ScopedEnv;

namespace {

void WriteScript(const std::string& path, const std::string& body) {
  testenv::WriteFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::all);
}

// Waits for a file the started program writes; it runs on its own, with nothing to
// wait for but the file itself.
bool AppearsSoon(const std::string& path) {
  for (int i = 0; i < 2000 && !fs::exists(path); ++i) usleep(5000);
  return fs::exists(path);
}

}  // namespace

TEST(Programs, FoundOnlyInAbsoluteFoldersOfPath) {
  testenv::TempDir dir;
  WriteScript(dir / "bin/tool", "exit 0\n");
  WriteScript(dir / "rel/tool2", "exit 0\n");
  testenv::WriteFile(dir / "bin/plain", "not executable");
  ScopedEnv path("PATH", "rel:" + dir.str() + "/bin/:" + dir.str() + "/rel2");
  // From dir, the relative entry would lead to rel/tool2: it is not taken.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_EQ(ps::FindProgram("tool2"), "");
  fs::current_path(before);
  EXPECT_EQ(ps::FindProgram("tool"), dir / "bin/tool");
  EXPECT_EQ(ps::FindProgram("plain"), "");
  EXPECT_EQ(ps::FindProgram("bin/tool"), "");
  EXPECT_TRUE(ps::IsOnProgramPath(dir / "bin"));
  EXPECT_FALSE(ps::IsOnProgramPath(dir / "rel2/x"));
}

TEST(Programs, RunWaitsAndTellsTheExitStatus) {
  testenv::TempDir dir;
  WriteScript(dir / "ok", "echo noise; echo \"$1\" > \"$2\"\n");
  WriteScript(dir / "fails", "exit 3\n");
  EXPECT_TRUE(ps::RunProgram(dir / "ok", {"an argument; with spaces", dir / "out"}));
  EXPECT_EQ(testenv::ReadFile(dir / "out"), "an argument; with spaces\n");
  EXPECT_FALSE(ps::RunProgram(dir / "fails", {}));
  EXPECT_FALSE(ps::RunProgram("ok", {}));
  EXPECT_FALSE(ps::RunProgram(dir / "missing", {}));

  // Root on a user's behalf runs what writes into the user's home as that user.
  if (geteuid() == 0) {
    fs::permissions(dir.path(), fs::perms::all);
    WriteScript(dir / "who", "id -u > \"$1\"\n");
    ScopedEnv sudo("SUDO_UID", "65534");
    EXPECT_TRUE(ps::RunProgram(dir / "who", {dir / "as-user"}, true));
    EXPECT_EQ(testenv::ReadFile(dir / "as-user"), "65534\n");
    EXPECT_TRUE(ps::RunProgram(dir / "who", {dir / "as-root"}));
    EXPECT_EQ(testenv::ReadFile(dir / "as-root"), "0\n");
  }
}

TEST(Programs, StartedDetachedAsTheUserAndNeverAsRoot) {
  testenv::TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  WriteScript(dir / "app",
              "id -u > \"$1.tmp\"; pwd >> \"$1.tmp\"; ps -o sid= $$ >> \"$1.tmp\"; "
              "mv \"$1.tmp\" \"$1\"\n");
  if (geteuid() == 0) {
    ScopedEnv sudo("SUDO_UID", std::nullopt);
    ScopedEnv pkexec("PKEXEC_UID", std::nullopt);
    EXPECT_FALSE(ps::StartDetached({dir / "app", dir / "as-root"}, dir.str()));
    usleep(100000);
    EXPECT_FALSE(fs::exists(dir / "as-root"));
  }
  // Root on a user's behalf starts it as that user; anyone else as themselves.
  ScopedEnv sudo("SUDO_UID", geteuid() == 0 ? std::optional<std::string>("65534") : std::nullopt);
  const std::string uid = std::to_string(geteuid() == 0 ? 65534 : geteuid());
  ASSERT_TRUE(ps::StartDetached({dir / "app", dir / "marker"}, dir.str()));
  ASSERT_TRUE(AppearsSoon(dir / "marker"));
  std::string text = testenv::ReadFile(dir / "marker");
  EXPECT_EQ(text.substr(0, text.find('\n')), uid) << text;
  EXPECT_NE(text.find(dir.str() + "\n"), std::string::npos) << text;
  // A session of its own: not the test's.
  EXPECT_EQ(text.find(" " + std::to_string(getsid(0)) + "\n"), std::string::npos) << text;
  EXPECT_FALSE(ps::StartDetached({"no-such-program-here"}, dir.str()));
}
