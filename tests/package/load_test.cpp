// Loading and installing a package from the main bundle's installer.dat.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/InstallContext.h"
#include "install/Payload.h"
#include "pack/DescriptionWriter.h"
#include "package/InstallerPackage.h"
#include "platform/bundle/MainBundle.h"
#include "support/PackageText.h"
#include "support/TestEnv.h"
#include "xml/XmlStream.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Deflate;

// Each test gets a scratch bundle that is made the process's main bundle, which is where Load and
// InstallAll look for installer.dat and the payload files. SetUp writes no description, so a test
// starts without one.
class LoadTest : public ::testing::Test {
 protected:
  // This has to stay first: members are initialised in the order of declaration, and the paths
  // below are built from its folder.
  testenv::IsolatedEnv env_;
  std::string bundle_ = env_.dir() / "P.app";
  std::string resources_ = bundle_ + "/Contents/Resources";
  std::string installed_ = env_.dir() / "installed";

  void SetUp() override {
    fs::create_directories(resources_);
    fs::create_directories(installed_);
    platform::bundle::SetMainBundlePath(bundle_);
  }
  // The main bundle path outlives the fixture, so it is cleared here; otherwise a later test could
  // be pointed at this test's scratch folder.
  void TearDown() override { platform::bundle::SetMainBundlePath(""); }

  // The layout matches what the writer produces, down to the space before the bracket and the
  // blank line near the end, so a test can compare a rewritten file byte for byte. The root is an
  // ordinary element called xml, not an XML declaration.
  void WriteDescription(const std::string& installer, const std::string& body) {
    testenv::WriteFile(resources_ + "/installer.dat", "<xml version=\"1.0\">\n<installer " +
                                                          installer + " >\n" + body +
                                                          "</installer>\n\n</xml>\n");
  }
  // A custom item installing one file called name into the scratch folder.
  std::string CustomFile(const std::string& name, const std::string& extra = "") {
    // Without a dname in extra the file has no payload, yet installing it still creates it.
    return "<install_item location=\"custom\">\n<install_file name=\"" + installed_ + "/" + name +
           "\" " + extra + " />\n</install_item>\n";
  }
};

TEST_F(LoadTest, LoadFindsTheFirstInstallerElement) {
  InstallerPackage package;
  EXPECT_FALSE(package.Load());  // no installer.dat yet

  WriteDescription("steps=\"2\" silent=\"1\"", CustomFile("a") + CustomFile("b"));
  ASSERT_TRUE(package.Load());
  EXPECT_EQ(package.settings.steps, 2);
  EXPECT_EQ(package.Items().size(), 2u);
  // A second load replaces what the first read.
  ASSERT_TRUE(package.Load());
  EXPECT_EQ(package.Items().size(), 2u);

  // Only the first installer element counts.
  testenv::WriteFile(resources_ + "/installer.dat",
                     "<xml><other/><installer silent=\"3\"/><installer silent=\"4\"/></xml>");
  ASSERT_TRUE(package.Load());
  EXPECT_EQ(package.settings.silent, 3);
  EXPECT_TRUE(package.Items().empty());

  // In order: an empty file, an installer that is itself the root, one nested a level too deep, an
  // XML declaration before the root, and a root that is never closed.
  for (const char* text : {"", "<installer silent=\"1\"/>", "<xml><x><installer/></x></xml>",
                           "<?xml version=\"1.0\"?><xml><installer/></xml>", "<xml>"}) {
    SCOPED_TRACE(text);
    package.settings.silent = 5;
    testenv::WriteFile(resources_ + "/installer.dat", text);
    EXPECT_FALSE(package.Load());
    // The 5 set before loading must be gone: a failed load empties the package rather than leaving
    // the earlier settings and items in place.
    EXPECT_EQ(package.settings.silent, 0);
    EXPECT_EQ(package.settings.steps, 0);
    EXPECT_TRUE(package.Items().empty());
  }
}

TEST_F(LoadTest, SettingsSaturateAtTheEdgesOf32Bits) {
  struct Case {
    const char* value;
    SInt32 stored;
  };
  // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int
  // literal, so its negation would not be an int either.
  const std::vector<Case> cases = {
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"4294967296", 2147483647},  // cut to 32 bits it would be 0: not silent
      {"4294967297", 2147483647},  // cut to 32 bits it would be 1: the closing script
      {"99999999999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},
      {"-4294967295", -2147483647 - 1},  // cut to 32 bits it would be 1
      {"-99999999999999999999999999", -2147483647 - 1},
      {"1", 1},
      {"-1", -1},
  };
  InstallerPackage package;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string v = c.value;
    // The same text goes into all four settings, so each row checks the limit for every one of
    // them.
    WriteDescription("steps=\"" + v + "\" min_os_version=\"" + v + "\" silent=\"" + v +
                         "\" run_end_script=\"" + v + "\"",
                     "");
    // Read, then written and read back: the writer keeps what was stored.
    for (int pass = 0; pass < 2; ++pass) {
      // The second pass reads the file written at the end of the first. For "2147483648" the first
      // pass stores 2147483647, that number is written, and the second pass must read it back
      // unchanged.
      ASSERT_TRUE(package.Load());
      EXPECT_EQ(package.settings.steps, c.stored);
      EXPECT_EQ(package.settings.min_os_version, c.stored);
      EXPECT_EQ(package.settings.silent, c.stored);
      EXPECT_EQ(package.settings.run_end_script, c.stored);
      // The leading colons are needed: the fixture has a member of the same name, which would hide
      // the writer's function.
      ASSERT_TRUE(::WriteDescription(package, HostPath(resources_ + "/installer.dat")));
    }
  }
}

TEST_F(LoadTest, WrittenDescriptionLoadsAsTheSamePackage) {
  // Attributes stand in the writer's own order and form, since the comparison is by bytes. The
  // file_type of 2147483648 is one above the limit of the settings and must come back uncut, so
  // type codes do not follow the saturating rule.
  WriteDescription("steps=\"126\" min_os_version=\"-1\" silent=\"2\" run_end_script=\"1\"",
                   "<install_item location=\"screensaver\" domain=\"classic\" replace=\"never\">\n"
                   "<install_folder name=\"F&amp;&lt;&#x8e;\" fdflags=\"7\" >\n"
                   "<install_file name=\"x\" file_type=\"2147483648\" creator_type=\"1\" "
                   "fdflags=\"2\" dname=\"data1.dat\" rname=\"data2.dat\" />\n"
                   "</install_folder>\n</install_item>\n");
  std::string first = testenv::ReadFile(resources_ + "/installer.dat");
  InstallerPackage package;
  ASSERT_TRUE(package.Load());
  ASSERT_TRUE(::WriteDescription(package, HostPath(resources_ + "/installer.dat")));
  EXPECT_EQ(testenv::ReadFile(resources_ + "/installer.dat"), first);
}

TEST_F(LoadTest, ThePlainFormAndAnyOtherFormLoadAsTheSamePackage) {
  // Folders nested deeper than a description is read.
  std::string deep;
  // Five levels more than the limit, with a file at the very bottom, so that both ways of reading
  // must stop at the same depth.
  for (int i = 0; i < InstallItem::kMaxTreeDepth + 5; ++i) deep += "<install_folder name=\"d\">";
  deep += "<install_file name=\"bottom\"/>";
  for (int i = 0; i < InstallItem::kMaxTreeDepth + 5; ++i) deep += "</install_folder>";
  // Besides the two proper items this holds elements in places where they must be ignored: an
  // installer inside another element, a file inside a file, an item inside a folder, a file
  // outside any item and a second installer. Single quotes, a tab and a carriage return vary the
  // form without leaving the plain one.
  const std::string text =
      "<xml version=\"1.0\">\n<other><installer silent=\"9\"/></other>\n"
      "<installer steps=\"3\" silent=\"1\" >\n"
      "<install_item location=\"custom\" domain=\"system\" replace=\"if_newer\">\n"
      "<install_folder name=\"F&amp;&#x8e;\" fdflags=\"7\" mode=\"493\" mtime=\"-5\">"
      "<install_file name='x' file_type=\"2147483648\" creator_type=\"1\" fdflags=\"2\" "
      "dname=\"data1.dat\" rname=\"data2.dat\" mode=\"420\" mtime=\"1700000000\">"
      "<install_file name=\"inside a file\"/></install_file>\r\n"
      "\t<install_link name=\"l\" target=\"../x\" />"
      "<other><install_file name=\"not read\"/></other>"
      "<install_item><install_file name=\"not in its place\"/></install_item>"
      "</install_folder></install_item>\n"
      "<install_file name=\"not in an item\"/>\n"
      "<install_item location=\"application\">" +
      deep +
      "</install_item>\n</installer>\n"
      "<installer silent=\"2\"><install_item/></installer>\n</xml>\n";
  // A comment is outside the plain form: that copy is read through the reader's tree.
  std::string commented = text;
  commented.insert(commented.find("<install_link"), "<!-- a note -->");

  struct Reading {
    std::string written;
    int nodes = 0;
    size_t items = 0;
    SInt32 steps = 0;
    SInt32 silent = 0;
  };
  // Stores the description, confirms which way it will be read, then loads it and writes it out
  // again, so that two packages can be compared through their written text.
  auto load = [&](const std::string& description, bool plain) {
    const std::string path = resources_ + "/installer.dat";
    testenv::WriteFile(path, description);
    struct Ignore : XmlStream::Handler {
      void StartElement(const XmlNode&) override {}
      void EndElement() override {}
    } ignore;
    // Without this check both copies might take the same way through the loader, and comparing
    // them would prove nothing. The handler ignores the elements because only the result matters.
    EXPECT_EQ(XmlStream::Read(HostPath(path), ignore), plain);
    InstallerPackage package;
    EXPECT_TRUE(package.Load());
    const std::string out = env_.dir() / "written.dat";
    EXPECT_TRUE(::WriteDescription(package, HostPath(out)));
    return Reading{testenv::ReadFile(out), package.CountNodes(), package.Items().size(),
                   package.settings.steps, package.settings.silent};
  };
  const Reading streamed = load(text, true);
  const Reading tree = load(commented, false);
  EXPECT_TRUE(streamed.written == tree.written);  // thousands of lines: not printed
  EXPECT_EQ(streamed.nodes, tree.nodes);
  // F, x, l, all the d folders and the bottom file would make kMaxTreeDepth + 9 nodes. The total
  // is five lower because the chain is cut at the depth limit.
  EXPECT_EQ(streamed.nodes, 4 + InstallItem::kMaxTreeDepth);
  EXPECT_EQ(streamed.items, 2u);
  EXPECT_EQ(tree.items, 2u);
  EXPECT_EQ(streamed.steps, 3);
  // Neither 9, from the installer nested in another element, nor 2, from the second installer, may
  // win.
  EXPECT_EQ(streamed.silent, 1);
  EXPECT_EQ(tree.silent, 1);
}

struct Report {
  std::vector<int> codes;
  int nodeCalls = 0;
  std::string rewriteWith;  // installer.dat is replaced by this when the start is reported
  std::string path;
};

// The context pointer carries the Report. Replacing installer.dat during the start report changes
// the file after the package was loaded but before InstallAll reads it again, which lets the tests
// tell the two descriptions apart.
void RecordReport(int code, void* context) {
  auto* report = static_cast<Report*>(context);
  report->codes.push_back(code);
  if (code == InstallerPackage::kProgressStart && !report->rewriteWith.empty()) {
    testenv::WriteFile(report->path, report->rewriteWith);
  }
}

TEST_F(LoadTest, InstallAllReadsTheDescriptionAgainAndReportsStartAndEnd) {
  testenv::WriteFile(resources_ + "/data1.dat", Deflate("payload"));
  WriteDescription("silent=\"1\"", CustomFile("old"));
  InstallerPackage package;
  ASSERT_TRUE(package.Load());

  Report report;
  report.path = resources_ + "/installer.dat";
  report.rewriteWith = "<xml><installer>" + CustomFile("new", "dname=\"data1.dat\"") +
                       CustomFile("other") + "</installer></xml>";
  package.SetProgressCallback(RecordReport, &report);
  InstallContext context;
  context.SetProgress([&report] { ++report.nodeCalls; });
  EXPECT_TRUE(package.InstallAll(context));
  EXPECT_EQ(report.codes, (std::vector<int>{1, 3}));
  EXPECT_EQ(report.nodeCalls, 4);  // two files, two items
  // The description loaded first named this file; its absence shows that the second reading
  // replaced the items instead of adding to them.
  EXPECT_FALSE(fs::exists(installed_ + "/old"));
  EXPECT_EQ(testenv::ReadFile(installed_ + "/new"), "payload");
  EXPECT_TRUE(fs::exists(installed_ + "/other"));
  EXPECT_EQ(package.Items().size(), 2u);

  // Without installer.dat both reports are still made, and the package ends empty.
  fs::remove(resources_ + "/installer.dat");
  // Assigned in place because the callback still holds this object's address. The empty
  // rewriteWith also keeps the callback from creating installer.dat again.
  report = Report();
  EXPECT_TRUE(package.InstallAll());
  EXPECT_EQ(report.codes, (std::vector<int>{1, 3}));
  EXPECT_EQ(report.nodeCalls, 0);
  EXPECT_TRUE(package.Items().empty());

  // A null function stops the reports.
  package.SetProgressCallback(nullptr, &report);
  EXPECT_TRUE(package.InstallAll());
  // Still the two codes from the run before, so this last run added none.
  EXPECT_TRUE(report.codes.size() == 2u);
}

TEST_F(LoadTest, InstallAllWithoutReadingAgainInstallsWhatWasLoaded) {
  testenv::WriteFile(resources_ + "/data1.dat", Deflate("payload"));
  WriteDescription("silent=\"1\"", CustomFile("loaded", "dname=\"data1.dat\""));
  InstallerPackage package;
  ASSERT_TRUE(package.Load());
  Report report;
  report.path = resources_ + "/installer.dat";
  report.rewriteWith = "<xml><installer>" + CustomFile("later") + "</installer></xml>";
  package.SetProgressCallback(RecordReport, &report);
  InstallContext context;
  context.SetProgress([&report] { ++report.nodeCalls; });
  // The callback still swaps the file on disk at the start, but the items already in memory are
  // the ones installed.
  EXPECT_TRUE(package.InstallAll(context, /*readAgain=*/false));
  EXPECT_EQ(report.codes, (std::vector<int>{1, 3}));
  // One file and one item, each reported once.
  EXPECT_EQ(report.nodeCalls, 2);
  EXPECT_EQ(testenv::ReadFile(installed_ + "/loaded"), "payload");
  EXPECT_FALSE(fs::exists(installed_ + "/later"));
}

}  // namespace
