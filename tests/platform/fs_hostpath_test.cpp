/*
 * Checks HostPath purely on byte strings; no file is touched. A path keeps its bytes as the host
 * gave them, apart from trailing slashes. JoinMacRoman converts only the name it appends, while
 * JoinHost appends bytes unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/fs/HostPath.h"

namespace pfs = platform::fs;
using pfs::HostPath;

namespace {

HostPath H(const std::string& bytes) { return HostPath(bytes); }

TEST(HostPath, KeepsTheHostsBytesAndConvertsOnlyTheJoinedName) {
  // Folders as strangers' systems name them: Japanese, Greek, emoji, decomposed, and
  // bytes that are not UTF-8 at all. None of them is touched by a join.
  const std::string folders[] = {
      "/home/u/\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89",
      "/home/u/\xCE\x9B\xCE\xAE\xCF\x88\xCE\xB5\xCE\xB9\xCF\x82", "/home/u/\xF0\x9F\x93\xA6",
      "/home/u/Cafe\xCC\x81", "/home/u/bad\xFF"};
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    HostPath base = H(folder + "/");
    EXPECT_EQ(base.Bytes(), folder);
    // 8E is é in Mac Roman and becomes the composed C3 A9; DB is the euro sign. JoinHost below
    // keeps the decomposed form.
    EXPECT_EQ(base.JoinMacRoman("Caf\x8E").Bytes(), folder + "/Caf\xC3\xA9");
    EXPECT_EQ(base.JoinMacRoman("A/\xDB").Bytes(), folder + "/A/\xE2\x82\xAC");
    EXPECT_EQ(base.JoinHost("Cafe\xCC\x81").Bytes(), folder + "/Cafe\xCC\x81");
    EXPECT_EQ(base.JoinMacRoman("x").Parent(), base);
  }
}

TEST(HostPath, EdgesOfJoiningAndTakingApart) {
  EXPECT_EQ(H("/").JoinMacRoman("Applications").Bytes(), "/Applications");
  EXPECT_EQ(H("///").Bytes(), "/");
  EXPECT_EQ(HostPath().JoinMacRoman("Foo").Bytes(), "Foo");
  EXPECT_FALSE(HostPath().JoinMacRoman("Foo").IsAbsolute());
  // The explicit length keeps the NUL inside the name. No host path can contain one, so the join
  // gives an empty path instead of a shortened name.
  EXPECT_TRUE(H("/a").JoinMacRoman(std::string("x\0y", 3)).empty());
  EXPECT_TRUE(H("/a").JoinHost(std::string("x\0y", 3)).empty());

  struct Case {
    const char* path;
    const char* parent;
    const char* name;
    const char* extension;
  } cases[] = {
      {"/a/b.lproj", "/a", "b.lproj", "lproj"},
      {"/a/archive.tar.gz", "/a", "archive.tar.gz", "gz"},
      {"/a/README", "/a", "README", ""},
      {"/a/.hidden", "/a", ".hidden", ""},
      {"/top", "/", "top", ""},
      {"/", "/", "/", ""},
      {"single", ".", "single", ""},
  };
  // The extension is what follows the last dot, unless that dot opens the name. The root is its
  // own parent, and a lone name has the parent dot.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(H(c.path).Parent().Bytes(), c.parent);
    EXPECT_EQ(H(c.path).Name(), c.name);
    EXPECT_EQ(H(c.path).Extension(), c.extension);
  }
  // Empty stays empty here, unlike a lone name, whose parent is the current folder.
  EXPECT_TRUE(HostPath().Parent().empty());
}

}  // namespace
