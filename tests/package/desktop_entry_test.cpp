// Desktop entries: what the check accepts and refuses (and, where the desktop's own
// validator is installed, that it agrees), how an entry is placed for the folder its
// application went into, and how its program line is split.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "package/DesktopEntry.h"
#include "support/RunProgram.h"
#include "support/TestEnv.h"

namespace {

const std::string kHead = "[Desktop Entry]\nType=Application\nName=Hello\n";

// Whether desktop-file-validate takes text without an error; nullopt when the tool is
// not installed here.
std::optional<bool> HostValidatorAccepts(const std::string& text, std::string* said) {
  // Being static, the shell lookup runs on the first call and its answer serves the later ones.
  static const bool present = std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0;
  if (!present) return std::nullopt;
  testenv::TempDir dir;
  // The validator also judges the file name, so the text has to be stored with the .desktop
  // extension or a good entry would be reported as bad.
  testenv::WriteFile(dir / "org.example.Hello.desktop", text);
  testsupport::RunOptions options;
  options.args = {dir / "org.example.Hello.desktop"};
  testsupport::RunResult result = testsupport::Run("desktop-file-validate", options);
  *said = result.out + result.err;
  // A clean exit is not enough: an "error:" line in either output also counts as a refusal. The
  // output is stored before this so that a failed comparison can print it; when the tool is
  // absent, said stays as the caller left it.
  return result.exited && result.status == 0 && said->find("error:") == std::string::npos;
}

TEST(DesktopEntry, CheckAcceptsAndRefusesAsTheDesktopDoes) {
  struct Case {
    std::string text;
    const char* refusal;  // null: accepted
    // Refused although the desktop would show it: an entry of ours must start a program.
    bool stricter = false;
  } cases[] = {
      {kHead + "Exec=bin/hello %U\n", nullptr},
      {"# made by hand\n\n" + kHead +
           "Exec=\"/opt/My App/hello\" --flag=%f\nIcon=hello\n"
           "Name[de]=Hallo\nCategories=Utility;\nTerminal=false\n"
           "X-Own=1\nActions=New;\n\n[Desktop Action New]\nName=New\n"
           "Exec=hello --new\n",
       nullptr},
      {"Type=Application\n[Desktop Entry]\n", "line 1: a key before"},
      {"[Other]\n" + kHead, "line 1: the first group must be [Desktop Entry]"},
      {kHead + "Exec=a\n[Unknown]\n", "line 5: the group [Unknown] is not one of"},
      {kHead + "Exec=a\nName=Again\n", "line 5: the key Name is there twice"},
      {kHead + "Exec=a\nColour=red\n", "line 5: the key Colour is not one of"},
      {kHead + "Exec=a\nTerminal=yes\n", "line 5: the value must be true or false"},
      {kHead + "Exec=a\nExec[de]=b\n", "line 5: the key Exec cannot be translated"},
      {kHead + "Exec=a\nVersion=2.0\n", "Version 2.0"},
      {kHead + "Exec=a --x=%F \"%%\"\nComment=\\x\n", nullptr},
      {kHead + "Exec=a\r\n", "line 4: a control character"},
      {kHead + "Exec=a\njust words\n", "line 5: neither a group header"},
      {"[Desktop Entry]\nType=Link\nName=x\nURL=http://example.org\n", "Type=Application", true},
      {"[Desktop Entry]\nName=x\nExec=a\n", "has no Type"},
      {"[Desktop Entry]\nType=Application\nExec=a\n", "has no Name"},
      {kHead, "has no Exec line", true},
      {kHead + "Exec=a b$c\n", "Exec: the reserved character '$'"},
      {kHead + "Exec=\"a b\n", "Exec: a quote is not closed"},
      {kHead + "Exec=a %f %u\n", "only one of %f, %F, %u and %U"},
      {kHead + "Exec=a %z\n", "%z is not a field code"},
      {kHead + "Exec=a\nActions=New;\n", "the action New has no [Desktop Action New] group"},
      {kHead + "Exec=a\nName[fr]=\xC3\n", "not UTF-8"},
      {kHead + "Exec=\n", "names no program", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    bool accepted = CheckDesktopEntry(c.text, &error);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(accepted) << error;
    } else {
      EXPECT_FALSE(accepted);
      // The row holds a fragment of the message, so the rest of the wording may change without
      // breaking the test.
      EXPECT_NE(error.find(c.refusal), std::string::npos) << "got: " << error;
    }
    std::string said;
    if (auto host = HostValidatorAccepts(c.text, &said)) {
      // The host has to give the same verdict, except in stricter rows, where it must accept what
      // the check refused. For the Type=Link entry accepted is false and stricter is true, so true
      // is expected; for "Exec=a b$c" both are false and the host must refuse too.
      EXPECT_EQ(*host, accepted || c.stricter) << "desktop-file-validate: " << said;
    }
  }
}

TEST(DesktopEntry, PlacedEntryNamesTheInstalledFolder) {
  // The space is what tells the keys apart: Exec is split into arguments and needs quotes around
  // the path, while TryExec, Path and Icon hold one plain path and get none.
  const std::string folder = "/home/u/Applications/Hello App";
  struct Case {
    std::string line;    // in the entry as written
    std::string placed;  // in the entry as placed
  } cases[] = {
      // A relative program becomes absolute and is quoted, since the folder has a space.
      {"Exec=bin/hello %U", "Exec=\"/home/u/Applications/Hello App/bin/hello\" %U"},
      {"Exec=./bin/hello", "Exec=\"/home/u/Applications/Hello App/bin/hello\""},
      // A bare program is looked up on PATH, an absolute one is kept.
      {"Exec=hello --x", "Exec=hello --x"},
      {"Exec=/usr/bin/env hello", "Exec=/usr/bin/env hello"},
      {"TryExec=bin/hello", "TryExec=/home/u/Applications/Hello App/bin/hello"},
      {"Path=data", "Path=/home/u/Applications/Hello App/data"},
      {"Icon=share/hello.png", "Icon=/home/u/Applications/Hello App/share/hello.png"},
      {"Icon=hello", "Icon=hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The two empty strings mean no theme icon and no bundle marker, so the placed text may differ
    // from the input in the tested line alone.
    std::string placed = PlaceDesktopEntry(kHead + c.line + "\n", folder, "", "");
    EXPECT_EQ(placed, kHead + c.placed + "\n");
    // The other rows have no Exec line and would be refused for that. Searching backwards from
    // position 0 matches a prefix only, so "TryExec=bin/hello", where "Exec=" sits at position 3,
    // is left out.
    if (c.line.rfind("Exec=", 0) == 0) {
      std::string error;
      EXPECT_TRUE(CheckDesktopEntry(placed, &error)) << error << "\n" << placed;
      std::string said;
      if (auto host = HostValidatorAccepts(placed, &said)) {
        EXPECT_TRUE(*host) << said;
      }
    }
  }
}

TEST(DesktopEntry, PlacedEntryTakesTheThemeIconAndItsMarker) {
  const std::string entry = kHead +
                            "Exec=bin/a\nIcon=share/a.png\nIcon[de]=x.png\n"
                            "X-Installer-Bundle=old\n\n[Desktop Action N]\nName=N\n"
                            "Exec=bin/a --n\n";
  std::string placed = PlaceDesktopEntry(entry, "/opt/a", "org.example.A", "org.example.A");
  // The theme icon replaces the translated Icon as well as the plain one. The old marker is
  // removed and the new one goes at the end of the main group, after its blank line and just
  // before the action header; placed after that header it would belong to the action. The action's
  // own Exec is made absolute too.
  EXPECT_EQ(placed, kHead +
                        "Exec=/opt/a/bin/a\nIcon=org.example.A\nIcon[de]=org.example.A\n\n"
                        "X-Installer-Bundle=org.example.A\n[Desktop Action N]\nName=N\n"
                        "Exec=/opt/a/bin/a --n\n");
  EXPECT_EQ(DesktopEntryValue(placed, "X-Installer-Bundle"), "org.example.A");
  // An entry without an icon of its own gets the theme's.
  EXPECT_EQ(PlaceDesktopEntry(kHead + "Exec=a\n", "/opt/a", "org.example.A", ""),
            kHead + "Exec=a\nIcon=org.example.A\n");
  // Both groups have an Exec key, and the main group's is the one returned, without the action's
  // --n. A key that is absent, like Comment below, gives an empty string.
  EXPECT_EQ(DesktopEntryValue(placed, "Exec"), "/opt/a/bin/a");
  EXPECT_EQ(DesktopEntryValue(placed, "Comment"), "");
}

TEST(DesktopEntry, ExecLineSplitsAsQuotedAndDropsFieldCodes) {
  // A field code standing alone takes its whole argument away, as %i and %f do, but one inside an
  // argument leaves the rest: --name=%c becomes "--name=". A doubled percent sign becomes a single
  // one, and within quotes a backslash yields the character after it.
  struct Case {
    std::string exec;
    std::vector<std::string> arguments;  // empty: refused
  } cases[] = {
      {"/opt/a/hello %U", {"/opt/a/hello"}},
      {"\"/opt/My App/hello\" --name=%c --x %i %f", {"/opt/My App/hello", "--name=", "--x"}},
      {"hello 100%% \"a \\\"b\\\" \\$c\"", {"hello", "100%", "a \"b\" $c"}},
      {"  hello   two  ", {"hello", "two"}},
      {"\"unclosed", {}},
      {"", {}},
      {"a b|c", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    std::vector<std::string> arguments;
    bool split = SplitExecLine(c.exec, &arguments);
    // An empty line counts as refused, not as a split into zero arguments, which is why an empty
    // vector can mark refusal in the table.
    EXPECT_EQ(split, !c.arguments.empty());
    if (split) {
      EXPECT_EQ(arguments, c.arguments);
    }
  }
}

}  // namespace
