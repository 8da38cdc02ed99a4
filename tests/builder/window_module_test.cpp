// The window module of the Installer (InstallerUI.so): interactive bundles carry it
// beside the executable, silent ones do not, a silent run never loads it (nor anything of the
// window system), an interactive run loads it whole, and without it an interactive run ends as a
// wizard that cannot open.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"

namespace {

using buildertest::Contains;
using buildertest::RunResult;
using testenv::ReadFile;
using testenv::WriteFile;
namespace fs = std::filesystem;

class WindowModule : public ::testing::Test {
 protected:
  testenv::IsolatedEnv env_;
  std::string work_ = env_.dir() / "work";
  std::string module_ = fs::path(INSTALLER_PATH).parent_path() / "InstallerUI.so";

  void SetUp() override {
    fs::create_directories(work_);
    fs::create_directories(env_.home() + "/Applications");
    WriteFile(work_ + "/hello.txt", "hello\n");
  }

  // No display, and the loader's account of every library it loads.
  std::vector<std::pair<std::string, std::string>> Env(bool traced) const {
    std::vector<std::pair<std::string, std::string>> env = {
        {"HOME", env_.home()}, {"TMPDIR", env_.tmp()},  {"INSTALLER_ROOT", env_.root()},
        {"DISPLAY", ""},       {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    if (traced) env.emplace_back("LD_DEBUG", "files");
    return env;
  }

  RunResult Make(std::vector<std::string> args) {
    args.insert(args.begin(), MKINSTALLER_PATH);
    return buildertest::Run(args, work_, Env(false));
  }

  RunResult Install(const std::string& bundle, bool traced) {
    return buildertest::Run({bundle + "/Contents/MacOS/Installer"}, work_, Env(traced));
  }

  bool Installed() const { return fs::exists(env_.home() + "/Applications/hello.txt"); }
};

TEST_F(WindowModule, InteractiveBundlesCarryItAndSilentOnesDoNot) {
  SKIP_WITHOUT_WINDOW_MODULE();
  ASSERT_TRUE(fs::exists(module_));
  for (bool silent : {false, true}) {
    std::string bundle = work_ + (silent ? "/Silent.app" : "/Windows.app");
    std::vector<std::string> args = {"-q", "-o", bundle, work_ + "/hello.txt"};
    if (silent) args.insert(args.begin(), "--silent");
    RunResult made = Make(args);
    ASSERT_EQ(made.status, 0) << made.err;
    std::string carried = bundle + "/Contents/MacOS/InstallerUI.so";
    if (silent) {
      EXPECT_FALSE(fs::exists(carried));
    } else {
      EXPECT_EQ(ReadFile(carried), ReadFile(module_));
    }
    EXPECT_EQ(buildertest::Run({MKINSTALLER_PATH, "--verify", bundle}, work_).status, 0);
  }
}

TEST_F(WindowModule, SilentRunLoadsNoWindowSystem) {
  ASSERT_EQ(Make({"-q", "--silent", "-o", work_ + "/S.app", work_ + "/hello.txt"}).status, 0);
  RunResult run = Install(work_ + "/S.app", true);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Installed());
  ASSERT_TRUE(Contains(run.err, "file=")) << "the loader's account is there";
  EXPECT_FALSE(Contains(run.err, "InstallerUI.so"));
  EXPECT_FALSE(Contains(run.err, "libQt"));
}

TEST_F(WindowModule, InteractiveRunLoadsItWhole) {
  SKIP_WITHOUT_WINDOW_MODULE();
  ASSERT_EQ(Make({"-q", "-o", work_ + "/I.app", work_ + "/hello.txt"}).status, 0);
  RunResult run = Install(work_ + "/I.app", true);
  // Every symbol resolved, and its initialisers ran; without a display the wizard then
  // cannot open.
  EXPECT_TRUE(Contains(run.err, "calling init: " + work_ + "/I.app/Contents/MacOS/InstallerUI.so"));
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(Installed());
}

TEST_F(WindowModule, ARunWithRightsThatCanShowNoWindowSaysSoInItsStatus) {
  // The run that started it tells the user, in its own windows, how to go on instead.
  SKIP_WITHOUT_WINDOW_MODULE();
  ASSERT_EQ(Make({"-q", "-o", work_ + "/I.app", work_ + "/hello.txt"}).status, 0);
  RunResult run = buildertest::Run(
      {work_ + "/I.app/Contents/MacOS/Installer", "--windows", "--installing"}, work_, Env(false));
  EXPECT_EQ(run.status, 4);
  EXPECT_TRUE(Contains(run.err, "Installer: no windows can be shown: ")) << run.err;
  EXPECT_FALSE(Installed());
}

TEST_F(WindowModule, WithoutItAnInteractiveRunIsAWizardThatCannotOpen) {
  SKIP_WITHOUT_WINDOW_MODULE();
  for (bool silent : {false, true}) {
    std::string bundle = work_ + (silent ? "/S.app" : "/I.app");
    std::vector<std::string> args = {"-q", "-o", bundle, work_ + "/hello.txt"};
    if (silent) args.insert(args.begin(), "--silent");
    ASSERT_EQ(Make(args).status, 0);
    // Taken out by hand, with the manifest that would call the bundle damaged.
    fs::remove(bundle + "/Contents/MacOS/InstallerUI.so");
    fs::remove(bundle + "/Contents/Manifest.sha256");
    RunResult verified = buildertest::Run({MKINSTALLER_PATH, "--verify", bundle}, work_);
    RunResult run = Install(bundle, false);
    if (silent) {
      EXPECT_EQ(verified.status, 0) << verified.err;
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(Installed());
    } else {
      EXPECT_EQ(verified.status, 1);
      EXPECT_TRUE(Contains(verified.err, "InstallerUI.so is missing")) << verified.err;
      EXPECT_EQ(run.status, 0);
      EXPECT_FALSE(Installed());
    }
  }
}

TEST_F(WindowModule, InteractiveBuildRefusesAnInstallerWithoutIt) {
  std::string lone = work_ + "/lone/Installer";
  fs::create_directories(work_ + "/lone");
  fs::copy_file(INSTALLER_PATH, lone);
  // The libraries bundles carry stay with it; only the module is missing.
  fs::copy(fs::path(INSTALLER_PATH).parent_path() / "runtime", work_ + "/lone/runtime",
           fs::copy_options::recursive);
  RunResult refused =
      Make({"-q", "--installer", lone, "-o", work_ + "/I.app", work_ + "/hello.txt"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(Contains(refused.err, "InstallerUI.so")) << refused.err;
  EXPECT_FALSE(fs::exists(work_ + "/I.app"));
  RunResult silent =
      Make({"-q", "--silent", "--installer", lone, "-o", work_ + "/S.app", work_ + "/hello.txt"});
  EXPECT_EQ(silent.status, 0) << silent.err;
  EXPECT_FALSE(fs::exists(work_ + "/S.app/Contents/MacOS/InstallerUI.so"));
}

}  // namespace
