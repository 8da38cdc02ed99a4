#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/main/ClosingScript.h"
#include "app/main/ScriptRunner.h"
#include "support/TestEnv.h"

namespace {

class ScriptRunnerTest : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  // Members are initialised in the order declared: bin_ and record_ need env_, and path_ needs
  // bin_.
  std::string bin_ = env_.dir() / "bin";
  std::string record_ = env_.dir() / "record.txt";
  testenv::ScopedEnv path_{"PATH", bin_ + ":/usr/bin:/bin"};

  // An osascript that appends its standard input to the record and exits with status.
  void InstallHost(int status) {
    testenv::WriteFile(bin_ + "/osascript", "#!/bin/sh\ncat >> '" + record_ + "'\nexit " +
                                                std::to_string(status) + "\n");
    chmod((bin_ + "/osascript").c_str(), 0755);
  }
};

TEST_F(ScriptRunnerTest, WithoutAHostNothingCompilesOrRuns) {
  ScriptRunner runner;
  EXPECT_FALSE(runner.Execute());
  EXPECT_FALSE(runner.Compile("beep\n"));
  EXPECT_FALSE(runner.Execute());
  EXPECT_TRUE(runner.Release());
  EXPECT_TRUE(runner.Release());
  RunClosingScript();  // quietly nothing
}

TEST_F(ScriptRunnerTest, HostThatIsNotExecutableOrOnARelativePathIsNoHost) {
  testenv::WriteFile(bin_ + "/osascript", "#!/bin/sh\nexit 0\n");
  chmod((bin_ + "/osascript").c_str(), 0644);
  ScriptRunner runner;
  EXPECT_FALSE(runner.Compile("beep\n"));
  chmod((bin_ + "/osascript").c_str(), 0755);
  testenv::ScopedEnv relative("PATH", "bin");
  EXPECT_FALSE(runner.Compile("beep\n"));
}

TEST_F(ScriptRunnerTest, RunsTheTextThroughTheHostAndReportsItsStatus) {
  for (int status : {0, 1}) {
    SCOPED_TRACE(status);
    std::remove(record_.c_str());
    InstallHost(status);
    ScriptRunner runner;
    ASSERT_TRUE(runner.Compile("first\n"));
    // A second compile replaces the first script.
    ASSERT_TRUE(runner.Compile("second\n"));
    // Status 1 makes Execute return false, yet the record shows the text was delivered.
    EXPECT_EQ(runner.Execute(), status == 0);
    EXPECT_EQ(testenv::ReadFile(record_), "second\n");
    EXPECT_TRUE(runner.Release());
    EXPECT_FALSE(runner.Execute());
  }
}

TEST_F(ScriptRunnerTest, HostThatReadsNothingDoesNotHurtTheCaller) {
  testenv::WriteFile(bin_ + "/osascript", "#!/bin/sh\nexit 0\n");
  chmod((bin_ + "/osascript").c_str(), 0755);
  ScriptRunner runner;
  // Writing to a pipe whose reader has exited raises SIGPIPE, which by default ends the process;
  // the caller must survive that and still report the host's status 0.
  std::string large(4 * 1024 * 1024, 'x');  // more than a pipe holds
  ASSERT_TRUE(runner.Compile(large.c_str()));
  EXPECT_TRUE(runner.Execute());
}

TEST_F(ScriptRunnerTest, ClosingScriptIsTheElevenLines) {
  InstallHost(0);
  RunClosingScript();
  std::string text = testenv::ReadFile(record_);
  EXPECT_EQ(text, kClosingScript);
  // Counting newlines means the eleventh line must end in one too.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
  EXPECT_EQ(text.rfind("tell application \"System Preferences\"\nactivate\n", 0), 0u);
}

}  // namespace
