// The Installer's options where a run with administrator rights goes on: --installing
// in the terminal or the windows, and the environment that may cross with it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main/RunOptions.h"

namespace {

// The result of one parse; error holds the parser's message, which the assertions print when a
// case goes wrong.
struct Parsed {
  bool ok = false;
  RunOptions options;
  std::string error;
};

Parsed Parse(std::vector<const char*> args) {
  Parsed parsed;
  parsed.ok = ParseRunOptions(args, &parsed.options, &parsed.error);
  return parsed;
}

}  // namespace

TEST(RunOptions, InstallingGoesOnInTheTerminalOrTheWindowsWithTheCrossingEnvironment) {
  // The second value holds a space and another equals sign, so it passes only if the value is kept
  // whole after the first one: INSTALLER_ROOT, then /tmp/a b=c.
  Parsed windows = Parse({"--windows", "--installing", "--environment", "DISPLAY=:1",
                          "--environment", "INSTALLER_ROOT=/tmp/a b=c"});
  ASSERT_TRUE(windows.ok) << windows.error;
  EXPECT_TRUE(windows.options.installing);
  EXPECT_EQ(windows.options.way, RunOptions::Way::kWindows);
  EXPECT_EQ(windows.options.environment,
            (std::vector<std::string>{"DISPLAY=:1", "INSTALLER_ROOT=/tmp/a b=c"}));

  // With neither a terminal nor a windows option given, way stays kAny, and installing is still
  // accepted.
  Parsed terminal = Parse({"--installing", "--allow-downgrade"});
  ASSERT_TRUE(terminal.ok) << terminal.error;
  EXPECT_EQ(terminal.options.way, RunOptions::Way::kAny);
  EXPECT_TRUE(terminal.options.allowDowngrade);
}

TEST(RunOptions, EnvironmentThatMayNotCrossIsRefused) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // LD_PRELOAD=/tmp/x.so has the form NAME=VALUE and is still refused, so the name counts as well
  // as the form. The third case ends before any value.
  const std::vector<Case> cases = {
      {{"--installing", "--environment", "LD_PRELOAD=/tmp/x.so"}, "--environment takes NAME=VALUE"},
      {{"--installing", "--environment", "DISPLAY"}, "--environment takes NAME=VALUE"},
      {{"--installing", "--environment"}, "--environment takes NAME=VALUE"},
      {{"--environment", "DISPLAY=:1"}, "--environment goes with --installing"},
      {{"--installing", "--unattended"}, "--installing goes on in the terminal or the windows"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.args);
    EXPECT_FALSE(parsed.ok) << c.error;
    // rfind from position 0 can match only at the start, so this is a prefix test and the message
    // may go on after it.
    EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << parsed.error;
    EXPECT_NE(parsed.error.find("nothing was installed"), std::string::npos) << parsed.error;
  }
}
