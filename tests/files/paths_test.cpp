/*
 * Checks path functions that work mostly on text, then the cases where the main bundle or the disk
 * decides the result. The PathText tests run tables of inputs through style detection, joining,
 * parent, last-component and extension functions, with no bundle set up. The BundlePaths tests
 * first create a temporary application folder and make it the main bundle, because relative paths
 * are completed from it. That setting outlives a single test, so the fixture resets it afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "files/PathString.h"
#include "platform/bundle/MainBundle.h"
#include "support/TestEnv.h"

namespace {

// A temporary Test.app made the main bundle for the length of a test.
class BundlePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(app_ + "/Contents/Resources");
    platform::bundle::SetMainBundlePath(app_);
  }
  // The main bundle is shared by the whole process; without this reset, later tests would resolve
  // relative paths against this test's temporary folder.
  void TearDown() override { platform::bundle::SetMainBundlePath(""); }
  testenv::TempDir dir_;
  // Initialised from dir_, so it must stay declared after it.
  std::string app_ = dir_ / "Test.app";
};

}  // namespace

// A slash outweighs a colon: "a:b/c" is POSIX, and relative because it does not start with a
// separator. A leading backslash counts as absolute, colon-only paths are HFS and not relative,
// and an empty path is not relative either.
TEST(PathText, StyleAndRelativity) {
  struct Case {
    const char* path;
    CFURLPathStyle style;
    bool relative;
  } cases[] = {
      {"Disk:Folder:File", kCFURLHFSPathStyle, false},
      {"a:b/c", kCFURLPOSIXPathStyle, true},
      {"/a", kCFURLPOSIXPathStyle, false},
      {"\\a", kCFURLPOSIXPathStyle, false},
      {"plain", kCFURLPOSIXPathStyle, true},
      {"", kCFURLPOSIXPathStyle, false},
      {":", kCFURLHFSPathStyle, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPathStyle(c.path), c.style) << c.path;
    EXPECT_EQ(IsRelativePath(c.path), c.relative) << c.path;
  }
}

// A trailing run of slashes and backslashes shrinks to one slash, so "/a/\/" gives "/a/". Empty
// text stays empty, since adding a slash would turn it into the root.
TEST(PathText, AddTrailingSlash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},      {"/", "/"},      {"///", "/"},
               {"/a", "/a/"}, {"/a\\", "/a/"}, {"/a/\\/", "/a/"}};
  for (const auto& c : cases) {
    PathString p = c.in;
    AddTrailingSlash(p);
    EXPECT_EQ(p, c.out) << c.in;
  }
}

// The name comes before the base in the arguments. Trailing slashes of the base are reduced to
// one, but a leading slash of the name is kept, hence "/a//b". An HFS base is also joined with a
// slash.
TEST(PathText, JoinPath) {
  struct Case {
    const char* name;
    const char* base;
    const char* out;
  } cases[] = {
      {"Foo", "", "Foo"},
      {"Foo", "/Library/", "/Library/Foo"},
      {"Foo", "/Library//", "/Library/Foo"},
      {"Foo", "/Library", "/Library/Foo"},
      {"/b", "/a", "/a//b"},
      {"Foo", "Disk:Folder", "Disk:Folder/Foo"},
  };
  for (const auto& c : cases) {
    // Starting from other text shows that the output is replaced, not appended to.
    PathString out = "junk";
    EXPECT_TRUE(JoinPath(out, c.name, c.base));
    EXPECT_EQ(out, c.out) << c.name << " + " << c.base;
  }
  PathString same = "/a";
  // Output and base are the same string here, so the base must not be lost before it has been
  // used.
  JoinPath(same, "b", same);
  EXPECT_EQ(same, "/a/b");
}

// Trailing slashes are ignored before the last component is cut, so "/a/b/" gives "/a". The root
// and a bare "Disk:" are their own parents, a single relative name has ".", and empty text stays
// empty even when a slash is asked for.
TEST(PathText, ParentPath) {
  struct Case {
    const char* path;
    const char* parent;
    const char* withSlash;
  } cases[] = {
      {"/a/b/c", "/a/b", "/a/b/"},
      {"/a/b/", "/a", "/a/"},
      {"/a", "/", "/"},
      {"/", "/", "/"},
      {"/a//b", "/a", "/a/"},
      {"x/y", "x", "x/"},
      {"x", ".", "./"},
      {"Disk:Folder:File", "Disk:Folder", "Disk:Folder/"},
      {"Disk:Folder", "Disk:", "Disk:/"},
      {"Disk:", "Disk:", "Disk:/"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetParentPath(c.path, false), c.parent) << c.path;
    EXPECT_EQ(GetParentPath(c.path, true), c.withSlash) << c.path;
  }
}

// A leading dot is treated in two ways: ".profile" keeps its whole name when the extension is
// stripped, yet GetExtension still reports "profile". The root is its own last component but
// becomes empty when stripped.
TEST(PathText, LastComponentAndExtension) {
  struct Case {
    const char* path;
    const char* last;
    const char* bare;
    const char* ext;
    const char* dotExt;
  } cases[] = {
      {"/x/archive.tar.gz", "archive.tar.gz", "archive.tar", "gz", ".gz"},
      {"/x/README", "README", "README", "", ""},
      {"/x/y/", "y", "y", "", ""},
      {"/x/.profile", ".profile", ".profile", "profile", ".profile"},
      {"/x/Name.app/", "Name.app", "Name", "app", ".app"},
      {"Disk:Folder:File.txt", "File.txt", "File", "txt", ".txt"},
      {"/", "/", "", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetLastComponent(c.path, false), c.last) << c.path;
    EXPECT_EQ(GetLastComponent(c.path, true), c.bare) << c.path;
    EXPECT_EQ(GetExtension(c.path, false), c.ext) << c.path;
    EXPECT_EQ(GetExtension(c.path, true), c.dotExt) << c.path;
  }
}

// The suffix brings its own dot, and an empty one just removes the extension. Only the last
// extension goes, so "rel/a.b.c" becomes "rel/a.b"; ".profile" counts as having none and gets the
// suffix added. A trailing slash is dropped.
TEST(PathText, ReplaceExtension) {
  struct Case {
    const char* path;
    const char* suffix;
    const char* out;
  } cases[] = {
      {"/x/a.txt", ".dat", "/x/a.dat"},
      {"/x/a.txt", "", "/x/a"},
      {"/x/Name.app/", "", "/x/Name"},
      {"/x/a", ".old", "/x/a.old"},
      {"/x/.profile", ".bak", "/x/.profile.bak"},
      {"rel/a.b.c", "", "rel/a.b"},
  };
  for (const auto& c : cases) {
    PathString p = c.path;
    ReplaceExtension(p, c.suffix);
    EXPECT_EQ(p, c.out) << c.path;
  }
}

TEST_F(BundlePaths, RelativePathsNameObjectsInTheBundle) {
  PathString bundle = GetBundleFolderPath();
  EXPECT_EQ(bundle, app_ + "/");
  EXPECT_EQ(MakeAbsolutePath("Contents/x"), app_ + "/Contents/x");
  EXPECT_EQ(MakeAbsolutePath("/abs"), "/abs");
  EXPECT_EQ(MakeAbsolutePath("Disk:x"), "Disk:x");
  PathString out;
  // A relative base is completed with the bundle folder, so joining "Foo" to "x" gives an absolute
  // path.
  JoinPath(out, "Foo", "x");
  EXPECT_EQ(out, app_ + "/x/Foo");
  EXPECT_TRUE(PathExists("Contents/Resources"));
  EXPECT_EQ(GetParentPath("x/y", false), "x") << "text operations keep a path relative";

  // A bundle reached through a link is its real folder.
  std::string link = dir_ / "Link.app";
  std::filesystem::create_directory_symlink(app_, link);
  // Replaces the path set in SetUp; the result must still name the link's target.
  platform::bundle::SetMainBundlePath(link);
  EXPECT_EQ(GetBundleFolderPath(), app_ + "/");
}

TEST_F(BundlePaths, LastComponentOfAnExistingObjectIsItsCatalogName) {
  std::filesystem::create_directories(dir_ / "Real/sub");
  // The object exists, so ".." is resolved on disk: the parent of Real/sub is Real. For the
  // missing folder below there is nothing to resolve, and the text ".." comes back.
  EXPECT_EQ(GetLastComponent(dir_ / "Real/sub/..", false), "Real");
  EXPECT_EQ(GetLastComponent(dir_ / "Real/sub/.", false), "sub");
  EXPECT_EQ(GetLastComponent(dir_ / "Missing/..", false), "..");
}
