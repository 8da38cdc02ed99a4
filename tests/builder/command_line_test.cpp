// Reading mkinstaller's command line: items with their sources, settings in every
// accepted form, and the plain one-line reasons for what is refused.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "builder/CommandLine.h"
#include "builder/InfoPlist.h"
#include "install/InstallItem.h"
#include "install/Receipt.h"
#include "platform/bundle/InfoPlist.h"

namespace {

// Relative paths in the results come out under /work/here, the working folder given here. The
// function returns a value, so it can't use ASSERT_TRUE: after a failed parse the caller goes on
// with whatever was filled in, and the first failure shown is the one to read.
CommandLine Parse(std::vector<std::string> args) {
  CommandLine command;
  std::string error;
  EXPECT_TRUE(ParseCommandLine(args, HostPath(std::string("/work/here")), &command, &error))
      << error;
  return command;
}

// The counterpart of Parse for arguments that must be refused. If they are accepted after all, the
// expectation here fails, and the returned text is whatever the parser left in error.
std::string Refusal(std::vector<std::string> args) {
  CommandLine command;
  std::string error;
  EXPECT_FALSE(ParseCommandLine(args, HostPath(std::string("/work/here")), &command, &error));
  return error;
}

TEST(CommandLine, ItemsCollectTheirSourcesInOrder) {
  // An item option applies to the item opened before it, while --as names the path that comes
  // after it. So first.txt gets an item of its own, "--item screensaver" takes both A.saver and
  // ../b/, and "--item=custom" takes x, installed as /Library/X.
  CommandLine command =
      Parse({"-o", "Out.app", "first.txt", "--item", "screensaver", "--domain", "all_users",
             "--replace", "never", "A.saver", "../b/", "--item=custom", "--as", "/Library/X", "x"});
  ASSERT_EQ(command.mode, CommandLine::Mode::kBuild);
  const BuildRequest& build = command.build;
  EXPECT_EQ(build.output.Bytes(), "/work/here/Out.app");
  // The counts are asserted rather than expected, because the lines below index the vectors and
  // would read past their end if an item or source were missing.
  ASSERT_EQ(build.items.size(), 3u);

  // No --item came before first.txt, so these three values are the defaults: application, current
  // user, always replace.
  EXPECT_EQ(build.items[0].location, InstallItem::kApplication);
  EXPECT_EQ(build.items[0].domain, InstallItem::kCurrentUser);
  EXPECT_EQ(build.items[0].replace, InstallItem::kAlways);
  ASSERT_EQ(build.items[0].sources.size(), 1u);
  EXPECT_EQ(build.items[0].sources[0].path.Bytes(), "/work/here/first.txt");

  EXPECT_EQ(build.items[1].location, InstallItem::kScreenSaver);
  EXPECT_EQ(build.items[1].domain, InstallItem::kAllUsers);
  EXPECT_EQ(build.items[1].replace, InstallItem::kNever);
  ASSERT_EQ(build.items[1].sources.size(), 2u);
  EXPECT_EQ(build.items[1].sources[0].path.Bytes(), "/work/here/A.saver");
  // "../b/" is resolved against /work/here: the ".." takes away "here" and the trailing slash is
  // dropped, giving /work/b. The shown field keeps the text as it was typed.
  EXPECT_EQ(build.items[1].sources[1].path.Bytes(), "/work/b");
  EXPECT_EQ(build.items[1].sources[1].shown, "../b/");

  EXPECT_EQ(build.items[2].location, InstallItem::kCustom);
  ASSERT_EQ(build.items[2].sources.size(), 1u);
  EXPECT_EQ(build.items[2].sources[0].installName, "/Library/X");
}

TEST(CommandLine, PathsBeforeAnyItemEachGetADefaultItem) {
  CommandLine command = Parse({"a", "b", "-o", "/abs/Out.app"});
  // Two paths give two items of one source each, not one item with two sources. Only an explicit
  // --item gathers several paths.
  ASSERT_EQ(command.build.items.size(), 2u);
  EXPECT_EQ(command.build.items[1].sources[0].path.Bytes(), "/work/here/b");
  EXPECT_EQ(command.build.output.Bytes(), "/abs/Out.app");
}

// The steps are a bit mask, and names in a list are combined into it: install alone is 0x20,
// message1 and message2 together are 0x18, and readme, license and finish bring 0x46, which with
// install makes 0x66. The value all is 0x7E, the same 126 that the first two rows give as a
// number.
TEST(CommandLine, StepsByNamesOrNumber) {
  struct Case {
    const char* text;
    SInt32 steps;
  } cases[] = {
      {"126", 126},
      {"0x7e", 126},
      {"0X20", 0x20},
      {"all", 0x7E},
      {"install", 0x20},
      {"readme,license,install,finish", 0x66},
      {"message1,message2", 0x18},
      {"0", 0},
  };
  for (const Case& c : cases) {
    CommandLine command = Parse({"--steps", c.text, "-o", "O.app", "x"});
    // The flag is needed beside the value because "0" is an accepted choice: without it, a mask of
    // no steps could not be told from an absent --steps.
    EXPECT_TRUE(command.build.stepsGiven);
    EXPECT_EQ(command.build.steps, c.steps) << c.text;
  }
}

TEST(CommandLine, SettingsAndResources) {
  // The arguments mix the two long forms, "--readme r.txt" and "--license=/l.txt", with short
  // options, and put the one path to install last, so that a setting that failed to take its value
  // would leave a stray path behind.
  CommandLine command = Parse({"--silent",
                               "--closing-script",
                               "--min-os-version",
                               "10.2.8",
                               "--readme",
                               "r.txt",
                               "--license=/l.txt",
                               "--splash",
                               "s.png",
                               "--lproj",
                               "French.lproj",
                               "--lproj",
                               "English.lproj",
                               "--icon",
                               "i.icns",
                               "--installer",
                               "/bin/Inst",
                               "--name",
                               "Ex",
                               "--identifier",
                               "org.example.ex",
                               "--region",
                               "French",
                               "-j",
                               "3",
                               "-f",
                               "-q",
                               "-o",
                               "O.app",
                               "x"});
  const BuildRequest& build = command.build;
  EXPECT_EQ(build.silent, 1);
  EXPECT_EQ(build.runEndScript, 1);
  // The version is packed as decimal digits in hexadecimal places: 10 becomes 0x10, then 2 and 8
  // take one digit each, giving 0x1028.
  EXPECT_EQ(build.minOsVersion, 0x1028);
  EXPECT_FALSE(build.stepsGiven);
  EXPECT_EQ(build.readme.Bytes(), "/work/here/r.txt");
  EXPECT_EQ(build.license.Bytes(), "/l.txt");
  EXPECT_EQ(build.splash.Bytes(), "/work/here/s.png");
  // The folders keep the order of the command line. French comes before English here, so sorting
  // them would fail this comparison.
  EXPECT_EQ(build.languageFolders,
            (std::vector<HostPath>{HostPath(std::string("/work/here/French.lproj")),
                                   HostPath(std::string("/work/here/English.lproj"))}));
  EXPECT_EQ(build.icon.Bytes(), "/work/here/i.icns");
  EXPECT_EQ(build.installer.Bytes(), "/bin/Inst");
  EXPECT_EQ(build.bundleName, "Ex");
  EXPECT_EQ(build.identifier, "org.example.ex");
  EXPECT_EQ(build.region, "French");
  EXPECT_EQ(build.jobs, 3);
  EXPECT_TRUE(build.force);
  EXPECT_TRUE(build.quiet);
}

TEST(CommandLine, ShortOptionsTakeTheirValueAttached) {
  CommandLine command = Parse({"-j4", "-oO.app", "x"});
  EXPECT_EQ(command.build.jobs, 4);
  EXPECT_EQ(command.build.output.Bytes(), "/work/here/O.app");
  // The message names the option in the form that was typed: -j here, but --jobs in the table of
  // refusals further down.
  EXPECT_NE(Refusal({"-j0", "-o", "O.app", "x"}).find("-j needs a number"), std::string::npos);
}

// Dotted versions have two digits for the first part and one for each of the others, so 9.2.2 is
// 0x0922, while 10.4.11 is refused because 11 does not fit in one digit and 100.1 because 100 does
// not fit in two. Plain numbers are taken as they are: 4128 is 0x1020, the same as 10.2, and -1
// passes too.
TEST(CommandLine, MinimumSystemVersionForms) {
  struct Case {
    const char* text;
    bool accepted;
    SInt32 value;
  } cases[] = {{"10.2", true, 0x1020},   {"10.2.8", true, 0x1028}, {"9.2.2", true, 0x0922},
               {"0x1020", true, 0x1020}, {"4128", true, 4128},     {"-1", true, -1},
               {"10.4.11", false, 0},    {"10.", false, 0},        {"10.2.8.1", false, 0},
               {"100.1", false, 0}};
  for (const Case& c : cases) {
    CommandLine command;
    std::string error;
    // The parser is called directly because the table mixes accepted and refused texts, and Parse
    // and Refusal each expect one outcome. The 0 in the refused rows is never compared.
    bool parsed = ParseCommandLine({"--min-os-version", c.text, "-o", "O.app", "x"},
                                   HostPath(std::string("/w")), &command, &error);
    EXPECT_EQ(parsed, c.accepted) << c.text;
    if (parsed) {
      EXPECT_EQ(command.build.minOsVersion, c.value) << c.text;
    }
  }
}

// When editing these strings, mind that a hexadecimal escape in C++ runs on as long as hexadecimal
// digits follow. The letters right after the escapes here, such as s and v, are not such digits,
// so each escape ends where it should.
TEST(CommandLine, PackageNamesBecomeMacRomanAndPathsStayAsGiven) {
  // The source's name is decomposed, the installed name composed in one place and
  // decomposed in the other; the folders are named in Japanese.
  CommandLine command = Parse({"-o", "\xE3\x83\x80/Caf\xC3\xA9.app", "--item", "application",
                               "--as", "R\xC3\xA9sume\xCC\x81", "\xE6\x97\xA5/nai\xCC\x88ve"});
  EXPECT_EQ(command.build.output.Bytes(), "/work/here/\xE3\x83\x80/Caf\xC3\xA9.app");
  EXPECT_EQ(command.build.outputShown, "\xE3\x83\x80/Caf\xC3\xA9.app");
  EXPECT_EQ(command.build.items[0].sources[0].path.Bytes(),
            "/work/here/\xE6\x97\xA5/nai\xCC\x88ve");
  // Both spellings of the accented letter end as the single Mac OS Roman byte 0x8E: the first is
  // already one character, the second is an e followed by a combining accent and has to be
  // composed before it can be converted.
  EXPECT_EQ(command.build.items[0].sources[0].installName, "R\x8Esum\x8E");
}

TEST(CommandLine, InspectingModes) {
  CommandLine list = Parse({"--list", "B.app"});
  EXPECT_EQ(list.mode, CommandLine::Mode::kList);
  EXPECT_EQ(list.bundle.Bytes(), "/work/here/B.app");
  EXPECT_EQ(Parse({"--verify=/x/B.app"}).mode, CommandLine::Mode::kVerify);
  // Help wins over the unknown option behind it, so a user who asks for help gets it even when the
  // rest of the line is wrong.
  EXPECT_EQ(Parse({"--help", "--bogus"}).mode, CommandLine::Mode::kHelp);
  EXPECT_EQ(Parse({"-h"}).mode, CommandLine::Mode::kHelp);
  EXPECT_EQ(Parse({"--version"}).mode, CommandLine::Mode::kVersion);
}

// Every option name --help lists, short and long: each option line starts
// "  -x, --name" or "  --name".
std::vector<std::string> HelpOptionNames() {
  std::string usage = UsageText();
  std::vector<std::string> names;
  // Each round moves to the character after the next line break. The usage text has to end in a
  // line break: find would otherwise return npos, and adding 1 to that wraps to 0, which starts
  // the walk again from the top.
  for (size_t line = 0; line < usage.size(); line = usage.find('\n', line) + 1) {
    if (usage.compare(line, 3, "  -") != 0) continue;
    // The head runs from the first dash to the next space or line end. For "  -x, --name" that is
    // "-x," with its comma, and for "  --name" it is the whole name. It always holds at least the
    // dash, so back() below has a character to read.
    std::string head = usage.substr(line + 2, usage.find_first_of(" \n", line + 2) - line - 2);
    if (head.back() != ',') {
      names.push_back(head);
      continue;
    }
    head.pop_back();
    // By now head has lost its comma, so the offset counts two spaces of indent, the short name,
    // and two more for the comma and space. For "  -x, --name" that is 2 + 2 + 2, and the long
    // name starts at index 6.
    size_t longStart = line + 2 + head.size() + 2;
    names.push_back(head);
    names.push_back(usage.substr(longStart, usage.find_first_of(" \n", longStart) - longStart));
  }
  return names;
}

TEST(CommandLine, EveryOptionTheHelpListsIsRead) {
  // The parser must know every name the help shows.
  std::vector<std::string> names = HelpOptionNames();
  // Each name is parsed alone and the result is ignored, since a lone option is often refused for
  // other reasons, such as a missing value or output. Only the words "unknown option" count as a
  // failure.
  for (const std::string& name : names) {
    CommandLine command;
    std::string error;
    ParseCommandLine({name}, HostPath(std::string("/work/here")), &command, &error);
    EXPECT_EQ(error.find("unknown option"), std::string::npos) << name << ": " << error;
  }
  // If the layout of the help changed and HelpOptionNames found nothing, the loop above would pass
  // without testing a name. This lower limit catches that.
  EXPECT_GT(names.size(), 30u);
}

TEST(ManualPage, NamesTheToolsVersionAndEveryOption) {
  std::ifstream in(std::string(TEST_BINARY_DIR) + "/mkinstaller.1");
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration. Stream buffer iterators copy the page with its white space, and a page that could
  // not be opened comes out empty, which the next line stops on.
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(page.empty());
  std::string title = page.substr(0, page.find('\n'));
  // The quotes are part of the search, so the version has to match in full: a longer one that
  // merely begins or ends the same way does not pass.
  EXPECT_NE(title.find(std::string("\"mkinstaller ") + Receipt::InstallerVersion() + "\""),
            std::string::npos)
      << title;
  for (const std::string& name : HelpOptionNames()) {
    // As roff spells it, "\-\-name", and not only as the start of a longer name.
    std::string spelled;
    for (char c : name) spelled += c == '-' ? std::string("\\-") : std::string(1, c);
    bool found = false;
    // A rejected match does not end the search, which resumes one character further on. A short
    // name such as -o, spelled "\-o", also turns up inside long names and must be found standing
    // alone somewhere.
    for (size_t at = page.find(spelled); at != std::string::npos && !found;
         at = page.find(spelled, at + 1)) {
      size_t end = at + spelled.size();
      // A match counts only if no letter, digit or further "\-" follows, so "\-\-icon" is not
      // satisfied by "\-\-icon\-png". The cast matters because isalnum is undefined for negative
      // char values. At the end of the page compare sees an empty string and does not throw.
      found = (end == page.size() || !std::isalnum(static_cast<unsigned char>(page[end]))) &&
              page.compare(end, 2, "\\-") != 0;
    }
    EXPECT_TRUE(found) << name << " is not in docs/mkinstaller.1";
  }
}

TEST(CommandLine, DesktopOptionsBelongToTheApplicationItemTheyFollow) {
  // Desktop entries and commands go to the item whose path they follow: a.desktop to the default
  // item made for A, b.desktop and the command to the one holding B. The icon belongs to the whole
  // package, so it may come before any item. The path beginning with ~/ is kept as written instead
  // of being resolved against the working folder.
  CommandLine command = Parse({"-o",          "O.app",     "--icon-png",
                               "i48.png",     "A",         "--desktop-entry",
                               "a.desktop",   "--item",    "application",
                               "--domain",    "all_users", "B",
                               "--command",   "b=B/bin/b", "--desktop-entry=b.desktop",
                               "--item",      "startup",   "--as",
                               "~/.config/b", "c"});
  const BuildRequest& build = command.build;
  ASSERT_EQ(build.items.size(), 3u);
  ASSERT_EQ(build.items[0].desktopEntries.size(), 1u);
  EXPECT_EQ(build.items[0].desktopEntries[0].Bytes(), "/work/here/a.desktop");
  EXPECT_TRUE(build.items[0].commands.empty());
  ASSERT_EQ(build.items[1].commands.size(), 1u);
  EXPECT_EQ(build.items[1].commands[0].name, "b");
  EXPECT_EQ(build.items[1].commands[0].target, "B/bin/b");
  EXPECT_EQ(build.items[1].desktopEntries.size(), 1u);
  EXPECT_EQ(build.items[2].sources[0].installName, "~/.config/b");
  ASSERT_EQ(build.iconPngs.size(), 1u);
}

TEST(CommandLine, RefusalsNameTheProblem) {
  // Rows worth knowing before changing the parser: "Desktop" fails because location names are
  // case-sensitive. Of the three characters in the first Mac OS Roman row only the last has no
  // place in that set. A command name must be unique in the whole package, as x and y are separate
  // items. A name of 254 characters leaves no room for the "._" of its sidecar within the usual
  // 255. The target x/../../y climbs out of the item's folder.
  struct Case {
    std::vector<std::string> args;
    // A fragment of the message, not all of it, so the wording around it may change without
    // touching the table.
    const char* reason;
  } cases[] = {
      {{}, "nothing to do"},
      {{"x"}, "no output bundle"},
      {{"-o", "Out", "x"}, "ending in .app"},
      {{"-o", ".app", "x"}, "ending in .app"},
      {{"-o", "O.app"}, "nothing to install"},
      {{"-o", "O.app", "--item", "screensaver"}, "has no PATH"},
      {{"-o", "O.app", "--item", "Desktop", "x"}, "--item Desktop: unknown location"},
      {{"-o", "O.app", "--item", "application", "--domain", "everyone", "x"},
       "--domain everyone: unknown keyword"},
      {{"-o", "O.app", "--replace", "never", "x"}, "must follow an --item"},
      {{"-o", "O.app", "--item", "application", "--replace", "sometimes", "x"},
       "--replace sometimes"},
      {{"-o", "O.app", "--steps", "readme,intro", "x"}, "--steps readme,intro"},
      {{"-o", "O.app", "--steps", "-1", "x"}, "--steps -1"},
      {{"-o", "O.app", "--min-os-version", "ten", "x"}, "--min-os-version ten"},
      {{"-o", "O.app", "--jobs", "0", "x"}, "--jobs needs a number"},
      {{"-o", "O.app", "--frobnicate", "x"}, "unknown option --frobnicate"},
      {{"-o", "O.app", "--silent=1", "x"}, "--silent takes no value"},
      {{"-o", "O.app", "--readme"}, "--readme needs a value"},
      {{"-o", "O.app", "--as", "\xE2\x82\xAC\xE2\x84\xA2\xE2\x80\xBD", "x"},
       "cannot be written in Mac OS Roman"},
      {{"-o", "O.app", "--as", "bad\xFF", "x"}, "cannot be written in Mac OS Roman"},
      {{"-o", "O.app", "--item", "custom", "x"}, "install at absolute paths"},
      {{"-o", "O.app", "--item", "custom", "--as", "rel/x", "x"}, "install at absolute paths"},
      {{"-o", "O.app", "--as", "a/b", "x"}, "a plain name"},
      // Names and paths every installation refuses: the package could never install.
      {{"-o", "O.app", "--item", "desktop", "--as", "/", "x"}, "--as /: the path must end"},
      {{"-o", "O.app", "--item", "custom", "--as", "/a/../etc/x", "x"}, "hold no '.' or '..'"},
      {{"-o", "O.app", "--item", "custom", "--as", "/a/./x", "x"}, "hold no '.' or '..'"},
      {{"-o", "O.app", "--item", "custom", "--as", "/Library/", "x"}, "must end in a name"},
      {{"-o", "O.app", "--item", "custom", "--as", "/a/._x", "x"}, "belong to sidecars"},
      {{"-o", "O.app", "--as", "._x", "x"}, "--as ._x: names beginning with \"._\""},
      {{"-o", "O.app", "--as", ".installer-tmp-1-1", "x"}, "reserved for the installer"},
      {{"-o", "O.app", "--as", std::string(254, 'n'), "x"}, "too long to keep its metadata"},
      {{"-o", "O.app", "--item", "custom", "--as", "/a/" + std::string(254, 'n'), "x"},
       "too long to keep its metadata"},
      {{"-o", "O.app", "x", "--as", "y"}, "not followed by a PATH"},
      {{"-o", "O.app", "--identifier", "has space", "x"}, "--identifier has space"},
      {{"--list", "A.app", "--verify", "B.app"}, "one of --list, --verify and --new-key"},
      {{"--list", "A.app", "x"}, "nothing to build"},
      {{"-o", "O.app", "--key", "k.pub", "x"}, "--key goes with --verify"},
      {{"-o", "O.app", "--bundle-version", "1 2", "x"}, "--bundle-version needs a version"},
      {{"-o", "O.app", "--exclude", "", "x"}, "--exclude needs a pattern"},
      {{"--new-key", "k", "--verify", "B.app"}, "one of --list, --verify and --new-key"},
      {{"-o", "O.app", "--item", "custom", "--as", "~x", "x"}, "install at absolute paths"},
      {{"-o", "O.app", "--item", "custom", "--as", "~/a/../x", "x"}, "hold no '.' or '..'"},
      {{"-o", "O.app", "--desktop-entry", "e.desktop", "x"}, "must follow the application item"},
      {{"-o", "O.app", "--item", "screensaver", "x", "--desktop-entry", "e.desktop"},
       "belongs to an application item"},
      {{"-o", "O.app", "--item", "application", "--domain", "system", "x", "--command", "a=x"},
       "domain current_user or all_users"},
      {{"-o", "O.app", "x", "--command", "a"}, "give NAME=PATH"},
      {{"-o", "O.app", "x", "--command", "=x"}, "give NAME=PATH"},
      {{"-o", "O.app", "x", "--command", "a/b=x"}, "a plain name"},
      {{"-o", "O.app", "x", "--command", "-a=x"}, "a plain name"},
      {{"-o", "O.app", "x", "--command", "a=/bin/sh"}, "relative to the item's folder"},
      {{"-o", "O.app", "x", "--command", "a=x/../../y"}, "relative to the item's folder"},
      {{"-o", "O.app", "x", "--command", "a=x", "y", "--command", "a=y"}, "a is given twice"},
      {{"-o", "O.app", "x", "--icon-png", "i.png"}, "give --desktop-entry too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::string error = Refusal(c.args);
    EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error;
    // The reason has to stay on one line even when it quotes what the user typed.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(InfoPlist, WritesTheKeysAnInstallerBundleNeeds) {
  BundleInfo info;
  info.executable = "Installer";
  info.identifier = "org.example.a";
  // The ampersand and angle brackets are markup in a property list, so this name survives the
  // round trip only if the writer escapes them and the reader turns them back.
  info.name = "Fish & <Chips> \xC3\xA9";
  info.developmentRegion = "English";
  platform::bundle::InfoPlist plist;
  ASSERT_TRUE(plist.Parse(MakeInfoPlist(info)));
  std::string value;
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {{"CFBundleExecutable", "Installer"},
               {"CFBundleIdentifier", "org.example.a"},
               {"CFBundleName", "Fish & <Chips> \xC3\xA9"},
               {"CFBundleDevelopmentRegion", "English"},
               {"CFBundlePackageType", "APPL"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(plist.GetString(c.key, &value)) << c.key;
    EXPECT_EQ(value, c.value);
  }
  // With iconFile left empty the key is left out altogether, rather than written with an empty
  // string.
  EXPECT_FALSE(plist.GetString("CFBundleIconFile", &value));
  info.iconFile = "installer.icns";
  platform::bundle::InfoPlist withIcon;
  ASSERT_TRUE(withIcon.Parse(MakeInfoPlist(info)));
  ASSERT_TRUE(withIcon.GetString("CFBundleIconFile", &value));
  EXPECT_EQ(value, "installer.icns");
  platform::bundle::InfoPlist damaged;
  // The elements are never closed, so parsing fails, and a lookup afterwards reports the key as
  // missing.
  EXPECT_FALSE(damaged.Parse("<plist><dict>"));
  EXPECT_FALSE(damaged.GetString("CFBundleName", &value));
}

// Letters and digits are kept, and a run of anything else between them becomes one hyphen. In "
// Café!! 2 " the outer spaces vanish and the accented letter, the marks and the space collapse,
// giving Caf-2. When nothing is left, the word installer takes its place.
TEST(InfoPlist, IdentifiersFromNames) {
  EXPECT_EQ(MakeBundleIdentifier("Example Installer"), "org.mkinstaller.Example-Installer");
  EXPECT_EQ(MakeBundleIdentifier("  Caf\xC3\xA9!! 2 "), "org.mkinstaller.Caf-2");
  EXPECT_EQ(MakeBundleIdentifier("\xC3\xA9"), "org.mkinstaller.installer");
}

}  // namespace
