/*
 * Checks the description format in both directions: packages built in memory are written and
 * compared with exact text, and text is parsed into packages whose settings and items are
 * inspected. Parsing goes through the fixture, which opens a file with the XML reader and hands
 * the installer element straight to the package, so the main bundle and Load play no part. Several
 * tests then write the parsed package again to show what was really stored. Payload names come
 * from a counter shared beyond a single package, so the tests that expect data1.dat depend on its
 * having been reset or not yet used.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/Payload.h"
#include "pack/DescriptionWriter.h"
#include "package/InstallerPackage.h"
#include "support/TestEnv.h"
#include "xml/XmlChildren.h"
#include "xml/XmlNode.h"
#include "xml/XmlReader.h"

namespace {

// The example description, exactly as the writer produces it.
const char kExample[] =
    "<xml version=\"1.0\">\n"
    "<installer steps=\"126\" min_os_version=\"0\" silent=\"0\" run_end_script=\"1\" >\n"
    "<install_item location=\"screensaver\" domain=\"current_user\" replace=\"always\">\n"
    "<install_folder name=\"Example.saver\" fdflags=\"0\" >\n"
    "<install_folder name=\"Contents\" fdflags=\"0\" >\n"
    "<install_file name=\"Info.plist\" file_type=\"1413830740\" creator_type=\"0\" "
    "fdflags=\"0\" dname=\"data1.dat\" />\n"
    "</install_folder>\n"
    "</install_folder>\n"
    "</install_item>\n"
    "</installer>\n"
    "\n"
    "</xml>\n";

class PackageTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  std::string path_ = env_.dir() / "installer.dat";
  XmlReader reader_;

  // Reads the installer element of text (the first child of the root) into package.
  void ParseInto(InstallerPackage& package, const std::string& text) {
    // A failing ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with a package that was neither cleared nor parsed.
    testenv::WriteFile(path_, text);
    ASSERT_TRUE(reader_.Open(path_));
    XmlNode root, installer;
    XmlChildren children;
    ASSERT_TRUE(reader_.GetRoot(root));
    root.GetChildren(children);
    // Index 0 is fixed, so the installer must be the first element under the root in any text
    // passed in.
    ASSERT_TRUE(children.GetChild(0, installer));
    package.Clear();
    package.ParseInstaller(installer);
  }
};

TEST_F(PackageTest, WritesTheExampleByteForByte) {
  InstallerPackage package;
  package.settings.steps = 126;
  package.settings.run_end_script = 1;
  // No replace rule is given here, and the expected text shows the default, "always". The package
  // keeps the item; the pointer is for filling it.
  InstallItem* item = package.AddItem(InstallItem::kScreenSaver, InstallItem::kCurrentUser);
  ASSERT_NE(item, nullptr);
  auto saver = std::make_unique<InstallFolder>();
  saver->name = "Example.saver";
  auto contents = std::make_unique<InstallFolder>();
  contents->name = "Contents";
  auto plist = std::make_unique<InstallFile>();
  plist->SetName("Info.plist");
  // The four characters are packed with the first in the highest byte: 0x54455854, which is the
  // 1413830740 in the expected text.
  plist->file_type = FourCC("TEXT");
  plist->hasData = true;
  // The expected text has data1.dat, so this must be the first name handed out since the counter
  // started or was last reset.
  plist->SetDataName(NextPayloadName());
  // The tree is filled from the inside out, since each move hands the node to its parent and
  // leaves the local pointer empty.
  contents->AddChild(std::move(plist));
  saver->AddChild(std::move(contents));
  item->AddChild(std::move(saver));

  ASSERT_TRUE(WriteDescription(package, HostPath(path_)));
  EXPECT_EQ(testenv::ReadFile(path_), kExample);
  // The two folders and the file; the item that holds them is not counted.
  EXPECT_EQ(package.CountNodes(), 3);
}

TEST_F(PackageTest, EmptyPackageAndUnwritablePath) {
  InstallerPackage package;
  ASSERT_TRUE(WriteDescription(package, HostPath(path_)));
  EXPECT_EQ(testenv::ReadFile(path_),
            "<xml version=\"1.0\">\n"
            "<installer steps=\"0\" min_os_version=\"0\" silent=\"0\" run_end_script=\"0\" >\n"
            "</installer>\n\n</xml>\n");
  // The writer must report failure both when the parent folder is missing, which it does not
  // create, and when the path is itself a folder.
  EXPECT_FALSE(WriteDescription(package, HostPath(env_.dir() / "missing/installer.dat")));
  EXPECT_FALSE(WriteDescription(package, HostPath(env_.dir().str())));
}

TEST_F(PackageTest, ExampleReadsBackAsWritten) {
  InstallerPackage package;
  ParseInto(package, kExample);
  EXPECT_EQ(package.settings.steps, 0x7E);
  EXPECT_EQ(package.settings.min_os_version, 0);
  EXPECT_EQ(package.settings.silent, 0);
  EXPECT_EQ(package.settings.run_end_script, 1);
  ASSERT_EQ(package.Items().size(), 1u);
  EXPECT_EQ(package.Items()[0]->location, InstallItem::kScreenSaver);
  EXPECT_EQ(package.CountNodes(), 3);
  // A second file, so the text compared is surely the writer's and not the input that ParseInto
  // stored.
  std::string again = env_.dir() / "again.dat";
  ASSERT_TRUE(WriteDescription(package, HostPath(again)));
  EXPECT_EQ(testenv::ReadFile(again), kExample);
}

TEST_F(PackageTest, SettingsFollowTheDecimalRule) {
  struct Case {
    const char* attributes;
    PackageSettings expected;
    const char* written;
  };
  // Reading stops at the first character that is not a decimal digit, so "0x7E" gives 0, while the
  // spaces around " 126 " do no harm. Attribute names are case-sensitive: STEPS is ignored and
  // steps stays 0. Values such as silent 2 are kept as they are, not reduced to 0 or 1.
  const std::vector<Case> cases = {
      {"", {0, 0, 0, 0}, "steps=\"0\" min_os_version=\"0\" silent=\"0\" run_end_script=\"0\""},
      {"steps=\"0x7E\" silent=\"2\" run_end_script=\"2\"",
       {0, 0, 2, 2},
       "steps=\"0\" min_os_version=\"0\" silent=\"2\" run_end_script=\"2\""},
      {"min_os_version=\"-1\" steps=\" 126 \"",
       {126, -1, 0, 0},
       "steps=\"126\" min_os_version=\"-1\" silent=\"0\" run_end_script=\"0\""},
      {"min_os_version=\"4128\" STEPS=\"2\"",
       {0, 4128, 0, 0},
       "steps=\"0\" min_os_version=\"4128\" silent=\"0\" run_end_script=\"0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    InstallerPackage package;
    ParseInto(package, std::string("<xml><installer ") + c.attributes + "/></xml>");
    EXPECT_EQ(package.settings.steps, c.expected.steps);
    EXPECT_EQ(package.settings.min_os_version, c.expected.min_os_version);
    EXPECT_EQ(package.settings.silent, c.expected.silent);
    EXPECT_EQ(package.settings.run_end_script, c.expected.run_end_script);
    ASSERT_TRUE(WriteDescription(package, HostPath(env_.dir() / "out.dat")));
    std::string text = testenv::ReadFile(env_.dir() / "out.dat");
    // The closing " >" is part of the search, so an extra attribute after the four would fail the
    // test too.
    EXPECT_NE(text.find(std::string("<installer ") + c.written + " >\n"), std::string::npos)
        << text;
  }
}

TEST_F(PackageTest, OnlyInstallItemsDirectlyInsideAreRead) {
  InstallerPackage package;
  ParseInto(package,
            "<xml><installer>"
            "<install_file name=\"ignored\"/>"
            "<install_item location=\"custom\"><install_file name=\"a\"/><install_file "
            "name=\"b\"/><install_file name=\"c\"/></install_item>"
            "<group><install_item/></group>"
            "<install_item><install_file name=\"d\"/><install_file name=\"e\"/><install_file "
            "name=\"f\"/></install_item>"
            "<install_item><install_folder name=\"F\"><install_file name=\"g\"/>"
            "<install_item/><install_file name=\"h\"/></install_folder></install_item>"
            "</installer></xml>");
  ASSERT_EQ(package.Items().size(), 3u);
  EXPECT_EQ(package.Items()[0]->location, InstallItem::kCustom);
  // Three files in each of the first two items, then F, g and h. The stray file, the item inside
  // group and the item inside F add nothing, and h is still read after that nested item.
  EXPECT_EQ(package.CountNodes(), 9);

  // Clearing deletes the items and sets everything back, payload names included.
  package.settings.silent = 1;
  // The name is thrown away; the call only moves the counter on, so that getting data1.dat again
  // below proves the reset.
  NextPayloadName();
  package.Clear();
  EXPECT_TRUE(package.Items().empty());
  EXPECT_EQ(package.settings.silent, 0);
  EXPECT_EQ(NextPayloadName(), "data1.dat");
}

}  // namespace
