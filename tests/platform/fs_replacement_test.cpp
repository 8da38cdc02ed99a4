// Replacing by rename: what a run killed between an object's rename and its sidecar's
// leaves, and how the next run that writes into the folder completes or removes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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
  // built; and one of a process that still runs, which is left alone.
  const std::string prefix = folder + "/" + pfs::kTemporaryPrefix;
  WriteFile(prefix + std::to_string(dead) + "-7", "half");
  WriteFile(folder + "/._" + pfs::kTemporaryPrefix + std::to_string(dead) + "-7", "half");
  WriteFile(prefix + std::to_string(dead) + "-8/inside/deep.txt", "half");
  const std::string alive = prefix + std::to_string(getpid() == 1 ? 1 : getppid()) + "-1";
  WriteFile(alive, "in progress");

  pfs::RemoveLeftovers(folder);

  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string sidecar = folder + "/._file" + std::to_string(n++);
    EXPECT_EQ(stdfs::exists(sidecar) ? ReadFile(sidecar) : "(none)", c.sidecarAfter);
  }
  int left = 0;
  for (const auto& entry : stdfs::directory_iterator(folder)) {
    if (pfs::IsTemporaryName(entry.path().filename().string())) {
      ++left;
      EXPECT_EQ(entry.path().string(), alive);
    }
  }
  EXPECT_EQ(left, 1);
}

}  // namespace
