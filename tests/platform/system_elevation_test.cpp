// Going on with administrator rights: the environment that crosses into that run.

#include <gtest/gtest.h>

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
  const char* name;
  Env display, xauthority, wayland, runtime, lang;
  bool homeCookie;  // HOME holds an .Xauthority
  std::vector<std::string> expected;
};

}  // namespace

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
    std::filesystem::remove(home + "/.Xauthority");
    if (s.homeCookie) testenv::WriteFile(home + "/.Xauthority", "cookie");
    ScopedEnv homeVar("HOME", home);
    ScopedEnv display("DISPLAY", s.display), xauthority("XAUTHORITY", s.xauthority),
        wayland("WAYLAND_DISPLAY", s.wayland), runtime("XDG_RUNTIME_DIR", s.runtime),
        lang("LANG", s.lang);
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
  EXPECT_EQ(ps::CrossingEnvironment(),
            (std::vector<std::string>{"XAUTHORITY=/x", "LC_ALL=C.UTF-8",
                                      "INSTALLER_ROOT=/tmp/a root", "INSTALLER_LOG=/tmp/log"}));
}

TEST(Elevation, OnlyCrossingVariablesAreAdopted) {
  ScopedEnv display("DISPLAY", std::nullopt), preload("LD_PRELOAD", std::nullopt);
  EXPECT_TRUE(ps::AdoptCrossingVariable("DISPLAY=:7=x"));
  EXPECT_STREQ(std::getenv("DISPLAY"), ":7=x");
  for (const char* refused :
       {"LD_PRELOAD=/tmp/evil.so", "DISPLAY", "=x", "display=:1", "PATH=/tmp", "DISPLAY :1"}) {
    EXPECT_FALSE(ps::AdoptCrossingVariable(refused)) << refused;
  }
  EXPECT_EQ(std::getenv("LD_PRELOAD"), nullptr);
  EXPECT_STREQ(std::getenv("DISPLAY"), ":7=x");
}

TEST(Elevation, TheElevatorIsNeverTakenFromTheWorkingFolder) {
  testenv::TempDir dir;
  const std::string ran = dir / "ran";
  testenv::WriteFile(dir / "rel/pkexec", "#!/bin/sh\n: > '" + ran + "'\n");
  std::filesystem::permissions(dir / "rel/pkexec", std::filesystem::perms::all);
  ScopedEnv path("PATH", "rel");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  EXPECT_FALSE(ps::HasElevator(ps::Elevator::kPkexec));
  EXPECT_EQ(ps::RunElevated(ps::Elevator::kPkexec, {}), -1);
  std::filesystem::current_path(before);
  EXPECT_FALSE(std::filesystem::exists(ran));
}
