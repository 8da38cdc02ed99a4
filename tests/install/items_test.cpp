/*
 * Reads install items from XML text, writes them back and installs them below a temporary folder,
 * comparing the tree, the text and the disk with what is expected. The fixture saves a snippet to
 * a file, reads its first element into an InstallItem and can write the tree out again, so the
 * parsing tests need only strings. The installing tests name whole paths below the environment's
 * folder, set up what already stands there, and then look at the files, the progress calls or the
 * listener's reports. One of them races a process of another user and is skipped unless run as
 * root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/ForkFile.h"
#include "install/InstallContext.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallItem.h"
#include "pack/DescriptionWriter.h"
#include "pack/XmlWriter.h"
#include "platform/fs/RemoveTree.h"
#include "support/OtherUserLoop.h"
#include "support/TestEnv.h"
#include "xml/XmlChildren.h"
#include "xml/XmlNode.h"
#include "xml/XmlReader.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own fixture object, and with it its own environment. env_ has to stay the
// first member: members are initialised in the order they are declared, and path_ is built from
// env_.dir().
class ItemsTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  std::string path_ = env_.dir() / "items.xml";
  XmlReader reader_;

  // The first element inside the root of text, read into a new top-level item.
  std::unique_ptr<InstallItem> ParseItem(const std::string& text) {
    // The same file is overwritten by each call, so a test may parse several texts one after the
    // other. The item returned does not need the text that came before.
    testenv::WriteFile(path_, "<xml>" + text + "</xml>");
    auto item = std::make_unique<InstallItem>();
    XmlNode root, element;
    XmlChildren children;
    EXPECT_TRUE(reader_.Open(path_));
    EXPECT_TRUE(reader_.GetRoot(root));
    root.GetChildren(children);
    EXPECT_TRUE(children.GetChild(0, element));
    item->Parse(element);
    return item;
  }

  // Gives the text WriteItem makes for the item alone, which ParseItem can take again as it is.
  std::string Written(InstallItem& item) {
    std::string out = env_.dir() / "written.xml";
    {
      // The inner block ends the writer's life before the file is read back, so the text read is
      // the finished one, closing wrapper included.
      XmlWriter writer;
      EXPECT_TRUE(writer.Open(out));
      WriteItem(writer, item);
    }
    // The wrapper is cut by fixed lengths, 20 characters in front and 8 behind: a file of 100
    // characters gives 72. A change to what the writer puts around an item must change these
    // numbers too.
    std::string text = testenv::ReadFile(out);
    // Without the wrapper lines.
    return text.substr(20, text.size() - 20 - 8);
  }
};

TEST_F(ItemsTest, ItemKeywordsAndTheirDefaults) {
  struct Case {
    const char* attributes;
    int location, domain, replace;
    const char* written;
  };
  // Keywords match only exactly. "Desktop", "NEVER", " custom" and "never " are all unknown, and
  // an unknown or absent keyword gives the default: location 1, domain 2, replace 1. Unknown
  // attributes such as other are passed over.
  const std::vector<Case> cases = {
      {"", 1, 2, 1, "location=\"application\" domain=\"current_user\" replace=\"always\""},
      {"location=\"custom\" domain=\"system\" replace=\"never\"", 0, 0, 0,
       "location=\"custom\" domain=\"system\" replace=\"never\""},
      {"location=\"desktop\" domain=\"all_users\" replace=\"if_newer\"", 2, 1, 2,
       "location=\"desktop\" domain=\"all_users\" replace=\"if_newer\""},
      {"location=\"screensaver\" domain=\"network\"", 3, 3, 1,
       "location=\"screensaver\" domain=\"network\" replace=\"always\""},
      {"location=\"startup\" domain=\"classic\"", 4, 4, 1,
       "location=\"startup\" domain=\"classic\" replace=\"always\""},
      {"location=\"shutdown\"", 5, 2, 1,
       "location=\"shutdown\" domain=\"current_user\" replace=\"always\""},
      {"location=\"Desktop\" domain=\"System\" replace=\"NEVER\" other=\"x\"", 1, 2, 1,
       "location=\"application\" domain=\"current_user\" replace=\"always\""},
      {"replace=\"never \" location=\" custom\"", 1, 2, 1,
       "location=\"application\" domain=\"current_user\" replace=\"always\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto item = ParseItem(std::string("<install_item ") + c.attributes + "/>");
    EXPECT_EQ(item->location, c.location);
    EXPECT_EQ(item->domain, c.domain);
    EXPECT_EQ(item->replace, c.replace);
    EXPECT_EQ(item->kind, InstallItem::kItem);
    // All three attributes are written even when the text read had none, so defaults become
    // explicit after one round.
    EXPECT_EQ(Written(*item), std::string("<install_item ") + c.written + ">\n</install_item>\n");
  }
  // Numbers without a keyword, above the range or below it, are written as empty strings and must
  // not index outside a table of names.
  InstallItem outOfRange;
  outOfRange.location = 9;
  outOfRange.domain = -1;
  outOfRange.replace = 3;
  EXPECT_EQ(Written(outOfRange),
            "<install_item location=\"\" domain=\"\" replace=\"\">\n</install_item>\n");
}

TEST_F(ItemsTest, FileAndFolderFields) {
  // One tree holding the awkward cases together: numbers over their field's width, a negative and
  // a non-numeric value, an empty and an absent payload name, a file inside a file, and elements
  // that do not belong in a folder.
  auto item = ParseItem(
      "<install_item>"
      "<install_folder name=\"A &amp; B&#x8e;\" fdflags=\"65537\">"
      "<install_file name=\"f\" file_type=\"4294967295\" creator_type=\"3292676932\" "
      "fdflags=\"16384\" dname=\"\" rname=\"data2.dat\"><install_file name=\"inner\"/>"
      "</install_file>"
      "<install_file name=\"bare\"/>"
      "<install_item/><other/>text"
      "</install_folder>"
      "<install_file name=\"t\" file_type=\"1095782476\" creator_type=\"-1\" fdflags=\"x\"/>"
      "</install_item>");
  ASSERT_EQ(item->children.size(), 2u);
  auto* folder = dynamic_cast<InstallFolder*>(item->children[0].get());
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->kind, InstallItem::kFolder);
  // The reference &#x8e; becomes the single byte 0x8e, not its two-byte UTF-8 form, so names are
  // kept as bytes.
  EXPECT_EQ(folder->name, "A & B\x8e");
  // 65537 is 0x10001, and cutting it to 16 bits leaves 1.
  EXPECT_EQ(folder->fdflags, 1);           // the low 16 bits
  ASSERT_EQ(folder->children.size(), 2u);  // install_item, other and text are ignored

  auto* file = dynamic_cast<InstallFile*>(folder->children[0].get());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->kind, InstallItem::kFile);
  EXPECT_EQ(file->file_type, 0xFFFFFFFFu);
  // 3292676932 is above 2147483647, the largest signed 32-bit number, so the codes have to be read
  // as unsigned.
  EXPECT_EQ(file->creator_type, 0xC4424344u);
  EXPECT_EQ(file->fdflags, 16384);
  // Whether a fork exists depends on the attribute being there, not on its value. That is why
  // hasData is kept apart from the name.
  EXPECT_TRUE(file->hasData);  // present, although empty
  EXPECT_EQ(file->DataName(), "");
  EXPECT_TRUE(file->hasResource);
  EXPECT_EQ(file->ResourceName(), "data2.dat");
  EXPECT_EQ(file->children.size(), 1u);  // read, counted, never installed or written

  auto* bare = dynamic_cast<InstallFile*>(folder->children[1].get());
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->file_type, 0u);
  EXPECT_EQ(bare->creator_type, 0u);
  EXPECT_EQ(bare->fdflags, 0);
  EXPECT_FALSE(bare->hasData);
  EXPECT_FALSE(bare->hasResource);

  auto* app = dynamic_cast<InstallFile*>(item->children[1].get());
  ASSERT_NE(app, nullptr);
  // 1095782476 is 0x4150504C, the four letters of APPL with the first in the highest byte. In the
  // same element -1 becomes 0xFFFFFFFF and the fdflags of "x" become 0.
  EXPECT_EQ(app->file_type, FourCC("APPL"));
  EXPECT_EQ(app->creator_type, 0xFFFFFFFFu);
  EXPECT_EQ(app->fdflags, 0);

  // The folder, f, the file inside f, bare and t make five. The item itself is not counted.
  EXPECT_EQ(item->CountDescendants(), 5);
  // The text shows the values as they are held, not as they were read: 65537 comes out as 1 and -1
  // as 4294967295. The file inside f is missing, although it was counted.
  EXPECT_EQ(Written(*item),
            "<install_item location=\"application\" domain=\"current_user\" replace=\"always\">\n"
            "<install_folder name=\"A &amp; B&#x8e;\" fdflags=\"1\" >\n"
            "<install_file name=\"f\" file_type=\"4294967295\" creator_type=\"3292676932\" "
            "fdflags=\"16384\" dname=\"\" rname=\"data2.dat\" />\n"
            "<install_file name=\"bare\" file_type=\"0\" creator_type=\"0\" fdflags=\"0\" />\n"
            "</install_folder>\n"
            "<install_file name=\"t\" file_type=\"1095782476\" creator_type=\"4294967295\" "
            "fdflags=\"0\" />\n"
            "</install_item>\n");
}

TEST_F(ItemsTest, WrittenNamesReadBackAsTheSameBytes) {
  InstallItem item;
  auto folder = std::make_unique<InstallFolder>();
  // Markup characters, both kinds of quotes, a carriage return and bytes that are not valid UTF-8
  // all have to survive. An unescaped carriage return would be read back as a line feed under the
  // rules of XML.
  folder->name = "<&\"'>\r\x80\xff\x8e";
  folder->fdflags = 65535;
  auto file = std::make_unique<InstallFile>();
  file->SetName("line\nfeed");
  // Only the top bit is set, so a signed step anywhere between writing and reading would show as a
  // changed number.
  file->file_type = 0x80000000u;
  file->creator_type = FourCC("ttxt");
  file->hasData = true;
  file->SetDataName("data1.dat");
  // The parent takes ownership, so file is null from here on and its fields have to be set before.
  folder->AddChild(std::move(file));
  item.AddChild(std::move(folder));

  std::string text = Written(item);
  auto back = ParseItem(text);
  ASSERT_EQ(back->children.size(), 1u);
  auto* folderBack = dynamic_cast<InstallFolder*>(back->children[0].get());
  ASSERT_NE(folderBack, nullptr);
  EXPECT_EQ(folderBack->name, "<&\"'>\r\x80\xff\x8e");
  EXPECT_EQ(folderBack->fdflags, 65535);
  auto* fileBack = dynamic_cast<InstallFile*>(folderBack->children[0].get());
  ASSERT_NE(fileBack, nullptr);
  EXPECT_EQ(fileBack->Name(), "linefeed");  // only line feeds are lost
  EXPECT_EQ(fileBack->file_type, 0x80000000u);
  EXPECT_EQ(fileBack->creator_type, FourCC("ttxt"));
  EXPECT_EQ(fileBack->DataName(), "data1.dat");
  // hasResource was never set, so no rname may be written: an empty one would read back as a fork
  // that is present.
  EXPECT_FALSE(fileBack->hasResource);
}

// A file's names, resource fork size and source share one block: setting any one, in
// any order, leaves the others as they were.
TEST(InstallFileFields, EachSetLeavesTheOthers) {
  const std::string longName(70000, 'n');  // longer than any 16-bit size
  struct Case {
    const char* what;
    std::string name, data, resource;
    int64_t resourceSize;
    std::string source;
    long packingSize;
  } cases[] = {
      {"nothing set", "", "", "", -1, "", 0},
      {"names only", "a.txt", "data1.dat", "", -1, "", 0},
      {"a resource fork", "Icon\r", "", "data2.dat", 12, "", 0},
      {"being packed", "b", "data3.dat", "data4.dat", 0, "/src/tree/b", 4096},
      {"a long name", longName, "data5.dat", "", -1, "/src/" + longName, 1},
  };
  for (const Case& c : cases) {
    for (int order = 0; order < 2; ++order) {
      InstallFile file;
      // Set to something else first, then to the case, the rare fields first or last.
      file.SetNames("old name", "old data", "old resource");
      // Starting from values that are not empty makes the later calls both shrink the block, as
      // for an empty name, and grow it, as for the name of 70000 characters.
      file.SetResourceSize(99);
      file.SetSource(HostPath("/old"), 7);
      // Sets the resource size and the source together, so that the same two calls can run before
      // the names or after them.
      auto rare = [&] {
        file.SetResourceSize(c.resourceSize);
        file.SetSource(HostPath(c.source), c.packingSize);
      };
      // With order 0 the three name calls must carry the rare fields along as the block changes;
      // with order 1 the rare fields must leave the finished names alone.
      if (order == 0) rare();
      file.SetName(c.name);
      file.SetDataName(c.data);
      file.SetResourceName(c.resource);
      if (order == 1) rare();
      SCOPED_TRACE(std::string(c.what) + (order == 0 ? ", rare fields first" : ", names first"));
      EXPECT_EQ(file.Name(), c.name);
      EXPECT_EQ(file.DataName(), c.data);
      EXPECT_EQ(file.ResourceName(), c.resource);
      // Reads one byte past the name's length, which must be a terminator, so that data() can also
      // serve as a C string.
      EXPECT_EQ(file.DataName().data()[c.data.size()], '\0');
      EXPECT_EQ(file.ResourceSize(), c.resourceSize);
      EXPECT_EQ(file.SourcePath().Bytes(), c.source);
      EXPECT_EQ(file.PackingSize(), c.packingSize);
    }
  }
}

TEST_F(ItemsTest, DeeplyNestedDescriptionDoesNotExhaustTheStack) {
  std::string text = "<install_item>";
  const int depth = 100000;
  // The folders are nested, not side by side, so each one adds a level for code that calls itself
  // once per child.
  for (int i = 0; i < depth; ++i) text += "<install_folder name=\"d\">";
  for (int i = 0; i < depth; ++i) text += "</install_folder>";
  text += "</install_item>";
  auto item = ParseItem(text);
  // Reading stops going deeper somewhere between 1000 and 100000 levels and still returns an item.
  // CountDescendants, and the destructor at the end, then also work on a tree of bounded depth.
  EXPECT_GT(item->CountDescendants(), 1000);
  EXPECT_LT(item->CountDescendants(), depth);
}

TEST_F(ItemsTest, InstallMakesOneProgressCallPerNode) {
  std::string base = env_.dir() / "custom";
  fs::create_directories(base);
  testenv::WriteFile(base + "/existing.txt", "kept");
  // Under location="custom" the names directly inside the item carry the whole path, while b.txt
  // inside the folder is named relative to it.
  auto item = ParseItem(
      "<install_item location=\"custom\" replace=\"never\">"
      "<install_file name=\"" +
      base +
      "/a.txt\"/>"
      "<install_file name=\"" +
      base +
      "/existing.txt\"/>"
      "<install_folder name=\"" +
      base +
      "/F\"><install_file name=\"b.txt\"/>"
      "<install_file name=\"..\"/><install_folder name=\"\"/></install_folder>"
      "</install_item>");
  // The network's Applications folder does not exist: that item fails, and it and its
  // child still make their calls.
  InstallItem missingFolder;
  missingFolder.domain = InstallItem::kNetwork;
  missingFolder.AddChild(std::make_unique<InstallFile>());

  int progressCalls = 0;
  InstallContext context;
  context.SetProgress([&progressCalls] { ++progressCalls; });
  // The calls are for a.txt, existing.txt, F, b.txt, "..", the folder without a name, and the
  // item. A node that cannot be installed under its name must still make its call, or progress
  // counted against the number of nodes would never reach its end.
  EXPECT_TRUE(item->Install(context, HostPath(), InstallItem::kAlways));
  EXPECT_EQ(progressCalls, 7);  // four files, two folders and the item
  // Two more calls, for the item and its one file, take the count from 7 to 9.
  EXPECT_FALSE(missingFolder.Install(context, HostPath(), InstallItem::kAlways));
  EXPECT_EQ(progressCalls, 9);

  EXPECT_TRUE(fs::is_regular_file(base + "/a.txt"));
  EXPECT_EQ(testenv::ReadFile(base + "/existing.txt"), "kept");
  EXPECT_TRUE(fs::is_regular_file(base + "/F/b.txt"));

  // A file without payloads is empty and keeps the type and creator it was made with.
  FileInfoChange info;
  ForkFile file;
  file.SetPath(base + "/a.txt");
  ASSERT_TRUE(file.GetFileFinderInfo(&info));
  EXPECT_EQ(info.fileType, FourCC("????"));
  EXPECT_EQ(info.fileCreator, FourCC("????"));

  // Another context is told nothing of it.
  EXPECT_TRUE(item->Install(HostPath(), InstallItem::kAlways));
  EXPECT_EQ(progressCalls, 9);
}

TEST_F(ItemsTest, FolderFinderFlagsAndReplacingAFolder) {
  std::string base = env_.dir() / "custom";
  testenv::WriteFile(base + "/F/old.txt", "old");
  // The order of the two matters. The pass under never needs old.txt in place and leaves it there,
  // and the pass under always then finds a folder with something in it to replace.
  for (const char* policy : {"never", "always"}) {
    SCOPED_TRACE(policy);
    auto item = ParseItem(std::string("<install_item location=\"custom\" replace=\"") + policy +
                          "\"><install_folder name=\"" + base +
                          "/F\" fdflags=\"1024\"><install_file name=\"new.txt\"/>"
                          "</install_folder></install_item>");
    // The 0 passed in is the number that "never" has, yet in the second pass the folder is
    // replaced. The item's own replace attribute decides, not the argument.
    EXPECT_TRUE(item->Install(HostPath(), 0));
    bool never = std::string(policy) == "never";
    EXPECT_EQ(fs::exists(base + "/F/old.txt"), never);
    EXPECT_TRUE(fs::exists(base + "/F/new.txt"));
    FolderInfoChange info;
    ForkFile folder;
    folder.SetPath(base + "/F");
    ASSERT_TRUE(folder.GetFolderFinderInfo(&info));
    // An existing folder kept under never keeps its own flags.
    EXPECT_EQ(info.finderFlags, never ? 0 : 1024);
  }
}

// What stands where a file is to go under replace="always": an empty folder goes as a
// file would, and the file is made; a folder that holds something, or is locked, stays.
TEST_F(ItemsTest, AFolderInAFilesPlace) {
  std::string base = env_.dir() / "custom";
  struct Case {
    const char* name;
    bool holdsAFile;
    bool locked;
    bool fileMade;
  } cases[] = {
      {"empty", false, false, true},
      {"full", true, false, false},
      {"locked", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string place = base + "/" + c.name;
    fs::create_directories(place);
    if (c.holdsAFile) testenv::WriteFile(place + "/inside", "kept");
    // Removing an empty folder takes write access to its parent, not to the folder itself, so
    // these bits alone would not stop a plain rmdir. The folder is expected to stay all the same.
    if (c.locked) fs::permissions(place, fs::perms::owner_read | fs::perms::owner_exec);
    auto item =
        ParseItem("<install_item location=\"custom\" replace=\"always\"><install_file name=\"" +
                  place + "\"/></install_item>");
    InstallContext context;
    // Install returns true even where the file could not be made. The failure of a single node
    // shows only in the context's count, checked below.
    EXPECT_TRUE(item->Install(context, HostPath(), InstallItem::kAlways));
    EXPECT_EQ(fs::is_regular_file(place), c.fileMade);
    EXPECT_EQ(context.FailedSoFar(), c.fileMade ? 0 : 1);
    if (c.holdsAFile) {
      EXPECT_EQ(testenv::ReadFile(place + "/inside"), "kept");
    }
  }
}

// A copy that was to replace the user's folder and is given up: every node written into
// it is told as not installed, in its own place, not the copy's.
TEST_F(ItemsTest, NodesOfACopyThatIsGivenUpAreNotInstalled) {
  std::string base = env_.dir() / "custom";
  testenv::WriteFile(base + "/F/old.txt", "old");
  // The file ._refused comes after sub and new.txt, so those two have already been written into
  // the copy when it fails.
  auto item = ParseItem(
      "<install_item location=\"custom\" replace=\"always\"><install_folder name=\"" + base +
      "/F\"><install_folder name=\"sub\"><install_file name=\"new.txt\"/>"
      "</install_folder><install_file name=\"._refused\"/></install_folder>"
      "</install_item>");
  std::vector<std::string> told;
  InstallContext context;
  // Everything needed is put into a string during the call, so nothing in told points back into
  // the report.
  context.SetListener([&](const NodeReport& report) {
    told.push_back(std::string(report.outcome == NodeOutcome::kFailed ? "failed " : "installed ") +
                   report.destination->Bytes() + " " + report.name->c_str());
  });
  EXPECT_TRUE(item->Install(context, HostPath(), InstallItem::kAlways));
  EXPECT_EQ(testenv::ReadFile(base + "/F/old.txt"), "old");
  // Children are told before their folder and the item comes last. F has its whole path as its
  // name and an empty destination, which gives the two spaces after "failed". The item has a
  // destination but an empty name, hence the space at its end.
  const std::vector<std::string> expected = {
      "failed " + base + "/F/sub new.txt", "failed " + base + "/F sub",
      "failed " + base + "/F ._refused",   "failed  " + base + "/F",
      "installed " + base + " ",  // a custom item is told in its first node's folder
  };
  EXPECT_EQ(told, expected);
  // new.txt, sub, ._refused and F are counted. The item itself is told as installed, so it adds
  // nothing.
  EXPECT_EQ(context.FailedSoFar(), 4);
}

// The nodes of a folder that could not be made are each told in their own folder.
TEST_F(ItemsTest, NodesBelowAFolderThatCouldNotBeMadeAreToldInTheirOwnFolders) {
  std::string base = env_.dir() / "custom";
  // A path cannot lead through a regular file, so F below it cannot be created, whoever runs the
  // test.
  testenv::WriteFile(base + "/blocker", "a file where a folder should be");
  auto item = ParseItem("<install_item location=\"custom\"><install_folder name=\"" + base +
                        "/blocker/F\"><install_folder name=\"sub\"><install_file name=\"x\"/>"
                        "</install_folder></install_folder></install_item>");
  std::vector<std::string> told;
  InstallContext context;
  context.SetListener([&](const NodeReport& report) {
    told.push_back(report.destination->Bytes() + " " + report.name->c_str());
  });
  EXPECT_TRUE(item->Install(context, HostPath(), InstallItem::kAlways));
  const std::string folder = base + "/blocker/F";
  // The file x is told in F/sub although neither folder ever existed, so the destinations come
  // from the description and not from the disk. The item's own place is the folder that was to
  // hold F, here the blocker itself.
  const std::vector<std::string> expected = {
      folder + "/sub x",
      folder + " sub",
      " " + folder,
      base + "/blocker ",
  };
  EXPECT_EQ(told, expected);
}

// Root installs, for the user it runs for (sudo), into a folder of theirs under never,
// while a process of that user swaps the folder, once it has been looked at, for a
// link to a folder only root may touch, as fast as it can: nothing is ever written
// there, and nothing temporary is left in the user's folders.
TEST_F(ItemsTest, AKeptFolderSwappedForALinkIsNeverWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's loop";
  using testenv::kNobody;
  // The other user has to pass through this folder to reach its home, which takes the search bit
  // for others.
  chmod(env_.dir().str().c_str(), 0755);
  const std::string home = env_.home();
  // Renaming F and putting a link in its place needs write access to the folder around it, so home
  // has to belong to the user whose loop does this.
  ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
  testenv::ScopedEnv sudo("SUDO_UID", std::to_string(kNobody));
  const std::string rootOnly = env_.dir() / "root-only";
  // Made by root with mode 0700, so the other user cannot put anything in it. Whatever turns up
  // there can only have come through the link, written by the install.
  ASSERT_EQ(mkdir(rootOnly.c_str(), 0700), 0);
  const std::string folder = home + "/F";
  const std::string aside = home + "/aside";
  auto item = ParseItem(
      "<install_item location=\"custom\" replace=\"never\"><install_folder name=\"" + folder +
      "\"><install_file name=\"a\"/><install_folder name=\"sub\">"
      "<install_file name=\"b\"/></install_folder></install_folder></install_item>");
  // Lists what the install left behind anywhere below home. The iterator does not follow links to
  // folders by default, so it stays within the user's own tree.
  auto temporaries = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
      std::string name = entry.path().filename();
      if (name.find(".installer-tmp-") != std::string::npos) found.push_back(entry.path());
    }
    return found;
  };
  // Whether the swap falls between the look at the folder and its use is chance, so the install is
  // tried many times, each time with a new folder owned by the user.
  for (int attempt = 0; attempt < 200; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    {
      // One round moves the folder aside, puts the link in its place, removes the link and moves
      // the folder back. The results are ignored, since a step may fail when the install changes
      // the same names meanwhile. The inner block ends the loop before anything is checked.
      testenv::OtherUserLoop other([&] {
        rename(folder.c_str(), aside.c_str());
        symlink(rootOnly.c_str(), folder.c_str());
        unlink(folder.c_str());
        rename(aside.c_str(), folder.c_str());
      });
      InstallContext context;
      // The result is not looked at, because the install may rightly succeed or fail depending on
      // when the swap happens. Only the two checks below must hold each time.
      item->Install(context, HostPath(), InstallItem::kNever);
    }
    ASSERT_TRUE(fs::is_empty(rootOnly));
    ASSERT_EQ(temporaries(), std::vector<std::string>());
    // What the user's loop left goes: the folder wherever it is, a link.
    for (const char* name : {"F", "aside"}) platform::fs::RemoveTree(home + "/" + name);
  }
}

}  // namespace
