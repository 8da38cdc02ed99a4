// A manifest's text as the Installer and --verify hold it: looked up by path in any
// order of its lines, listed back in the order of the paths, and refused when a line
// is malformed or a path is listed twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/BundleManifest.h"

namespace {

std::string Line(char digit, const std::string& path) {
  return std::string(64, digit) + "  " + path + "\n";
}

}  // namespace

TEST(BundleManifestText, FindsEveryPathAndListsThemInOrder) {
  BundleManifest manifest;
  // Out of order, as a hand-made manifest may be.
  ASSERT_TRUE(manifest.Parse(Line('b', "Resources/data2.dat") + Line('a', "Info.plist") +
                             Line('c', "Resources/data10.dat")));
  EXPECT_EQ(manifest.Find("Info.plist"), std::string(64, 'a'));
  EXPECT_EQ(manifest.Find("Resources/data10.dat"), std::string(64, 'c'));
  EXPECT_FALSE(manifest.Find("Resources/data1.dat"));
  EXPECT_FALSE(manifest.Find("Resources"));
  std::vector<std::string> listed;
  for (const auto& [path, hash] : manifest.Entries()) listed.push_back(hash.substr(0, 1) + path);
  EXPECT_EQ(listed, (std::vector<std::string>{"aInfo.plist", "cResources/data10.dat",
                                              "bResources/data2.dat"}));
  const std::string mixed = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  ASSERT_TRUE(manifest.Parse(mixed + "  x\n"));
  EXPECT_EQ(manifest.Find("x"), mixed);
  EXPECT_FALSE(manifest.Find("Info.plist"));  // a new text replaces the old
}

TEST(BundleManifestText, RefusesMalformedLinesAndPathsListedTwice) {
  const std::string hash(64, 'a');
  for (const std::string& bad :
       {Line('a', "x") + Line('b', "x"), hash + "  \n", std::string(64, 'A') + "  x\n",
        hash + " x\n", hash.substr(1) + "  x\n", hash + "  x"}) {
    SCOPED_TRACE(bad);
    BundleManifest manifest;
    EXPECT_FALSE(manifest.Parse(bad));
  }
}
