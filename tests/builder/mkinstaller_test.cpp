// mkinstaller run as its users run it: a tree with both forks and Finder information
// goes into a bundle and comes back identical through a silent installation by the
// real Installer; bad input is refused plainly and leaves nothing behind; bundles are
// listed and verified.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "support/IconFamilyWriter.h"
#include "support/MalformedDescriptions.h"

namespace {

using buildertest::Contains;
using buildertest::FileInfo;
using buildertest::FolderInfo;
using buildertest::Lines;
using buildertest::RunResult;
using buildertest::Snapshot;
using buildertest::WriteSidecar;
using testenv::ReadFile;
using testenv::WriteFile;
namespace fs = std::filesystem;

// Drives mkinstaller, and the Installer it packs, as separate programs and judges them by exit
// status, printed text and the files left on disk. Sources are written under src_ and bundles
// built under work_; Make runs the builder, Install runs a finished bundle, and Snapshot or
// ReadSidecar reads the results back. In these tests the builder exits with 0 when it succeeds and
// 2 when it refuses, while --verify gives 1 for a damaged bundle. The Installer's own status for a
// completed silent installation is 1. MakeSaver is the common source tree, and several tests rely
// on its exact names, flags and number of forks.
class Mkinstaller : public buildertest::MkinstallerTest {
 protected:
  // A saver with a data-only file, a file with both forks, a resource-only file, an
  // empty file, nested folders with Finder flags, and names outside ASCII.
  std::string MakeSaver() {
    // The accented letters are in composed form. Names come back composed from an installation, so
    // a decomposed spelling here would make the path comparison of the two snapshots fail.
    std::string saver = src_ + "/Fish \xC3\xA9t\xC3\xA9.saver";
    WriteFile(saver + "/Contents/Info.plist", "<plist/>\n");
    WriteSidecar(saver + "/Contents/Info.plist", FileInfo("TEXT", "ttxt", 0));
    // 70003 bytes, more than 65536, with a tail unlike the rest: a fork cut short or joined
    // wrongly at the end cannot compare equal.
    WriteFile(saver + "/Contents/MacOS/Fish", std::string(70000, 'f') + "\x01\x02\x03");
    // ListAndVerify searches the listing for exactly this type, creator and flags value (BNDL,
    // FiSh, 0x2000), so a change here must be made there too.
    WriteSidecar(saver + "/Contents/MacOS/Fish", FileInfo("BNDL", "FiSh", 0x2000),
                 "resource fork of fish");
    // The data fork is empty and the whole content sits in the sidecar's 5000-byte resource fork.
    // A builder that judged the file by its data alone would lose it.
    WriteFile(saver + "/Contents/Resources/Fish.rsrc", "");
    WriteSidecar(saver + "/Contents/Resources/Fish.rsrc", FileInfo("rsrc", "RSED", 0x0400),
                 std::string(5000, 'r'));
    // Two kinds of empty file: this one has no sidecar, the next has Finder information but no
    // bytes in either fork. Both must come back, though neither has content to pack.
    WriteFile(saver + "/Contents/Resources/empty", "");
    WriteFile(saver + "/Contents/Resources/Empty Document", "");
    WriteSidecar(saver + "/Contents/Resources/Empty Document", FileInfo("TEXT", "ttxt", 0x4000));
    // The name holds &, < and >, which must be escaped in the XML description, and the text ends
    // in CR LF, which must not be turned into another line ending.
    WriteFile(saver + "/Contents/Resources/Cr\xC3\xA8me & <br>.txt", "cr\xC3\xA8me\r\n");
    WriteSidecar(saver + "/Contents/Resources/Cr\xC3\xA8me & <br>.txt",
                 FileInfo("TEXT", "R*ch", 0x0800));
    // No file creates this folder by being written into it, so it survives only if folders are
    // recorded in their own right, along with their Finder flags.
    fs::create_directories(saver + "/Contents/Empty Folder");
    WriteSidecar(saver + "/Contents/Empty Folder", FolderInfo(0x4000));
    WriteSidecar(saver, FolderInfo(0x2000));
    WriteSidecar(saver + "/Contents", FolderInfo(0x0010));
    return saver;
  }
};

// Two items take different routes: the saver keeps its name and goes to the screen savers folder
// of HOME, the tool goes to Applications under the name given with --as. The saver can therefore
// be compared as a whole tree, while the tool is checked piece by piece under its new name.
TEST_F(Mkinstaller, TreeComesBackIdenticalThroughASilentInstallation) {
  std::string saver = MakeSaver();
  WriteFile(src_ + "/Tool", "#!/bin/sh\necho tool\n");
  WriteSidecar(src_ + "/Tool", FileInfo("APPL", "TooL", 0x0100), "tool resources");
  fs::create_directories(env_.home() + "/Applications");
  std::string bundle = work_ + "/Fish Installer.app";

  // Run without -q on purpose: the \"built\" line on the output and the line per packed file on
  // the error stream are both checked below, and the layout test shows that -q leaves the output
  // empty.
  RunResult made = Make({"-o", bundle, "--silent", "--jobs", "4", "--item", "screensaver", saver,
                         "--item", "application", "--as", "Renamed Tool", src_ + "/Tool"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(Contains(made.out, "built ")) << made.out;
  EXPECT_TRUE(Contains(made.err, "Fish.rsrc")) << "a line per packed file: " << made.err;

  RunResult installed = Install(bundle);
  // 1 is what the Installer returns when the silent installation went through; it does not follow
  // the builder's convention of 0.
  EXPECT_EQ(installed.status, 1) << installed.err;

  std::string installedSaver =
      env_.home() + "/Library/Screen Savers/" + fs::path(saver).filename().string();
  ASSERT_TRUE(fs::is_directory(installedSaver));
  // Equal sizes together with every wanted path being found mean that the two trees hold the same
  // set of paths, so extra files are caught as well as lost ones. The count check comes before
  // got[path] because operator[] on a map would insert an empty node for a missing path.
  auto want = Snapshot(saver);
  auto got = Snapshot(installedSaver);
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [path, node] : want) {
    ASSERT_TRUE(got.count(path)) << path;
    EXPECT_TRUE(got[path] == node) << path;
  }
  EXPECT_EQ(ReadFile(env_.home() + "/Applications/Renamed Tool"), "#!/bin/sh\necho tool\n");
  auto toolInfo = buildertest::ReadSidecar(env_.home() + "/Applications/Renamed Tool");
  EXPECT_EQ(toolInfo.finderInfo, FileInfo("APPL", "TooL", 0x0100));
  EXPECT_EQ(toolInfo.resourceFork, "tool resources");
  // The installation above ran with this temporary folder, so anything still in it was left by the
  // builder or the Installer.
  EXPECT_TRUE(fs::is_empty(env_.tmp())) << "no work folders are left";
}

// A build without the window layers says why it makes no interactive package, and still
// makes silent ones.
// The payloads are packed while the sources are still being read, on --jobs threads:
// the bundle is the same whatever their number.
TEST_F(Mkinstaller, BundlesAreTheSameOnAnyNumberOfThreads) {
  std::string saver = MakeSaver();
  for (int i = 0; i < 30; ++i) {
    // Sizes grow in steps of 997 bytes, from an empty f0 to 28913 bytes for f29, so that the
    // packing times differ between files. The letter starts again at 'a' with f26.
    WriteFile(src_ + "/Many/f" + std::to_string(i),
              std::string(static_cast<size_t>(i) * 997, static_cast<char>('a' + i % 26)));
  }
  // Holds the bundle of the first pass, made on one thread, as the reference. It is empty only
  // during that pass, which is how the loop below tells the passes apart.
  std::map<std::string, buildertest::Node> first;
  for (const char* jobs : {"1", "3", "8"}) {
    SCOPED_TRACE(jobs);
    // The folder differs for each pass but the bundle is B.app throughout: the bundle's own name
    // is written into its Info.plist, so different names would make the bundles differ for a
    // reason unrelated to threads.
    const std::string folder = work_ + "/jobs" + jobs;
    fs::create_directories(folder);
    RunResult made =
        Make({"-o", folder + "/B.app", "-q", "--silent", "--jobs", jobs, saver, src_ + "/Many"});
    ASSERT_EQ(made.status, 0) << made.err;
    auto bundle = Snapshot(folder + "/B.app");
    if (first.empty()) {
      first = bundle;
      // The saver gives 7 payloads, as ListAndVerify counts them, and Many gives 30, the empty f0
      // included: 7 + 30 = 37. A change to MakeSaver or to the loop above moves this number.
      EXPECT_EQ(bundle.count("Contents/Resources/data37.dat"), 1u);
    } else {
      EXPECT_TRUE(bundle == first);
    }
  }
}

// The reverse of the tests guarded by SKIP_WITHOUT_WINDOW_MODULE: it runs only where they are
// skipped. The same source is refused without --silent and accepted with it, so the refusal can
// only come from the kind of package.
TEST_F(Mkinstaller, WithoutTheWindowModuleOnlySilentPackagesAreMade) {
  if (buildertest::HaveWindowModule()) GTEST_SKIP() << "this build has the window module";
  WriteFile(src_ + "/a.txt", "a");
  RunResult refused = Make({"-o", work_ + "/I.app", "-q", src_ + "/a.txt"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(Contains(refused.err, "built without the window module")) << refused.err;
  EXPECT_FALSE(fs::exists(work_ + "/I.app"));
  RunResult silent = Make({"-o", work_ + "/S.app", "-q", "--silent", src_ + "/a.txt"});
  ASSERT_EQ(silent.status, 0) << silent.err;
  EXPECT_EQ(Install(work_ + "/S.app").status, 1);
}

// Follows each optional input to its fixed place in the bundle. The sources deliberately have
// other names (ReadMe, LICENSE, pic.png, icon.icns), since the builder must store them as
// ReadMe.txt, License.txt, splash.png and installer.icns whatever they were called.
TEST_F(Mkinstaller, BundleLayoutPlistAndDefaultStrings) {
  SKIP_WITHOUT_WINDOW_MODULE();
  WriteFile(src_ + "/a.txt", "a");
  WriteFile(src_ + "/ReadMe", "read me");
  WriteFile(src_ + "/LICENSE", "license");
  const std::string family = iconfixture::Family({{"ic07", iconfixture::SquarePng(128)}});
  WriteFile(src_ + "/icon.icns", family);
  // The eight bytes of the PNG signature, with the length given explicitly. The word \"rest\" that
  // follows is no PNG chunk, and the build still succeeds, so a splash is accepted by how it
  // begins and copied without being decoded.
  std::string pngSignature("\x89PNG\r\n\x1a\n", 8);
  WriteFile(src_ + "/pic.png", pngSignature + "rest");
  WriteFile(src_ + "/French.lproj/Localizable.strings", "\"2007\" = \"Continuer\";\n");
  std::string bundle = work_ + "/Out.app";

  RunResult made =
      Make({"-o", bundle, "-q", "--readme", src_ + "/ReadMe", "--license", src_ + "/LICENSE",
            "--splash", src_ + "/pic.png", "--icon", src_ + "/icon.icns", "--lproj",
            src_ + "/French.lproj", "--identifier", "org.example.out", src_ + "/a.txt"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(made.out.empty()) << made.out;
  std::string resources = bundle + "/Contents/Resources/";
  EXPECT_EQ(ReadFile(resources + "ReadMe.txt"), "read me");
  EXPECT_EQ(ReadFile(resources + "License.txt"), "license");
  EXPECT_EQ(ReadFile(resources + "splash.png"), pngSignature + "rest");
  EXPECT_EQ(ReadFile(resources + "installer.icns"), family);
  EXPECT_EQ(ReadFile(resources + "French.lproj/Localizable.strings"),
            "\"2007\" = \"Continuer\";\n");
  EXPECT_EQ(ReadFile(resources + "English.lproj/Localizable.strings"),
            ReadFile(TEST_SOURCE_DIR "/resources/English.lproj/Localizable.strings"));
  EXPECT_FALSE(fs::exists(resources + "fr.lproj")) << "the author's French replaces it";
  EXPECT_EQ(ReadFile(bundle + "/Contents/MacOS/Installer"), ReadFile(INSTALLER_PATH));
  // ReadFile compares content only; the execute permission is looked at separately, because a
  // bundle whose Installer cannot be run would otherwise pass.
  EXPECT_TRUE((fs::status(bundle + "/Contents/MacOS/Installer").permissions() &
               fs::perms::owner_exec) != fs::perms::none);

  std::string plist = ReadFile(bundle + "/Contents/Info.plist");
  // \"Out\" is the bundle's file name without .app, taken because no name was given; the
  // identifier is the one from the command line. The icon entry depends on --icon, and the second
  // build below shows it absent.
  for (const char* part :
       {"<key>CFBundleExecutable</key>", "<string>Installer</string>",
        "<string>org.example.out</string>", "<key>CFBundleName</key>", "<string>Out</string>",
        "<key>CFBundleDevelopmentRegion</key>", "<string>English</string>",
        "<key>CFBundlePackageType</key>", "<string>APPL</string>", "<key>CFBundleIconFile</key>",
        "<string>installer.icns</string>"}) {
    EXPECT_TRUE(Contains(plist, part)) << part << "\n" << plist;
  }
  // Read-me and license pages are chosen because their texts are given.
  EXPECT_TRUE(Contains(ReadFile(resources + "installer.dat"), "steps=\"102\"")) << "0x66";

  // An English table of the author's replaces the default one.
  WriteFile(src_ + "/English.lproj/Localizable.strings", "\"2007\" = \"Onward\";\n");
  // Builds over the same path with fewer options. Anything the first build put in and this one did
  // not ask for, such as the read-me or the icon entry, would show that old content had been
  // merged instead of replaced.
  made = Make({"-o", bundle, "-f", "-q", "--lproj", src_ + "/English.lproj", src_ + "/a.txt"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(ReadFile(resources + "English.lproj/Localizable.strings"), "\"2007\" = \"Onward\";\n");
  EXPECT_FALSE(fs::exists(resources + "ReadMe.txt")) << "--force replaced the whole bundle";
  EXPECT_FALSE(Contains(ReadFile(bundle + "/Contents/Info.plist"), "CFBundleIconFile"));
}

// A PNG given as the icon becomes the family of its one size; a family whose images are
// all of the older formats is kept, with a warning that the windows will show none.
TEST_F(Mkinstaller, APngIconBecomesAFamilyAndAFamilyWithoutPngIsWarnedOf) {
  SKIP_WITHOUT_WINDOW_MODULE();
  WriteFile(src_ + "/a.txt", "a");
  const std::string png = iconfixture::SquarePng(32);
  WriteFile(src_ + "/icon.png", png);
  // The entry's content is arbitrary text. It stands in a well-formed family but does not begin
  // like a PNG, which is what the warning depends on.
  const std::string old = iconfixture::Family({{"is32", "run-length pixels"}});
  WriteFile(src_ + "/old.icns", old);

  RunResult made =
      Make({"-o", work_ + "/Png.app", "-q", "--icon", src_ + "/icon.png", src_ + "/a.txt"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_FALSE(Contains(made.err, "--icon")) << made.err;
  EXPECT_EQ(ReadFile(work_ + "/Png.app/Contents/Resources/installer.icns"),
            iconfixture::Family({{"icp5", png}}));

  made = Make({"-o", work_ + "/Old.app", "-q", "--icon", src_ + "/old.icns", src_ + "/a.txt"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(Contains(made.err, "old.icns holds no PNG image")) << made.err;
  EXPECT_EQ(ReadFile(work_ + "/Old.app/Contents/Resources/installer.icns"), old);
}

// How many texts the English table has.
size_t ShippedKeyCount() {
  std::string table = ReadFile(TEST_SOURCE_DIR "/resources/English.lproj/Localizable.strings");
  size_t count = 0;
  for (size_t at = table.find("\n\""); at != std::string::npos; at = table.find("\n\"", at + 1)) {
    ++count;
  }
  return count;
}

// Every bundle carries the shipped translations of the installer's own texts, unless its
// author picks some, drops them, or gives a table of the same language.
TEST_F(Mkinstaller, ShippedTranslationsComeWithEveryBundle) {
  SKIP_WITHOUT_WINDOW_MODULE();
  WriteFile(src_ + "/a.txt", "a");
  // Only one key, so the table lacks all the shipped texts but one; the expected warning below
  // therefore counts ShippedKeyCount() - 1.
  WriteFile(src_ + "/Portuguese.lproj/Localizable.strings", "\"2007\" = \"Seguir\";\n");
  WriteFile(src_ + "/ja.lproj/ReadMe.txt", "read me");
  const std::vector<std::string> all = {"English", "de",    "es", "fr",     "it",
                                        "ja",      "pt-BR", "ru", "zh-Hans"};
  // A language may be named by its code, with an underscore for the hyphen, or by its English
  // name: pt_BR selects pt-BR, Russian selects ru and en selects English. English appears in every
  // expected list, since it stays even when no translations are wanted.
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::string> folders;  // with a shipped table
  } cases[] = {
      {"all by default", {}, all},
      {"a chosen few, by any of their names",
       {"--languages", "ja,pt_BR,Russian,en"},
       {"English", "ja", "pt-BR", "ru"}},
      {"none", {"--no-default-languages"}, {"English"}},
      {"none, as an empty list", {"--languages", ""}, {"English"}},
  };
  for (const Case& c : cases) {
    // All cases build over one path with -f. The first leaves all nine tables there, so a later
    // case that expects fewer also proves that the old ones are gone.
    std::string bundle = work_ + "/Out.app";
    std::vector<std::string> args = {"-o", bundle, "-f", "-q", src_ + "/a.txt"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult made = Make(args);
    ASSERT_EQ(made.status, 0) << c.what << ": " << made.err;
    std::string resources = bundle + "/Contents/Resources/";
    for (const auto& language : all) {
      std::string table = resources + language + ".lproj/Localizable.strings";
      // Presence is compared with the expected value both ways, so a table that should have been
      // left out fails the case just as a missing one does.
      bool wanted = std::find(c.folders.begin(), c.folders.end(), language) != c.folders.end();
      EXPECT_EQ(fs::exists(table), wanted) << c.what << ": " << language;
      if (wanted) {
        EXPECT_EQ(ReadFile(table), ReadFile(std::string(TEST_SOURCE_DIR "/resources/") + language +
                                            ".lproj/Localizable.strings"))
            << language;
      }
    }
  }

  // The author's Portuguese table replaces the shipped Brazilian one; a folder of the
  // author's without a table gets the shipped one beside its own files.
  std::string bundle = work_ + "/Own.app";
  // Portuguese.lproj and pt-BR.lproj are spelled differently but count as the same language, so
  // only the author's stays. German, which the author did not touch, still comes along.
  RunResult made = Make({"-o", bundle, "-q", "--lproj", src_ + "/Portuguese.lproj", "--lproj",
                         src_ + "/ja.lproj", src_ + "/a.txt"});
  ASSERT_EQ(made.status, 0) << made.err;
  // The author hears which texts the table lacks.
  EXPECT_TRUE(Contains(made.err, "Portuguese.lproj: Localizable.strings lacks " +
                                     std::to_string(ShippedKeyCount() - 1) +
                                     " of the installer's texts (1000, 1001, 1002, 1003, 1004 "
                                     "...): those show in English"))
      << made.err;
  std::string resources = bundle + "/Contents/Resources/";
  EXPECT_FALSE(fs::exists(resources + "pt-BR.lproj"));
  EXPECT_EQ(ReadFile(resources + "Portuguese.lproj/Localizable.strings"),
            "\"2007\" = \"Seguir\";\n");
  EXPECT_EQ(ReadFile(resources + "ja.lproj/ReadMe.txt"), "read me");
  EXPECT_EQ(ReadFile(resources + "ja.lproj/Localizable.strings"),
            ReadFile(TEST_SOURCE_DIR "/resources/ja.lproj/Localizable.strings"));
  EXPECT_TRUE(fs::exists(resources + "de.lproj/Localizable.strings"));

  // A table that is not one would show nothing of its own: the author is told.
  WriteFile(src_ + "/Broken.lproj/Localizable.strings", "\"2007\" = \"Weiter\"");
  made =
      Make({"-o", work_ + "/Broken.app", "-q", "--lproj", src_ + "/Broken.lproj", src_ + "/a.txt"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(Contains(made.err,
                       "Broken.lproj: Localizable.strings is not a well-formed "
                       "strings table: none of its texts will show"))
      << made.err;
}

// Every refusal must look the same: status 2, one line on the error stream that starts with the
// program's name and contains the reason, no output and an empty temporary folder. Most cases aim
// at the same A.app, so a bundle left by one of them would disturb the next.
TEST_F(Mkinstaller, BadInputIsRefusedPlainlyAndLeavesNothing) {
  SKIP_WITHOUT_WINDOW_MODULE();
  WriteFile(src_ + "/a.txt", "a");
  fs::create_directories(src_ + "/Odd");
  WriteFile(src_ + "/Other/x", "x");
  // Links that lead a source to the output's folder: the source itself, and a link
  // inside a source followed with --follow-links.
  fs::create_directory_symlink(src_ + "/Other", src_ + "/ToOther");
  WriteFile(src_ + "/Linked/y", "y");
  // Linked/out leads into Other, so an output in Other lies inside the source Linked only when
  // links are followed; the case that uses it passes --follow-links.
  fs::create_directory_symlink(src_ + "/Other", src_ + "/Linked/out");
  // The name is made of the euro sign, the trade mark sign and the interrobang. Mac OS Roman has
  // the first two, so a single character it lacks is enough to refuse the name.
  WriteFile(src_ + "/Odd/\xE2\x82\xAC\xE2\x84\xA2\xE2\x80\xBD", "a name Mac OS Roman lacks");
  WriteFile(src_ + "/icon48.png", iconfixture::SquarePng(48));
  // A folder that has a bundle's name but none of its content. It must be refused both without
  // --force and with it, and the keep file is read at the end to show that neither attempt touched
  // it.
  fs::create_directories(work_ + "/Exists.app");
  WriteFile(work_ + "/Exists.app/keep", "keep");
  std::string locked = env_.dir() / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  // Permission bits do not stop root, so the test finds out by trying to create a file in the
  // folder. If that works, the folder is not really locked and the check for an unwritable output
  // is left out.
  bool asRoot = fs::exists(locked) && [&] {
    std::string probe = locked + "/probe";
    bool writable = static_cast<bool>(std::ofstream(probe));
    fs::remove(probe);
    return writable;
  }();

  // An empty output means that absence is not checked, as where Exists.app was there beforehand.
  // Where the command line reaches the folder through a link, output names the real place:
  // ToOther/In.app is looked for as Other/In.app.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string reason;
    std::string output;
  } cases[] = {
      {"missing source",
       {"-o", work_ + "/A.app", src_ + "/nope"},
       "nope: no such file",
       work_ + "/A.app"},
      {"unknown keyword",
       {"-o", work_ + "/A.app", "--item", "application", "--replace", "maybe", src_ + "/a.txt"},
       "--replace maybe",
       work_ + "/A.app"},
      {"output exists", {"-o", work_ + "/Exists.app", src_ + "/a.txt"}, "--force", ""},
      {"no such folder", {"-o", work_ + "/no/A.app", src_ + "/a.txt"}, "no such folder", ""},
      {"name outside Mac OS Roman in a folder",
       {"-o", work_ + "/A.app", src_ + "/Odd"},
       "Odd/\xE2\x82\xAC\xE2\x84\xA2\xE2\x80\xBD: the name cannot be written in Mac OS Roman",
       work_ + "/A.app"},
      {"name outside Mac OS Roman given",
       {"-o", work_ + "/A.app", src_ + "/Odd/\xE2\x82\xAC\xE2\x84\xA2\xE2\x80\xBD"},
       "cannot be written in Mac OS Roman",
       work_ + "/A.app"},
      {"missing read-me",
       {"-o", work_ + "/A.app", "--readme", src_ + "/no.txt", src_ + "/a.txt"},
       "--readme",
       work_ + "/A.app"},
      {"splash not a picture",
       {"-o", work_ + "/A.app", "--splash", src_ + "/a.txt", src_ + "/a.txt"},
       "not a PNG picture",
       work_ + "/A.app"},
      {"icon neither a family nor a picture",
       {"-o", work_ + "/A.app", "--icon", src_ + "/a.txt", src_ + "/a.txt"},
       "neither an icon family (.icns) nor a PNG picture",
       work_ + "/A.app"},
      {"icon of a size no family has",
       {"-o", work_ + "/A.app", "--icon", src_ + "/icon48.png", src_ + "/a.txt"},
       "icon48.png: a PNG of 48x48 pixels: an icon is square, 16, 32, 64",
       work_ + "/A.app"},
      {"missing installer",
       {"-o", work_ + "/A.app", "--installer", src_ + "/none", src_ + "/a.txt"},
       "no such Installer",
       work_ + "/A.app"},
      {"--force over a folder that is not a bundle",
       {"-o", work_ + "/Exists.app", "--force", src_ + "/a.txt"},
       "Exists.app is not an installer bundle",
       ""},
      {"output inside a source",
       {"-o", src_ + "/Other/In.app", src_ + "/Other"},
       "the output is inside the source",
       src_ + "/Other/In.app"},
      {"a source that is a link to the output's folder",
       {"-o", src_ + "/Other/In.app", src_ + "/ToOther"},
       "the output is inside the source",
       src_ + "/Other/In.app"},
      {"a source that holds the output's folder through a link",
       {"-o", src_ + "/ToOther/In.app", src_},
       "the output is inside the source",
       src_ + "/Other/In.app"},
      {"a followed link to the output's folder",
       {"-o", src_ + "/Other/In.app", "--follow-links", src_ + "/Linked"},
       "the output is inside the source",
       src_ + "/Other/In.app"},
      {"unknown language",
       {"-o", work_ + "/A.app", "--languages", "fr,tlh", src_ + "/a.txt"},
       "--languages tlh: no translation of that language is shipped",
       work_ + "/A.app"},
      {"two language choices",
       {"-o", work_ + "/A.app", "--languages", "fr", "--no-default-languages", src_ + "/a.txt"},
       "give --languages or --no-default-languages, and only once",
       work_ + "/A.app"},
      {"two sources of one name",
       {"-o", work_ + "/A.app", "--item", "application", src_ + "/a.txt", "--as", "a.txt",
        src_ + "/Other"},
       "also named a.txt",
       work_ + "/A.app"},
  };
  for (const Case& c : cases) {
    RunResult result = Make(c.args);
    EXPECT_EQ(result.status, 2) << c.what;
    ASSERT_EQ(Lines(result.err).size(), 1u) << c.what << ": " << result.err;
    EXPECT_TRUE(Contains(result.err, c.reason)) << c.what << ": " << result.err;
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(result.err.rfind("mkinstaller: ", 0), 0u) << result.err;
    if (!c.output.empty()) {
      EXPECT_FALSE(fs::exists(c.output)) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(env_.tmp())) << c.what;
  }
  EXPECT_EQ(ReadFile(work_ + "/Exists.app/keep"), "keep");

  if (!asRoot) {
    RunResult result = Make({"-o", locked + "/A.app", src_ + "/a.txt"});
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(Contains(result.err, "cannot write into")) << result.err;
    EXPECT_FALSE(fs::exists(locked + "/A.app"));
    EXPECT_TRUE(fs::is_empty(env_.tmp()));
  }
  // Gives back full permissions, so that the folder can be entered and deleted normally when the
  // test's files are cleared away.
  fs::permissions(locked, fs::perms::owner_all);
}

// Where the bundle is kept and what the user's folders are called decide nothing: a
// tree copied from a Mac (decomposed names, forks in sidecars) is built from a working
// folder named in another script, with relative paths, and installs byte for byte into
// the Applications folders of a HOME and an INSTALLER_ROOT named alike (TMPDIR too).
TEST_F(Mkinstaller, StrangersFoldersDecideNothing) {
  // The last name is split into two literals because a hex escape takes in all hex digits that
  // follow: \"\\x81chargements\" would read the c as part of the number.
  const std::string folders[] = {
      "\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89",  // Japanese
      "\xCE\x9B\xCE\xAE\xCF\x88\xCE\xB5\xCE\xB9\xCF\x82",                          // Greek
      "\xF0\x9F\x93\xA6 Box",                                                      // emoji
      "Te\xCC\x81le\xCC\x81"
      "chargements",  // decomposed
  };
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    std::string top = env_.dir() / folder;
    std::string home = top + "/" + folder + " home";
    std::string work = top + "/" + folder + " work";
    std::string root = top + "/" + folder + " root";
    std::string tmp = top + "/" + folder + " tmp";
    // The two destinations: App goes to Applications in HOME, and the application for all users
    // goes to opt under INSTALLER_ROOT.
    fs::create_directories(home + "/Applications");
    fs::create_directories(root + "/opt");
    fs::create_directories(tmp);
    WriteFile(work + "/App/Cafe\xCC\x81.txt", "caf\xC3\xA9\n");
    WriteSidecar(work + "/App/Cafe\xCC\x81.txt", FileInfo("TEXT", "ttxt", 0x0100), "resources");
    WriteFile(work + "/App/Re\xCC\x81sume\xCC\x81s/O\xCC\x88l", "oil");
    WriteFile(work + "/Shared tool", "tool");
    std::vector<std::pair<std::string, std::string>> env = {
        {"HOME", home}, {"TMPDIR", tmp}, {"INSTALLER_ROOT", root}};

    // The shell gets the working folder as $0 and the command as $@, so the folder's name is never
    // parsed as script text. The cd must come first, because Out.app, App and Shared tool are
    // relative paths.
    RunResult made = buildertest::Run(
        {"sh", "-c", "cd \"$0\" && exec \"$@\"", work, MKINSTALLER_PATH, "-o", "Out.app",
         "--silent", "--bundle-version", "1.0", "--readme", "App/Cafe\xCC\x81.txt", "App", "--item",
         "application", "--domain", "all_users", "Shared tool"},
        work_, env);
    ASSERT_EQ(made.status, 0) << made.err;
    // Its one warning: the user's application beside one for all users.
    const size_t warning = made.err.find(
        "mkinstaller: warning: the package mixes items for the "
        "current user with items for all users");
    EXPECT_NE(warning, std::string::npos) << made.err;
    // The second search starts 20 characters on, just past the first \"warning\": \"mkinstaller:
    // \" takes 13 characters and the word 7. Finding nothing more means that there was only one.
    EXPECT_EQ(made.err.find("warning", warning + 20), std::string::npos) << made.err;
    RunResult verified =
        buildertest::Run({MKINSTALLER_PATH, "--verify", work + "/Out.app"}, work_, env);
    EXPECT_EQ(verified.status, 0) << verified.err;
    RunResult installed =
        buildertest::Run({work + "/Out.app/Contents/MacOS/Installer"}, work_, env);
    EXPECT_EQ(installed.status, 1) << installed.err;

    // Names stored in the package install in their composed form.
    std::string app = home + "/Applications/App";
    // Stored as e followed by a combining accent in the source, read here as the single character
    // U+00E9. The sidecar has to follow the file to its composed name, or the Finder information
    // and resource fork would be lost.
    EXPECT_EQ(ReadFile(app + "/Caf\xC3\xA9.txt"), "caf\xC3\xA9\n");
    auto info = buildertest::ReadSidecar(app + "/Caf\xC3\xA9.txt");
    EXPECT_EQ(info.finderInfo, FileInfo("TEXT", "ttxt", 0x0100));
    EXPECT_EQ(info.resourceFork, "resources");
    EXPECT_EQ(ReadFile(app + "/R\xC3\xA9sum\xC3\xA9s/\xC3\x96l"), "oil");
    EXPECT_EQ(ReadFile(work + "/Out.app/Contents/Resources/ReadMe.txt"), "caf\xC3\xA9\n");
    EXPECT_EQ(ReadFile(root + "/opt/Shared tool"), "tool");
    // Only the folder the user has: no twin spelled another way was made beside it.
    std::vector<std::string> tops;
    for (const auto& entry : fs::directory_iterator(top)) {
      tops.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no particular order. After the shared prefix, home,
    // root, tmp and work are already in sorted order in the expected list.
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(tops, (std::vector<std::string>{folder + " home", folder + " root", folder + " tmp",
                                              folder + " work"}));
  }
}

// A name that could not come back unchanged stops the build instead of being altered silently.
// This holds for names found inside a folder, names given on the command line, names given with
// --as and the name of the bundle itself.
TEST_F(Mkinstaller, NamesTheFormatCannotCarryAreRefusedNotChanged) {
  SKIP_WITHOUT_WINDOW_MODULE();
  // Two separate files to a file system that keeps the bytes of names, but one and the same name
  // once composed: installed, one would overwrite the other.
  WriteFile(src_ + "/Both/Caf\xC3\xA9", "composed");
  WriteFile(src_ + "/Both/Cafe\xCC\x81", "decomposed");
  WriteFile(src_ + "/Feed/line\nfeed", "x");
  WriteFile(src_ + "/Tab/a\tb", "x");
  WriteFile(src_ + "/top\nname", "x");
  WriteFile(src_ + "/Good/ok.txt", "x");
  WriteFile(src_ + "/Temp/.installer-tmp-1-2", "x");
  // All the reasons must appear in the same single line of the message. Control characters are
  // shown in caret notation, the code plus 0x40: line feed 0x0A becomes ^J and tab 0x09 becomes
  // ^I. Printed raw, the line feed would split the message and fail the check for one line.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> reasons;
    std::string output = "A.app";
  } cases[] = {
      {"both spellings in one folder",
       {src_ + "/Both"},
       {"Both: holds both Cafe\xCC\x81 (decomposed) and Caf\xC3\xA9,", "under one name"}},
      {"a line feed inside", {src_ + "/Feed"}, {"Feed/line^Jfeed", "control character"}},
      {"a tab inside", {src_ + "/Tab"}, {"Tab/a^Ib", "control character"}},
      {"a line feed in a name given", {src_ + "/top\nname"}, {"top^Jname", "control character"}},
      {"a line feed in --as", {"--as", "a\nb", src_ + "/Tab"}, {"--as", "control character"}},
      {"a name the Installer keeps for its own",
       {src_ + "/Temp/.installer-tmp-1-2"},
       {"Temp/.installer-tmp-1-2", "reserved for the installer's temporary objects"}},
      {"a line feed in the bundle's name",
       {src_ + "/Good"},
       {"the bundle's name holds a control character"},
       "A\nB.app"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"-o", work_ + "/" + c.output};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult result = Make(args);
    EXPECT_EQ(result.status, 2);
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    for (const std::string& reason : c.reasons) {
      EXPECT_TRUE(Contains(result.err, reason)) << result.err;
    }
    EXPECT_FALSE(fs::exists(work_ + "/" + c.output));
  }
}

// Unreadable texts do not stop a build: each case exits with 0 and differs only in its warnings.
// The packages are silent ones, so the test also runs in a build without the window module.
TEST_F(Mkinstaller, TextsThatCannotBeShownAsWrittenAreWarnedAbout) {
  WriteFile(src_ + "/a.txt", "a");
  // A byte order mark followed by UTF-8, which must pass without a warning. The literal is split
  // because the C of Caf is a hex digit and would be drawn into the last escape.
  WriteFile(src_ + "/good.txt",
            "\xEF\xBB\xBF"
            "Caf\xC3\xA9");
  // 0x8E is an accented e in Mac OS Roman and cannot stand alone in UTF-8, so this text is
  // accepted only if the older encoding is tried. In broken.txt below, valid UTF-8 is followed by
  // 0xFF, which never occurs in UTF-8, and that mixture is warned about.
  WriteFile(src_ + "/roman.txt", "Caf\x8E");
  WriteFile(src_ + "/broken.txt", "Caf\xC3\xA9 \xFF");
  // The explicit length keeps all three bytes; without it the string would end at the NUL and the
  // case would test the plain text \"a\".
  WriteFile(src_ + "/nul.txt", std::string("a\0b", 3));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string warning;  // empty: none
  } cases[] = {
      {"UTF-8 and Mac OS Roman texts",
       {"--readme", src_ + "/good.txt", "--license", src_ + "/roman.txt"},
       ""},
      {"UTF-8 with a broken byte", {"--readme", src_ + "/broken.txt"}, "--readme "},
      {"a NUL in a licence", {"--license", src_ + "/nul.txt"}, "--license "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"-o",       work_ + "/A.app",   "--force",
                                     "--silent", "--bundle-version", "1.0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(src_ + "/a.txt");
    RunResult result = Make(args);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> warnings;
    for (const std::string& line : Lines(result.err)) {
      // The build runs without -q, so the error stream also has lines about packed files; only
      // those with the warning prefix count.
      if (line.rfind("mkinstaller: warning: ", 0) == 0) warnings.push_back(line);
    }
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty()) << result.err;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << result.err;
      EXPECT_TRUE(Contains(warnings[0], c.warning)) << warnings[0];
    }
  }
}

// Takes one bundle from good to damaged in stages: listed and verified whole, then with four
// spoiled payloads, then without its Installer and description. The stages build on each other, so
// their order matters.
TEST_F(Mkinstaller, ListAndVerify) {
  SKIP_WITHOUT_WINDOW_MODULE();
  std::string saver = MakeSaver();
  std::string bundle = work_ + "/L.app";
  RunResult made =
      Make({"-o", bundle, "-q", "--steps", "install,finish", "--closing-script", "--min-os-version",
            "10.3", "--identifier", "org.example.saver", "--bundle-version", "2.1", "--item",
            "screensaver", "--domain", "all_users", "--replace", "never", saver});
  ASSERT_EQ(made.status, 0) << made.err;

  RunResult list = Make({"--list", bundle});
  ASSERT_EQ(list.status, 0) << list.err;
  // Some options are stored as numbers. Steps 96 is 64 + 32 for install and finish; the 102 of the
  // layout test has 6 more for the read-me and license pages. Version 10.3 becomes 4144, which is
  // 0x1030: 10 in the upper byte, then the digits 3 and 0.
  for (const char* part :
       {"bundle: identifier org.example.saver, version 2.1\n", "steps 96 (install,finish)",
        "silent 0", "run_end_script 1", "min_os_version 4144",
        "item 1: screensaver, all_users, replace never, into /Library/Screen Savers\n",
        "Fish \xC3\xA9t\xC3\xA9.saver/", "fdflags 0x2000",
        "Fish  type 'BNDL' creator 'FiSh' fdflags 0x2000", "data fork: data", "resource fork: data",
        "Cr\xC3\xA8me & <br>.txt"}) {
    EXPECT_TRUE(Contains(list.out, part)) << part << "\n" << list.out;
  }

  RunResult verify = Make({"--verify", bundle});
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_TRUE(Contains(verify.out, "OK, 7 payloads")) << verify.out;

  // Damage one payload, cut another short and remove a third.
  std::string resources = bundle + "/Contents/Resources/";
  WriteFile(resources + "data1.dat", "not zlib at all");
  std::string second = ReadFile(resources + "data2.dat");
  // Drops only the last four bytes, which in a zlib stream hold the checksum, so even an almost
  // complete payload must be refused. The payload has to be at least four bytes long, or the
  // subtraction would wrap round and nothing would be cut.
  WriteFile(resources + "data2.dat", second.substr(0, second.size() - 4));
  fs::remove(resources + "data3.dat");
  // The original stream is intact and decodes; the fault is only in what follows it, so the check
  // must also notice where the stream ends.
  WriteFile(resources + "data4.dat", ReadFile(resources + "data4.dat") + "junk");
  verify = Make({"--verify", bundle});
  EXPECT_EQ(verify.status, 1);
  // The total of 8 is two problems for each of the four payloads: one from reading it (two do not
  // decode, one is missing, one has extra bytes) and one from comparing it with the manifest.
  for (const char* part :
       {"data1.dat does not decode", "data2.dat does not decode", "data3.dat is missing",
        "data4.dat has bytes after its end", "data1.dat differs from the manifest",
        "data3.dat is missing (listed in the manifest)", "8 problems"}) {
    EXPECT_TRUE(Contains(verify.err, part)) << part << "\n" << verify.err;
  }

  fs::remove(bundle + "/Contents/MacOS/Installer");
  fs::remove(resources + "installer.dat");
  verify = Make({"--verify", bundle});
  EXPECT_EQ(verify.status, 1);
  EXPECT_TRUE(Contains(verify.err, "Contents/MacOS/Installer is missing")) << verify.err;
  EXPECT_TRUE(Contains(verify.err, "installer.dat is missing")) << verify.err;
  // Without installer.dat there is nothing to list, so --list gives 2, whereas --verify treats the
  // same loss as a finding and gives 1. A path with no bundle at all gives 2 for both.
  EXPECT_EQ(Make({"--list", bundle}).status, 2);
  for (const char* question : {"--list", "--verify"}) {
    RunResult none = Make({question, work_ + "/none.app"});
    EXPECT_EQ(none.status, 2) << question;
    EXPECT_TRUE(Contains(none.err, "none.app: no such bundle")) << question << ": " << none.err;
  }
}

TEST_F(Mkinstaller, VerifyNamesWhyADescriptionDoesNotLoad) {
  WriteFile(src_ + "/a.txt", "a");
  std::string bundle = work_ + "/V.app";
  ASSERT_EQ(Make({"-o", bundle, "-q", "--silent", src_ + "/a.txt"}).status, 0);
  const std::string description = bundle + "/Contents/Resources/installer.dat";
  // The intact description is kept in memory as the base for the broken ones. Each case overwrites
  // the whole file, so no damage carries over from one case to the next.
  const std::string valid = ReadFile(description);
  // Without its manifest, as the Installer would, the bundle's description is read as it
  // is, and why it does not load is told.
  fs::remove(bundle + "/Contents/Manifest.sha256");
  std::vector<malformed::Case> cases = malformed::Descriptions(valid);
  cases.push_back({"a declaration first", "<?xml version=\"1.0\"?>\n" + valid,
                   "something other than the root element comes first"});
  cases.push_back({"no installer element", "<xml><other/></xml>",
                   "no installer element inside the root element"});
  // The same reason must come from both commands, but with different statuses: 1 from --verify,
  // which reports on the bundle, and 2 from --list, which cannot do its work.
  for (const malformed::Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(description, c.text);
    RunResult verify = Make({"--verify", bundle});
    EXPECT_EQ(verify.status, 1);
    EXPECT_TRUE(Contains(verify.err, "Contents/Resources/installer.dat does not load: "))
        << verify.err;
    EXPECT_TRUE(Contains(verify.err, c.reason)) << verify.err;
    RunResult list = Make({"--list", bundle});
    EXPECT_EQ(list.status, 2);
    EXPECT_TRUE(Contains(list.err, c.reason)) << list.err;
  }
}

// Runs the example script with python3 and builds from what it writes, so the script and the
// builder's options are kept in step. The type, creator and flags in the listing show that the
// Finder information made by the script was read.
TEST_F(Mkinstaller, ExampleBuildsAndVerifies) {
  SKIP_WITHOUT_WINDOW_MODULE();
  std::string example = env_.dir() / "example";
  ASSERT_EQ(buildertest::Run({"python3", MAKE_EXAMPLE_PATH, example}, work_).status, 0);
  std::string bundle = work_ + "/Example Installer.app";
  RunResult made = Make({"-o", bundle, "-q", "--readme", example + "/ReadMe.txt", "--license",
                         example + "/License.txt", "--splash", example + "/splash.png", "--steps",
                         "all", "--item", "screensaver", example + "/Example.saver"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(Make({"--verify", bundle}).status, 0);
  RunResult list = Make({"--list", bundle});
  EXPECT_TRUE(Contains(list.out, "Example.rsrc  type 'rsrc' creator 'RSED'")) << list.out;
  EXPECT_TRUE(Contains(list.out, "Settings.txt  type 'TEXT' creator 'ttxt' fdflags 0x0800"))
      << list.out;
}

TEST_F(Mkinstaller, HelpAndUnknownOptions) {
  RunResult help = Make({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"--item LOCATION", "--list BUNDLE.app", "--verify BUNDLE.app", "--force",
                           "--steps", "--jobs"}) {
    EXPECT_TRUE(Contains(help.out, part)) << part;
  }
  // The descriptions wrap in their column, as wide as the usage lines at most.
  for (const std::string& line : Lines(help.out)) EXPECT_LE(line.size(), 90u) << line;
  RunResult unknown = Make({"--bogus"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(Contains(unknown.err, "unknown option --bogus"));
  // Output that cannot be written is a failure, told on the error stream.
  for (const char* mode : {"--help", "--version"}) {
    // A write to /dev/full fails with \"No space left on device\". The shell is there to redirect
    // the output, and exec puts mkinstaller in its place, so the status checked is the program's
    // own. Status 2 shows that a failed write is not passed off as success.
    RunResult full = buildertest::Run(
        {"sh", "-c", "exec \"$0\" \"$1\" >/dev/full", MKINSTALLER_PATH, mode}, work_);
    EXPECT_EQ(full.status, 2) << mode;
    EXPECT_TRUE(Contains(full.err, "mkinstaller: cannot write the standard output: No space left"))
        << full.err;
  }
}

}  // namespace
