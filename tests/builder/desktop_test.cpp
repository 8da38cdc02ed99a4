// An application put on the desktop: mkinstaller stores its desktop entry, icons and
// commands in the bundle after checking them, and refuses what the desktop could not
// use.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "support/PngWriter.h"

namespace {

using buildertest::Contains;
using buildertest::Lines;
using buildertest::RunResult;
using testenv::ReadFile;
using testenv::WriteFile;
namespace fs = std::filesystem;

// A PNG picture of width x height pixels of one colour.
std::string Png(uint32_t width, uint32_t height) {
  pngfixture::Spec spec;
  spec.width = width;
  spec.height = height;
  // Three bytes for each pixel, so 48 x 48 takes 6912. The cast comes first so that the whole
  // product is worked out in size_t. The tests call Png again to get the bytes they compare with,
  // so equal sizes must give equal files.
  spec.rows.assign(static_cast<size_t>(3) * width * height, 0x40);
  return pngfixture::Write(spec);
}

// The fixture gives each test a small application, a desktop entry and two icons under src_, and
// HelloArgs builds the command line that packs them together. Tests that need something broken
// write it beside these, leaving the good files as they are.
class Desktop : public buildertest::MkinstallerTest {
 protected:
  void SetUp() override {
    MkinstallerTest::SetUp();
    // The script leaves a file in the home folder as proof that it ran, which the installation
    // test reads after starting it through the installed command.
    WriteFile(src_ + "/HelloApp/bin/hello", "#!/bin/sh\necho hello > \"$HOME/started\"\n");
    // A command whose target is not executable is refused, so without this permission every build
    // made from HelloArgs would fail.
    fs::permissions(src_ + "/HelloApp/bin/hello", fs::perms::owner_exec, fs::perm_options::add);
    WriteFile(src_ + "/HelloApp/README", "read me\n");
    // Exec is relative to the item and Icon is a plain name. Neither would work from a menu as it
    // stands: both are rewritten at installation, as PlacedEntry shows.
    WriteFile(src_ + "/hello.desktop",
              "[Desktop Entry]\nType=Application\nName=Hello\nExec=HelloApp/bin/hello %U\n"
              "Icon=hello\nCategories=Utility;\nMimeType=text/x-hello;\n");
    WriteFile(src_ + "/icon48.png", Png(48, 48));
    WriteFile(src_ + "/icon16.png", Png(16, 16));
  }

  // mkinstaller's arguments for a silent bundle of HelloApp with everything on the
  // desktop, and more arguments after them.
  std::vector<std::string> HelloArgs(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-q",
                                     "-o",
                                     work_ + "/Hello.app",
                                     "--silent",
                                     "--identifier",
                                     "org.example.Hello",
                                     "--icon-png",
                                     src_ + "/icon48.png",
                                     "--icon-png",
                                     src_ + "/icon16.png",
                                     src_ + "/HelloApp",
                                     "--desktop-entry",
                                     src_ + "/hello.desktop",
                                     "--command",
                                     "hello=HelloApp/bin/hello"};
    // The additions come after the path of HelloApp, so a further --desktop-entry or --command
    // among them belongs to that item. Put in front of it, they would be refused for having no
    // application item to follow.
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

TEST_F(Desktop, BundleCarriesTheEntryIconsAndCommand) {
  RunResult made = Make(HelloArgs());
  ASSERT_EQ(made.status, 0) << made.Describe();
  std::string resources = work_ + "/Hello.app/Contents/Resources";
  std::string description = ReadFile(resources + "/installer.dat");
  // Items are numbered from 1 here. The installed name comes from the package's identifier, not
  // from the source file hello.desktop, and the same goes for the icons, whose stored files are
  // named by their size.
  EXPECT_TRUE(Contains(description,
                       "<desktop_entry item=\"1\" resource=\"desktop/entry1.desktop\" "
                       "name=\"org.example.Hello.desktop\" />"))
      << description;
  EXPECT_TRUE(Contains(description,
                       "<desktop_icon size=\"48\" resource=\"desktop/48x48.png\" "
                       "name=\"org.example.Hello\" />"));
  EXPECT_TRUE(Contains(
      description, "<desktop_command item=\"1\" name=\"hello\" target=\"HelloApp/bin/hello\" />"));
  // The bundle holds the entry byte for byte. The folder of the installation is not known yet, so
  // the paths in it can only be filled in by the Installer.
  EXPECT_EQ(ReadFile(resources + "/desktop/entry1.desktop"), ReadFile(src_ + "/hello.desktop"));
  EXPECT_EQ(ReadFile(resources + "/desktop/16x16.png"), Png(16, 16));
  // The manifest covers them, as every file of the bundle.
  RunResult verified = Make({"--verify", work_ + "/Hello.app"});
  EXPECT_EQ(verified.status, 0) << verified.Describe();
  // And the listing shows them.
  RunResult listed = Make({"--list", work_ + "/Hello.app"});
  EXPECT_EQ(listed.status, 0) << listed.Describe();
  // The line breaks at both ends make each text match a whole line of the listing, not a part of a
  // longer one.
  for (const char* line :
       {"\ndesktop entry org.example.Hello.desktop (item 1): desktop/entry1.desktop\n",
        "\nicon org.example.Hello.png, 48x48: desktop/48x48.png\n",
        "\nicon org.example.Hello.png, 16x16: desktop/16x16.png\n",
        "\ncommand hello -> HelloApp/bin/hello (item 1)\n"}) {
    EXPECT_TRUE(Contains(listed.out, line)) << line << listed.out;
  }
}

TEST_F(Desktop, WhatTheDesktopCouldNotUseIsRefused) {
  WriteFile(src_ + "/wide.png", Png(48, 32));
  WriteFile(src_ + "/not.png", "GIF89a");
  WriteFile(src_ + "/link.desktop", "[Desktop Entry]\nType=Link\nName=x\nURL=http://x.org\n");
  WriteFile(src_ + "/HelloApp/bin/data", "not a program");
  // Replacing the permissions, rather than adding to them, makes sure that no execute bit is left,
  // so the refusal can only come from that.
  fs::permissions(src_ + "/HelloApp/bin/data", fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  struct Case {
    // These go on top of the valid arguments of HelloArgs, so each row has one fault. The square
    // 48x48 icon is refused only because HelloArgs already gives one of that size, and
    // HelloApp/bin because it is a folder, not a file.
    std::vector<std::string> more;
    std::string reason;
  } cases[] = {
      {{"--icon-png", src_ + "/wide.png"}, "the picture is 48x32; an icon must be square"},
      {{"--icon-png", src_ + "/not.png"}, "not.png: not a PNG picture"},
      {{"--icon-png", src_ + "/icon48.png"}, "an icon of 48x48 is given twice"},
      {{"--desktop-entry", src_ + "/link.desktop"},
       "link.desktop: line 1: Type is Link: an application's entry needs Type=Application"},
      {{"--desktop-entry", src_ + "/none.desktop"}, "none.desktop: not a file that can be read"},
      {{"--command", "x=HelloApp/bin/nothing"}, "the item installs no file HelloApp/bin/nothing"},
      {{"--command", "x=HelloApp/bin"}, "the item installs no file HelloApp/bin"},
      {{"--command", "x=HelloApp/bin/data"}, "HelloApp/bin/data is not executable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    RunResult made = Make(HelloArgs(c.more));
    EXPECT_EQ(made.status, 2) << made.Describe();
    ASSERT_EQ(Lines(made.err).size(), 1u) << made.err;
    EXPECT_TRUE(Contains(made.err, c.reason)) << made.err;
    // A refused build leaves no bundle behind. All rows write to the same path, so one left over
    // would also fail this check in the rows after it.
    EXPECT_FALSE(fs::exists(work_ + "/Hello.app"));
  }
}

TEST_F(Desktop, HomePathsAreTheHomeOfTheUserWhoInstalls) {
  WriteFile(src_ + "/hello.conf", "greeting=hi\n");
  // For both items --as gives the full path including the final name, so the folder HelloApp lands
  // at ~/.config/autostart/HelloApp itself and not inside a folder of that name.
  RunResult made = Make({"-q", "-o", work_ + "/Conf.app", "--silent", "--item", "custom", "--as",
                         "~/.config/hello/hello.conf", src_ + "/hello.conf", "--item", "startup",
                         "--as", "~/.config/autostart/HelloApp", src_ + "/HelloApp"});
  ASSERT_EQ(made.status, 0) << made.Describe();
  // Stored as written: the home is found when the package is installed.
  EXPECT_TRUE(Contains(ReadFile(work_ + "/Conf.app/Contents/Resources/installer.dat"),
                       "name=\"~/.config/hello/hello.conf\""));
  RunResult installed = Install(work_ + "/Conf.app");
  // The Installer answers 1 when all went well, unlike mkinstaller, which answers 0. Status 3, in
  // the last test here, means that some objects could not be installed.
  EXPECT_EQ(installed.status, 1) << installed.Describe();
  // The folders above the paths are made in a home that lacks them.
  EXPECT_EQ(ReadFile(env_.home() + "/.config/hello/hello.conf"), "greeting=hi\n");
  EXPECT_TRUE(fs::exists(env_.home() + "/.config/autostart/HelloApp/bin/hello"));
  // A "~" taken literally would have made a folder of that name in the working folder.
  EXPECT_FALSE(fs::exists(work_ + "/~"));
}

// The entry as the Installer writes it for HelloApp installed into folder.
std::string PlacedEntry(const std::string& folder) {
  // Compared with hello.desktop, three things change: Exec gets the installation folder in front,
  // so a folder of /opt gives /opt/HelloApp/bin/hello, with %U kept. Icon becomes the package's
  // identifier. The last line is added and holds the installed name of the entry. Everything else
  // stays in its order.
  return "[Desktop Entry]\nType=Application\nName=Hello\nExec=" + folder +
         "/HelloApp/bin/hello %U\nIcon=org.example.Hello\nCategories=Utility;\n"
         "MimeType=text/x-hello;\n"
         "X-Installer-Bundle=org.example.Hello.desktop\n";
}

TEST_F(Desktop, TheInstalledApplicationIsInTheMenusWithItsIconAndCommand) {
  ASSERT_EQ(Make(HelloArgs()).status, 0);
  const std::string home = env_.home();
  // A theme with its index, for which the desktop keeps an icon cache.
  const std::string theme = home + "/.local/share/icons/hicolor";
  WriteFile(theme + "/index.theme",
            "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,48x48/apps\n\n"
            "[16x16/apps]\nSize=16\n\n[48x48/apps]\nSize=48\n");
  // The shell gives 0 when the tool is there. A machine without it gets no cache, so the checks on
  // the cache depend on this flag, as those on the entry index and the validator do on their own.
  const bool cached = std::system("command -v gtk-update-icon-cache >/dev/null 2>&1") == 0;
  // The second round finds the files of the first in place. They have to be recognised as the
  // package's own and written again, not refused as foreign objects are in the last test.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first installation" : "installed again over itself");
    RunResult installed = Install(work_ + "/Hello.app");
    ASSERT_EQ(installed.status, 1) << installed.Describe();
    std::string entry = home + "/.local/share/applications/org.example.Hello.desktop";
    EXPECT_EQ(ReadFile(entry), PlacedEntry(home + "/Applications"));
    EXPECT_EQ(ReadFile(home + "/.local/share/icons/hicolor/48x48/apps/org.example.Hello.png"),
              Png(48, 48));
    EXPECT_EQ(ReadFile(home + "/.local/share/icons/hicolor/16x16/apps/org.example.Hello.png"),
              Png(16, 16));
    // This reads the text of the link itself, which must be the absolute path of the program so
    // that it works from any folder.
    EXPECT_EQ(fs::read_symlink(home + "/.local/bin/hello").string(),
              home + "/Applications/HelloApp/bin/hello");
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
      RunResult valid = buildertest::Run({"desktop-file-validate", entry}, work_);
      EXPECT_EQ(valid.status, 0) << valid.Describe();
      EXPECT_FALSE(Contains(valid.out + valid.err, "error")) << valid.out << valid.err;
    }
  }
  // The receipt lists all of it, so that the package's removal takes it away.
  std::string receipt;
  // The receipt is looked up by its file name, so the test doesn't depend on the folder it is kept
  // in. If there is none the text stays empty and the checks below fail.
  for (const auto& file : fs::recursive_directory_iterator(home)) {
    if (file.path().filename() == "receipt") receipt = ReadFile(file.path().string());
  }
  for (const std::string& written :
       {home + "/.local/share/applications/org.example.Hello.desktop",
        home + "/.local/share/icons/hicolor/16x16/apps/org.example.Hello.png",
        home + "/.local/bin/hello"}) {
    // The tab in front ties the path to the start of a field, so it can't match as the tail of
    // some longer path.
    EXPECT_TRUE(Contains(receipt, "\t" + written)) << written << "\n" << receipt;
  }
  // The command starts the program.
  RunResult started = buildertest::Run({home + "/.local/bin/hello"}, work_, Env());
  // Env() makes the test's home the HOME of the script, which is why the file it writes turns up
  // there and not in the home of whoever runs the tests.
  EXPECT_EQ(started.status, 0) << started.Describe();
  EXPECT_EQ(ReadFile(home + "/started"), "hello\n");

  // The desktop's index of entries has it, where the desktop has its tool.
  const std::string mimeCache = home + "/.local/share/applications/mimeinfo.cache";
  const bool indexed = std::system("command -v update-desktop-database >/dev/null 2>&1") == 0;
  if (indexed) {
    EXPECT_TRUE(Contains(ReadFile(mimeCache), "org.example.Hello.desktop"));
  }
  if (cached) {
    EXPECT_TRUE(Contains(ReadFile(theme + "/icon-theme.cache"), "org.example.Hello"));
  }

  // Removing the package leaves no entry, icon or command behind, nor the index's line
  // nor the icon cache's.
  RunResult removed = buildertest::Run(
      {work_ + "/Hello.app/Contents/MacOS/Installer", "--uninstall", "--unattended"}, work_, Env());
  EXPECT_EQ(removed.status, 1) << removed.Describe();
  if (indexed) {
    EXPECT_FALSE(Contains(ReadFile(mimeCache), "org.example.Hello.desktop"));
  }
  if (cached) {
    EXPECT_FALSE(Contains(ReadFile(theme + "/icon-theme.cache"), "org.example.Hello"));
  }
  for (const std::string& gone :
       {home + "/.local/share/applications/org.example.Hello.desktop",
        home + "/.local/share/icons/hicolor/48x48/apps/org.example.Hello.png",
        home + "/.local/share/icons/hicolor/16x16/apps/org.example.Hello.png",
        home + "/.local/bin/hello", home + "/Applications/HelloApp"}) {
    // The state of the link itself is asked for. A plain exists follows links, and since HelloApp
    // is gone by now, a command link left behind would lead nowhere and pass for removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
  }
}

TEST_F(Desktop, ForAllUsersTheEntryIconAndCommandAreTheSystems) {
  // The --domain option has to follow an explicit --item, so this test writes its own arguments
  // instead of using HelloArgs, where the item is a default one.
  ASSERT_EQ(Make({"-q", "-o", work_ + "/Hello.app", "--silent", "--identifier", "org.example.Hello",
                  "--icon-png", src_ + "/icon48.png", "--item", "application", "--domain",
                  "all_users", src_ + "/HelloApp", "--desktop-entry", src_ + "/hello.desktop",
                  "--command", "hello=HelloApp/bin/hello"})
                .status,
            0);
  RunResult installed = Install(work_ + "/Hello.app");
  ASSERT_EQ(installed.status, 1) << installed.Describe();
  // The test's root folder takes the place of "/": the application goes to its opt folder, and the
  // entry, icon and command to its usr/local.
  const std::string local = env_.root() + "/usr/local";
  EXPECT_EQ(ReadFile(local + "/share/applications/org.example.Hello.desktop"),
            PlacedEntry(env_.root() + "/opt"));
  EXPECT_TRUE(fs::exists(local + "/share/icons/hicolor/48x48/apps/org.example.Hello.png"));
  EXPECT_EQ(fs::read_symlink(local + "/bin/hello").string(),
            env_.root() + "/opt/HelloApp/bin/hello");
  // Nothing may reach the home of the user who runs the installation when the package is for all
  // users.
  EXPECT_FALSE(fs::exists(env_.home() + "/.local"));
}

TEST_F(Desktop, WhatThePackageDidNotPutThereIsKeptAndTold) {
  ASSERT_EQ(Make(HelloArgs()).status, 0);
  const std::string home = env_.home();
  const std::string entry = home + "/.local/share/applications/org.example.Hello.desktop";
  const std::string icon = home + "/.local/share/icons/hicolor/48x48/apps/org.example.Hello.png";
  const std::string command = home + "/.local/bin/hello";
  struct Case {
    const char* what;
    // The lambdas hold references to the paths above, which is fine as they are called only within
    // this test.
    std::function<void()> place;  // puts the foreign object there
    std::string path;             // of the foreign object
    std::string line;             // the failure told
    // Most rows expect a single failure and leave this out. An entry of another package costs
    // three: the entry itself and the icons of 48x48 and 16x16 that go with it.
    size_t lines = 1;             // of failures in all
  } cases[] = {
      {"an entry of another package",
       [&] { WriteFile(entry, "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n"); },
       entry, "could not install \"org.example.Hello.desktop\"",
       // Its icons go with the entry, which is not the package's.
       3},
      {"a program of that name", [&] { WriteFile(command, "#!/bin/sh\n"); }, command,
       "could not install \"hello\""},
      {"a link of that name leading elsewhere",
       [&] {
         // The .local folder is cleared before each row, and create_symlink does not make the
         // folders above the link.
         fs::create_directories(home + "/.local/bin");
         fs::create_symlink("/bin/true", command);
       },
       command, "could not install \"hello\""},
      {"another icon of that name", [&] { WriteFile(icon, "another picture"); }, icon,
       "could not install \"org.example.Hello.png\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This clears what the row before left behind, both its foreign object and the package's own
    // files there, so only the object placed next can cause a failure.
    fs::remove_all(home + "/.local");
    c.place();
    const bool isLink = fs::is_symlink(c.path);
    // A link is remembered by where it leads and a file by its contents. Reading through the link
    // would compare /bin/true with itself and miss a link that had been replaced.
    const std::string before = isLink ? fs::read_symlink(c.path).string() : ReadFile(c.path);
    RunResult installed = Install(work_ + "/Hello.app");
    EXPECT_EQ(installed.status, 3) << installed.Describe();
    ASSERT_EQ(Lines(installed.err).size(), c.lines) << installed.err;
    EXPECT_TRUE(Contains(Lines(installed.err)[0], c.line)) << installed.err;
    EXPECT_TRUE(Contains(Lines(installed.err)[0], "did not install is in its place"));
    EXPECT_EQ(isLink ? fs::read_symlink(c.path).string() : ReadFile(c.path), before);
    // The rest is installed all the same.
    EXPECT_TRUE(fs::exists(home + "/Applications/HelloApp/bin/hello"));
    // The right side is true in every row. Where the foreign object is the entry, its text is not
    // empty and it must still be there, and in the other rows the package's own entry must be
    // installed even though the command or an icon failed.
    EXPECT_EQ(fs::exists(entry), c.path != entry || !before.empty());
  }
}

}  // namespace
