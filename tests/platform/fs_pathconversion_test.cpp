/*
 * Checks the conversions between MacRoman program paths, UTF-8 host paths and colon-separated HFS
 * paths, and the helpers that split and join host paths. Most tests run a table of inputs through
 * one conversion, including inputs that must yield no path. The root volume's name is a setting
 * shared by the process: the HFS table relies on "Macintosh HD", so the test that changes it has
 * to put it back.
 */
#include <gtest/gtest.h>

#include "platform/fs/PathConversion.h"

namespace pfs = platform::fs;

TEST(PathConversion, ProgramBytesBecomeUtf8Names) {
  struct Case {
    std::string program;
    std::string host;
  } cases[] = {
      {"/Applications/Caf\x8E", "/Applications/Caf\xC3\xA9"},
      {"/a/b/", "/a/b"},
      {"/", "/"},
      {"///", "/"},
      {"rel/x", "rel/x"},
      {"/Price \xDB", "/Price \xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    std::string host;
    ASSERT_TRUE(pfs::ToHostPath(c.program, &host)) << c.program;
    EXPECT_EQ(host, c.host) << c.program;
  }
  // Filled beforehand, so the empty string at the end shows that a refused path clears the output.
  std::string host = "x";
  EXPECT_FALSE(pfs::ToHostPath("", &host));
  // The length keeps the zero byte inside the string: 11 + 1 + 4 = 16. System calls would stop at
  // that byte and see only "/etc/passwd".
  EXPECT_FALSE(pfs::ToHostPath(std::string("/etc/passwd\0.txt", 16), &host));
  EXPECT_TRUE(host.empty());
}

TEST(PathConversion, HostNamesWithoutAMacRomanFormGiveNoPath) {
  std::string program;
  ASSERT_TRUE(pfs::FromHostPath("/x/Caf\xC3\xA9", &program));
  EXPECT_EQ(program, "/x/Caf\x8E");
  // Decomposed (base letter + combining accent) as some systems store names.
  ASSERT_TRUE(pfs::FromHostPath("/x/Cafe\xCC\x81 Ol\x41\xCC\x88", &program));
  EXPECT_EQ(program, "/x/Caf\x8E Ol\x80");
  // A character MacRoman lacks, a byte that is not valid UTF-8, and an accent left over once "a"
  // has taken the first.
  for (const char* host : {"/x/\xE3\x81\x82", "/x/\xFF", "/x/a\xCC\x81\xCC\x81"}) {
    EXPECT_FALSE(pfs::FromHostPath(host, &program)) << host;
    EXPECT_TRUE(program.empty());
  }
}

TEST(PathConversion, HfsPathsMapOntoTheRootVolumeAndVolumesFolder) {
  struct Case {
    const char* hfs;
    const char* host;  // null: no path
  } cases[] = {
      {"Macintosh HD:Applications:App", "/Applications/App"},
      {"macintosh hd:Users:", "/Users"},
      {"Macintosh HD:", "/"},
      {"Backup:Folder:File", "/Volumes/Backup/Folder/File"},
      {"Disk \xA5:Caf\x8E", "/Volumes/Disk \xE2\x80\xA2/Caf\xC3\xA9"},
      {":relative:x", nullptr},
      {"Macintosh HD:a::b", nullptr},
      {"Macintosh HD:..:etc", nullptr},
      {"Macintosh HD:.", nullptr},
      {"no colon", nullptr},
  };
  for (const auto& c : cases) {
    std::string host;
    bool ok = pfs::HfsToHostPath(c.hfs, &host);
    EXPECT_EQ(ok, c.host != nullptr) << c.hfs;
    // A refused path is judged by the return value alone; host is not compared then.
    if (c.host != nullptr) {
      EXPECT_EQ(host, c.host) << c.hfs;
    }
  }
}

TEST(PathConversion, RootVolumeNameIsASetting) {
  ASSERT_EQ(pfs::RootVolumeName(), "Macintosh HD");
  pfs::SetRootVolumeName("System Disk");
  std::string host;
  EXPECT_TRUE(pfs::HfsToHostPath("System Disk:Library", &host));
  EXPECT_EQ(host, "/Library");
  // Once the setting changes, the former name is an ordinary volume under /Volumes.
  EXPECT_TRUE(pfs::HfsToHostPath("Macintosh HD:Library", &host));
  EXPECT_EQ(host, "/Volumes/Macintosh HD/Library");
  pfs::SetRootVolumeName("Macintosh HD");
}

TEST(PathConversion, ComponentHelpers) {
  EXPECT_EQ(pfs::HostBaseName("/a/b"), "b");
  EXPECT_EQ(pfs::HostBaseName("/"), "/");
  EXPECT_EQ(pfs::HostDirName("/a/b"), "/a");
  EXPECT_EQ(pfs::HostDirName("/a"), "/");
  EXPECT_EQ(pfs::HostDirName("a"), ".");
  EXPECT_EQ(pfs::HostJoin("/", "x"), "/x");
  EXPECT_EQ(pfs::HostJoin("/a", "x"), "/a/x");
}
