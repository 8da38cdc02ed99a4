// Removing a tree from open folders: what a tree holds goes, links are removed and never
// followed, and another user who renames things inside the tree while it goes cannot
// steer the removal out of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/fs/RemoveTree.h"
#include "support/OtherUserLoop.h"
#include "support/TestEnv.h"

namespace pfs = platform::fs;
namespace stdfs = std::filesystem;
using testenv::WriteFile;

namespace {

int Count(const std::string& folder) {
  int n = 0;
  for (auto it = stdfs::recursive_directory_iterator(folder); it != stdfs::end(it); ++it) ++n;
  return n;
}

TEST(RemoveTree, RemovesEverythingBelowAndNothingALinkLeadsTo) {
  testenv::TempDir dir;
  const std::string keep = dir / "keep";
  WriteFile(keep + "/file", "kept");
  const std::string tree = dir / "tree";
  WriteFile(tree + "/a/b/c.txt", "x");
  WriteFile(tree + "/._a", "sidecar");
  stdfs::create_symlink(keep, tree + "/a/link");
  stdfs::create_symlink(keep, tree + "/a/b/link");
  chmod((tree + "/a/b").c_str(), 0500);  // locked, and not writable
  chmod(tree.c_str(), 0);
  WriteFile(dir / "._tree", "the tree's own sidecar");
  EXPECT_EQ(pfs::RemoveTree(tree), noErr);
  EXPECT_FALSE(stdfs::exists(tree));
  EXPECT_FALSE(stdfs::exists(dir / "._tree"));
  EXPECT_EQ(testenv::ReadFile(keep + "/file"), "kept");
  EXPECT_EQ(pfs::RemoveTree(tree), noErr) << "nothing there";
  stdfs::create_symlink(keep, dir / "top");
  EXPECT_EQ(pfs::RemoveTree(dir / "top"), noErr);
  EXPECT_TRUE(stdfs::exists(keep + "/file")) << "a link given is removed itself";
}

// Root removes a tree of its own that holds a folder anyone may write into; another
// user swaps a folder in there for a link to a folder only root may touch, as fast as
// they can, while the tree goes.
TEST(RemoveTree, ALinkSwappedInWhileItWalksIsNeverCrossed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's loop";
  testenv::TempDir dir;
  chmod(dir.str().c_str(), 0755);
  const std::string victim = dir / "victim";
  for (int i = 0; i < 20; ++i) WriteFile(victim + "/f" + std::to_string(i), "root's");
  chmod(victim.c_str(), 0700);
  const int files = Count(victim);
  const std::string tree = dir / "tree";
  const std::string open = tree + "/open";

  const std::string sub = open + "/sub";
  const std::string aside = open + "/aside";
  testenv::OtherUserLoop other([&] {
    rename(sub.c_str(), aside.c_str());
    symlink(victim.c_str(), sub.c_str());
    unlink(sub.c_str());
    rename(aside.c_str(), sub.c_str());
  });
  for (int attempt = 0; attempt < 300 && Count(victim) == files; ++attempt) {
    // The tree is made while only root may write into it.
    if (stdfs::exists(open)) chmod(open.c_str(), 0755);
    pfs::RemoveTree(tree);
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    for (int i = 0; i < 20; ++i) WriteFile(open + "/sub/deeper/f" + std::to_string(i), "x");
    chmod(open.c_str(), 0777);
    pfs::RemoveTree(tree);
  }
  EXPECT_EQ(Count(victim), files);
}

}  // namespace
