// Going on with administrator rights: the environment that crosses into that run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/Elevation.h"
#include "support/TestEnv.h"

namespace ps = platform::system;
using testenv::ScopedEnv;

namespace {

using Env = std::optional<std::string>;

// Every variable the crossing may take, and a few it never does, as one scenario sets them.
struct Scenario {
  // Printed by SCOPED_TRACE when a check in this row fails.
  const char* name;
  // A nullopt leaves that variable unset for the scenario, which is not the same as setting it to
  // an empty string.
  Env display, xauthority, wayland, runtime, lang;
  bool homeCookie;  // HOME holds an .Xauthority
  // The full NAME=value list in the order it must come back. It is compared whole, so an extra
  // entry or a changed order fails as well as a missing one.
  std::vector<std::string> expected;
};

}  // namespace

// Each scenario sets or clears the variables that matter and compares the whole list that
// CrossingEnvironment returns. XDG_RUNTIME_DIR does not cross under its own name: it only
// completes a relative Wayland socket, so "wayland-0" with "/run/user/1000" becomes
// "/run/user/1000/wayland-0", and without the folder nothing crosses.
TEST(Elevation, OnlyTheDisplayLocaleAndInstallerSettingsCross) {
  testenv::TempDir dir;
  const std::string home = dir.str();
  const Scenario scenarios[] = {
      {"an X desktop with its cookie named",
       ":1",
       "/run/user/1000/xauth",
       std::nullopt,
       std::nullopt,
       "de_DE.UTF-8",
       false,
       {"DISPLAY=:1", "XAUTHORITY=/run/user/1000/xauth", "LANG=de_DE.UTF-8"}},
      {"an X desktop with the cookie where X looks by default",
       ":0",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       true,
       {"DISPLAY=:0", "XAUTHORITY=" + home + "/.Xauthority"}},
      {"no cookie anywhere",
       ":0",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       false,
       {"DISPLAY=:0"}},
      {"Wayland: the socket by its absolute path",
       std::nullopt,
       std::nullopt,
       "wayland-0",
       "/run/user/1000",
       std::nullopt,
       false,
       {"WAYLAND_DISPLAY=/run/user/1000/wayland-0"}},
      {"Wayland by an absolute path already",
       std::nullopt,
       std::nullopt,
       "/tmp/w/sock",
       std::nullopt,
       std::nullopt,
       false,
       {"WAYLAND_DISPLAY=/tmp/w/sock"}},
      {"a relative socket without its folder",
       std::nullopt,
       std::nullopt,
       "wayland-0",
       std::nullopt,
       std::nullopt,
       false,
       {}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // The folder is shared by the whole table, so a cookie written for an earlier row has to go
    // first, or "no cookie anywhere" would find it. Removing a file that does not exist is no
    // error.
    std::filesystem::remove(home + "/.Xauthority");
    if (s.homeCookie) testenv::WriteFile(home + "/.Xauthority", "cookie");
    // HOME points into the temporary folder, so the default cookie lookup cannot find the real one
    // of whoever runs the tests.
    ScopedEnv homeVar("HOME", home);
    ScopedEnv display("DISPLAY", s.display), xauthority("XAUTHORITY", s.xauthority),
        wayland("WAYLAND_DISPLAY", s.wayland), runtime("XDG_RUNTIME_DIR", s.runtime),
        lang("LANG", s.lang);
    // Cleared because these can cross too: a value inherited from the shell running the tests
    // would add an entry and break the exact comparison.
    ScopedEnv language("LANGUAGE", std::nullopt), all("LC_ALL", std::nullopt),
        ctype("LC_CTYPE", std::nullopt), messages("LC_MESSAGES", std::nullopt),
        root("INSTALLER_ROOT", std::nullopt), log("INSTALLER_LOG", std::nullopt);
    // Never: the session bus, the library path, the shell's settings.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"),
        preload("LD_PRELOAD", "/tmp/evil.so"), ifs("IFS", " ");
    EXPECT_EQ(ps::CrossingEnvironment(), s.expected);
  }
  // The installer's own settings cross, in their place in the list.
  ScopedEnv display("DISPLAY", std::nullopt), xauthority("XAUTHORITY", "/x"),
      wayland("WAYLAND_DISPLAY", std::nullopt), lang("LANG", std::nullopt),
      language("LANGUAGE", std::nullopt), all("LC_ALL", "C.UTF-8"), ctype("LC_CTYPE", std::nullopt),
      messages("LC_MESSAGES", std::nullopt), root("INSTALLER_ROOT", "/tmp/a root"),
      log("INSTALLER_LOG", "/tmp/log");
  // XAUTHORITY crosses here although DISPLAY is unset, and the space in the root folder comes
  // through without quoting or escaping.
  EXPECT_EQ(ps::CrossingEnvironment(),
            (std::vector<std::string>{"XAUTHORITY=/x", "LC_ALL=C.UTF-8",
                                      "INSTALLER_ROOT=/tmp/a root", "INSTALLER_LOG=/tmp/log"}));
}

// The receiving side accepts one NAME=value string at a time and sets it in this process.
// LD_PRELOAD is unset beforehand, so finding it still unset at the end shows that the refusal set
// nothing.
TEST(Elevation, OnlyCrossingVariablesAreAdopted) {
  ScopedEnv display("DISPLAY", std::nullopt), preload("LD_PRELOAD", std::nullopt);
  // The name ends at the first equals sign and the rest is the value, further equals signs
  // included: "DISPLAY=:7=x" sets DISPLAY to ":7=x".
  EXPECT_TRUE(ps::AdoptCrossingVariable("DISPLAY=:7=x"));
  EXPECT_STREQ(std::getenv("DISPLAY"), ":7=x");
  // The refusals cover names that do not cross (LD_PRELOAD, PATH), strings without an equals sign
  // ("DISPLAY", "DISPLAY :1"), an empty name, and a known name in the wrong case.
  for (const char* refused :
       {"LD_PRELOAD=/tmp/evil.so", "DISPLAY", "=x", "display=:1", "PATH=/tmp", "DISPLAY :1"}) {
    EXPECT_FALSE(ps::AdoptCrossingVariable(refused)) << refused;
  }
  EXPECT_EQ(std::getenv("LD_PRELOAD"), nullptr);
  // The value adopted first is still there, so none of the refused spellings of DISPLAY cleared or
  // replaced it.
  EXPECT_STREQ(std::getenv("DISPLAY"), ":7=x");
}

// PATH holds only the relative entry "rel", which leads to an executable pkexec as long as the
// working folder is the temporary one. A lookup that accepted relative entries would find it and
// run it.
TEST(Elevation, TheElevatorIsNeverTakenFromTheWorkingFolder) {
  testenv::TempDir dir;
  const std::string ran = dir / "ran";
  // Running the script creates the empty file "ran", which leaves a trace even if the caller
  // reports failure.
  testenv::WriteFile(dir / "rel/pkexec", "#!/bin/sh\n: > '" + ran + "'\n");
  std::filesystem::permissions(dir / "rel/pkexec", std::filesystem::perms::all);
  ScopedEnv path("PATH", "rel");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  EXPECT_FALSE(ps::HasElevator(ps::Elevator::kPkexec));
  // With no elevator found there is no exit status to pass on, and -1 stands for that.
  EXPECT_EQ(ps::RunElevated(ps::Elevator::kPkexec, {}), -1);
  // The working folder belongs to the whole process, so it is put back before the temporary folder
  // goes and other tests run.
  std::filesystem::current_path(before);
  // The -1 alone would not prove that nothing started; the absent trace file does.
  EXPECT_FALSE(std::filesystem::exists(ran));
}

// A shell script plays pkexec in each case, while this process's standard error is turned into a
// file. That gives three things to compare: the status returned, the refusal text, and what was
// let through to standard error.
TEST(Elevation, WhatPkexecSaysWhenItRefusesIsToldInOurWordsAndTheProgramsOwnLinesPass) {
  testenv::TempDir dir;
  const std::string pkexec = dir / "bin/pkexec";
  const std::string lingering = dir / "lingering";
  struct Case {
    const char* name;
    std::string script;  // the body of the stand-in pkexec
    // The script's exit status, which RunElevated returns unchanged. 127 alone does not choose the
    // wording: the message printed before it does, and with no message the status itself is
    // quoted.
    int status;
    // Empty when the user dismissed the request and when the program really ran, whatever status
    // it ended with.
    std::string refusal;
    std::string passed;  // what reaches this process's standard error
  };
  const Case cases[] = {
      {"no polkit daemon or bus",
       "echo 'Error getting authority: Error initializing authority: Could not connect: No "
       "such file or directory' >&2; exit 127",
       127, "no polkit authority answers (its daemon or the system bus is not running)", ""},
      {"no agent",
       "echo 'Error executing command as another user: No authentication agent found.' >&2; "
       "exit 127",
       127, "no polkit agent is running to ask for the password", ""},
      {"not authorized",
       "printf 'Error executing command as another user: Not authorized\\n\\nThis incident has "
       "been reported.\\n' >&2; exit 127",
       127, "polkit does not let this user act as an administrator", ""},
      {"dismissed",
       "echo 'Error executing command as another user: Request dismissed' >&2; exit 126", 126, "",
       ""},
      {"refused without a word", "exit 127", 127, "pkexec refused (exit status 127)", ""},
      {"the program ran and spoke", "printf '\\nInstaller: its own line\\nand more' >&2; exit 3", 3,
       "", "\nInstaller: its own line\nand more"},
      // A blank line alone is held back until the run ends, then passed on.
      {"the program ran with a line like pkexec's", "echo >&2; exit 1", 1, "", "\n"},
      // What the program started keeps the stream open: its end is not waited for.
      {"the program left a process behind",
       "/bin/sleep 1000 >&2 & echo $! > '" + lingering + "'; echo 'ran' >&2; exit 1", 1, "",
       "ran\n"},
  };
  // PATH holds only this folder, so a real pkexec on the machine cannot be started. The scripts
  // therefore keep to shell builtins and give sleep by its absolute path.
  ScopedEnv path("PATH", dir / "bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file is rewritten for each case, since the elevator is found by its name.
    testenv::WriteFile(pkexec, "#!/bin/sh\n" + c.script + "\n");
    std::filesystem::permissions(pkexec, std::filesystem::perms::owner_all);
    // This process's standard error, into a file for the length of the run.
    const std::string caught = dir / "stderr";
    // Keeps a second descriptor for the real standard error, because the dup2 below closes
    // descriptor 2 before reusing it.
    const int saved = dup(2);
    // O_TRUNC empties the file that the previous case filled, so each comparison sees one run
    // only.
    const int file = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    // Descriptor 2 now refers to the file, and so does that of any child that inherits it. The
    // first descriptor is no longer needed and is closed.
    dup2(file, 2);
    close(file);
    // A value that no case expects, so the cases with an empty refusal also show that RunElevated
    // clears the string.
    std::string refusal = "unset";
    const int status = ps::RunElevated(ps::Elevator::kPkexec, {}, &refusal);
    // Standard error is put back before the checks, so the file holds only what was written during
    // the run.
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(testenv::ReadFile(caught), c.passed);
  }
  // The script saved the process id of its background sleep here. An empty file has to stop the
  // test, as std::stoi throws when it finds no digits; the newline after the number does no harm.
  const std::string left = testenv::ReadFile(lingering);
  ASSERT_FALSE(left.empty());
  // Ends the sleep, which would otherwise outlive the test by many minutes.
  kill(std::stoi(left), SIGKILL);
}
