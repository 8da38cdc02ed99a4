// Replacing by rename: what a run killed between an object's rename and its sidecar's
// leaves, and how the next run that writes into the folder completes or removes it,
// when it is this user's and no other run works in the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/fs/Catalog.h"
#include "platform/fs/Replacement.h"
#include "support/TestEnv.h"

namespace pfs = platform::fs;
namespace stdfs = std::filesystem;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

// A process number nobody runs, for leftovers of a dead run.
pid_t DeadProcess() {
  for (pid_t pid = 4000000;; ++pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return pid;
  }
}

std::string PendingName(pid_t pid, const std::string& object, bool sameDate) {
  struct stat st;
  EXPECT_EQ(lstat(object.c_str(), &st), 0);
  long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (!sameDate) ++mtime;
  return std::string(pfs::kTemporaryPrefix) + std::to_string(pid) + "-1-s" +
         std::to_string(st.st_ino) + "-" + std::to_string(st.st_size) + "-" + std::to_string(mtime);
}

TEST(Replacement, TheNextRunCompletesWhatAKillCutShortAndRemovesTheRest) {
  testenv::TempDir dir;
  const std::string folder = dir.str();
  const pid_t dead = DeadProcess();
  struct Case {
    const char* what;
    bool sameDate;
    std::string pending;  // contents; empty: "no sidecar"
    std::string sidecarAfter;
  } cases[] = {
      {"a new sidecar waits", true, "new sidecar", "new sidecar"},
      {"the old sidecar is to go", true, "", "(none)"},
      // The user changed the file since: the pending sidecar is not theirs any more.
      {"the object changed since", false, "new sidecar", "old sidecar"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string object = folder + "/file" + std::to_string(n++);
    const std::string sidecar = folder + "/._" + stdfs::path(object).filename().string();
    WriteFile(object, "new data");
    WriteFile(sidecar, "old sidecar");
    const std::string pending = folder + "/" + PendingName(dead, object, c.sameDate);
    WriteFile(pending, c.pending);
  }
  // Other leftovers of the dead run: a file being written, its sidecar, a folder being
  // built.
  const std::string prefix = folder + "/" + pfs::kTemporaryPrefix;
  WriteFile(prefix + std::to_string(dead) + "-7", "half");
  WriteFile(folder + "/._" + pfs::kTemporaryPrefix + std::to_string(dead) + "-7", "half");
  WriteFile(prefix + std::to_string(dead) + "-8/inside/deep.txt", "half");

  pfs::RemoveLeftovers(folder);

  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string sidecar = folder + "/._file" + std::to_string(n++);
    EXPECT_EQ(stdfs::exists(sidecar) ? ReadFile(sidecar) : "(none)", c.sidecarAfter);
  }
  for (const auto& entry : stdfs::directory_iterator(folder)) {
    EXPECT_FALSE(pfs::IsTemporaryName(entry.path().filename().string())) << entry.path();
  }
}

// A process that holds the folder's lock, as a run does while it has temporary objects
// there, until it is told to go.
class LockHolder {
 public:
  explicit LockHolder(const std::string& folder) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(go_) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(go_[1]);
      int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      flock(fd, LOCK_SH);
      char c = 1;
      (void)!write(ready[1], &c, 1);
      (void)!read(go_[0], &c, 1);
      _exit(0);
    }
    char c;
    (void)!read(ready[0], &c, 1);
    close(ready[0]);
    close(ready[1]);
    close(go_[0]);
  }
  ~LockHolder() {
    close(go_[1]);
    int status;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_;
  int go_[2];
};

TEST(Replacement, LeftoversStayWhileAnotherRunHoldsTheFolder) {
  testenv::TempDir dir;
  const std::string folder = dir.str();
  const std::string leftover = folder + "/" + pfs::kTemporaryPrefix + "1-2";
  WriteFile(leftover, "being written");
  {
    LockHolder other(folder);
    pfs::RemoveLeftovers(folder);
    EXPECT_TRUE(stdfs::exists(leftover)) << "the folder's lock is held: a run is working there";
    // Writing into the folder meanwhile works, and takes nothing of the other run's.
    int fd = -1;
    std::string temp;
    ASSERT_EQ(pfs::CreateTemporaryFile(folder, &fd, &temp), noErr);
    close(fd);
    EXPECT_EQ(pfs::CommitObject(temp, folder + "/made", false), noErr);
    EXPECT_TRUE(stdfs::exists(leftover));
  }
}

// Entries that another user put into a shared folder under the names of this user's
// leftovers are never completed or removed, nor is an object of theirs given a sidecar.
TEST(Replacement, LeftoversOfAnotherUserAreLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  testenv::TempDir dir;
  const std::string folder = dir.str();
  chmod(folder.c_str(), 01777);
  const uid_t other = 65534;
  const pid_t dead = DeadProcess();
  auto plant = [&](const std::string& path, const std::string& text) {
    WriteFile(path, text);
    ASSERT_EQ(lchown(path.c_str(), other, other), 0);
  };
  // Theirs: a pending sidecar bound to this user's file, a pending sidecar bound to a
  // file of theirs, and a temporary folder.
  WriteFile(folder + "/mine", "data");
  WriteFile(folder + "/._mine", "my sidecar");
  plant(folder + "/" + PendingName(dead, folder + "/mine", true), "their sidecar");
  plant(folder + "/theirs", "data");
  std::string boundToTheirs = folder + "/" + PendingName(dead, folder + "/theirs", true);
  WriteFile(boundToTheirs, "my sidecar for their file");
  const std::string planted = folder + "/" + pfs::kTemporaryPrefix + std::to_string(dead) + "-3";
  plant(planted, "theirs");

  pfs::RemoveLeftovers(folder);

  EXPECT_EQ(ReadFile(folder + "/._mine"), "my sidecar");
  EXPECT_FALSE(stdfs::exists(folder + "/._theirs")) << "their file got no sidecar of mine";
  EXPECT_FALSE(stdfs::exists(boundToTheirs)) << "my own leftover goes";
  EXPECT_TRUE(stdfs::exists(planted));
  EXPECT_TRUE(stdfs::exists(folder + "/" + PendingName(dead, folder + "/mine", true)));
}

// A name planted as the sidecar of a temporary object (another name of someone's file)
// is never written through: the object gets a sidecar of its own.
TEST(Replacement, ASidecarPlantedForATemporaryObjectIsNotWrittenThrough) {
  testenv::TempDir dir;
  const std::string folder = dir.str();
  std::string temp;
  ASSERT_EQ(pfs::CreateTemporaryFolder(folder, &temp), noErr);
  const std::string victim = dir / "victim";
  WriteFile(victim, std::string(42, 'v'));
  ASSERT_EQ(link(victim.c_str(), (folder + "/._" + stdfs::path(temp).filename().string()).c_str()),
            0);
  EXPECT_EQ(pfs::ModifyFinderInfo(temp, [](pfs::FinderInfo* info) { (*info)[8] = 0x40; }), noErr);
  EXPECT_EQ(ReadFile(victim), std::string(42, 'v'));
  EXPECT_EQ(pfs::RemoveTemporary(temp), noErr);
  EXPECT_EQ(ReadFile(victim), std::string(42, 'v'));
}

}  // namespace
