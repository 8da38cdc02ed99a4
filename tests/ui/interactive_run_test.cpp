// The interactive way of a run: splash window, then wizard, with the exit statuses the
// entry point returns for each way out.
#include <gtest/gtest.h>

#include <optional>

#include "WizardFixture.h"
#include "app/windows/Interactive.h"
#include "media/TextView.h"
#include "platform/bundle/MainBundle.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/TestDriver.h"
#include "support/InstallerBundle.h"

namespace {

namespace gui = platform::gui;
using platform::gui::AlertButton;
using uitest::ClickWhenShown;

constexpr OSType kContinue = FourCC("ok  ");
constexpr OSType kQuit = FourCC("not!");

class InteractiveRunTest : public uitest::WizardTest {
 protected:
  // Continue on the splash window once it shows.
  std::unique_ptr<uitest::Waiting> splash_ = ClickWhenShown(340, 332, kContinue);
};

TEST_F(InteractiveRunTest, QuitOnTheSplashWindowInstallsNothing) {
  splash_.reset();
  LoadPackage(0x7E);
  WindowRef wizardSeen = nullptr;
  auto wizard = uitest::Waiting([&] {
    wizardSeen = uitest::FrontWindowOfSize(560, 344);
    return wizardSeen != nullptr;
  });
  auto quit = ClickWhenShown(340, 332, kQuit);
  bool succeeded = true;
  EXPECT_EQ(RunInteractive(package_, succeeded), 0);
  EXPECT_TRUE(quit->done());
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(wizardSeen, nullptr);
  EXPECT_FALSE(SaverInstalled());
}

TEST_F(InteractiveRunTest, InstallationThroughTheWizardGivesOne) {
  LoadPackage(0x60);
  auto close = ClickWhenShown(560, 344, kContinue);
  bool succeeded = false;
  EXPECT_EQ(RunInteractive(package_, succeeded), 1);
  EXPECT_TRUE(splash_->done());
  EXPECT_TRUE(close->done());
  EXPECT_TRUE(succeeded);
  EXPECT_TRUE(SaverInstalled());
}

TEST_F(InteractiveRunTest, WizardWithoutInstallationGivesOneAndNoSuccess) {
  LoadPackage(0x02);
  auto next = ClickWhenShown(560, 344, kContinue);
  bool succeeded = true;
  EXPECT_EQ(RunInteractive(package_, succeeded), 1);
  EXPECT_TRUE(next->done());
  EXPECT_FALSE(succeeded);
  EXPECT_FALSE(SaverInstalled());
}

TEST_F(InteractiveRunTest, QuittingTheWizardStillGivesOne) {
  LoadPackage(0x7E);
  auto answer = uitest::AnswerNextAlert(AlertButton::kDefault);
  auto close = std::make_unique<uitest::Waiting>([] {
    WindowRef wizard = uitest::FrontWindowOfSize(560, 344);
    return wizard != nullptr && gui::IsWindowVisible(wizard) && gui::SendCloseRequest(wizard);
  });
  bool succeeded = true;
  EXPECT_EQ(RunInteractive(package_, succeeded), 1);
  EXPECT_TRUE(close->done());
  EXPECT_TRUE(answer->done());
  EXPECT_FALSE(succeeded);
  EXPECT_FALSE(SaverInstalled());
}

TEST_F(InteractiveRunTest, OldSystemShowsTheAlertAndGivesZero) {
  testenv::ScopedEnv version("INSTALLER_SYSTEM_VERSION", "0x1015");
  LoadPackage(0x60);
  platform::gui::OpenAlertInfo seen;
  auto answer = uitest::AnswerNextAlert(AlertButton::kDefault, &seen);
  bool succeeded = true;
  EXPECT_EQ(RunInteractive(package_, succeeded), 0);
  EXPECT_TRUE(answer->done());
  EXPECT_EQ(seen.title, "Too old");
  EXPECT_FALSE(succeeded);
  EXPECT_FALSE(SaverInstalled());
}

TEST_F(InteractiveRunTest, InstallationAsTheLastPageEndsWithoutALoop) {
  LoadPackage(0x20);
  bool succeeded = false;
  EXPECT_EQ(RunInteractive(package_, succeeded), 1);
  EXPECT_TRUE(succeeded);
  EXPECT_TRUE(SaverInstalled());
}

TEST_F(InteractiveRunTest, ARunWithRightsBeginsWithTheInstallation) {
  // Started by a run that went through the splash, the read-me and the license: none of
  // them again, and the wizard it opens begins with the installation.
  splash_.reset();
  LoadPackage(0x7E);
  auto splash = ClickWhenShown(340, 332, kContinue);
  std::vector<std::string> headings;
  auto close = std::make_unique<uitest::Waiting>([&] {
    WindowRef wizard = uitest::FrontWindowOfSize(560, 344);
    if (wizard == nullptr) return false;
    const std::string heading = uitest::ControlText(uitest::FindControl(wizard, FourCC("sHed")));
    if (headings.empty() || headings.back() != heading) headings.push_back(heading);
    return SaverInstalled() && gui::ClickControl(uitest::FindControl(wizard, kContinue));
  });
  InteractiveRequest request;
  request.installing = true;
  bool succeeded = false;
  EXPECT_EQ(RunInteractive(package_, succeeded, nullptr, request), 1);
  EXPECT_FALSE(splash->done());
  EXPECT_TRUE(close->done());
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(headings, (std::vector<std::string>{"Installing", "Done"}));
}

// Where the bundle is kept and what HOME is called decide nothing for a run through the
// windows either: the bundle under a folder named in Japanese or in decomposed form
// finds its texts and payloads, and the saver lands in that HOME itself.
TEST_F(InteractiveRunTest, StrangersFoldersDecideNothing) {
  bundle_.WriteResource("ReadMe.txt",
                        "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF");
  bundle_.WriteResource("installer.dat", uitest::Description("steps=\"98\"", uitest::SaverItem()));
  for (const std::string folder :
       {"\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89",
        "Te\xCC\x81le\xCC\x81"
        "chargements"}) {
    SCOPED_TRACE(folder);
    std::string top = bundle_.env().dir() / folder;
    std::string app = top + "/Test.app";
    std::filesystem::create_directories(top + "/home/Library");
    std::filesystem::copy(bundle_.app(), app, std::filesystem::copy_options::recursive);
    testenv::ScopedEnv home("HOME", top + "/home");
    platform::bundle::SetMainBundlePath(app);
    ASSERT_TRUE(package_.Load());

    splash_ = ClickWhenShown(340, 332, kContinue);
    // On the read-me page: the text the view holds, then Continue; then Continue on the
    // finish page ends the run.
    std::u16string shown;
    int pressed = 0;
    auto walk = std::make_unique<uitest::Waiting>([&] {
      WindowRef wizard = uitest::FrontWindowOfSize(560, 344);
      if (wizard == nullptr || !gui::IsWindowVisible(wizard)) return false;
      if (pressed == 0) {
        auto* view = static_cast<TextView*>(
            gui::GetControlReference(uitest::FindControl(wizard, FourCC("sInf"))));
        if (view != nullptr && view->GetTextObject() != nullptr) {
          shown = view->GetTextObject()->Data();
        }
      }
      if (gui::ClickControl(uitest::FindControl(wizard, kContinue))) ++pressed;
      return pressed == 2;
    });
    bool succeeded = false;
    EXPECT_EQ(RunInteractive(package_, succeeded), 1);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(shown, u"\u3053\u3093\u306B\u3061\u306F");
    EXPECT_TRUE(std::filesystem::exists(top + "/home/Library/Screen Savers/Thing.saver/a.txt"));
    platform::bundle::SetMainBundlePath(bundle_.app());
  }
}

// The real executable, with no display to open windows on: the wizard cannot open, so
// the run ends with status 0 and installs nothing.
TEST(InteractiveExecutable, WithoutADisplayTheWizardFailsToOpen) {
  testenv::ScopedEnv noDisplay("DISPLAY", std::nullopt);
  testenv::ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
  testenv::ScopedEnv noPlatform("QT_QPA_PLATFORM", std::nullopt);
  testenv::IsolatedEnv env;
  testenv::TempDir bundles;
  testbundle::Bundle bundle(bundles.str());
  bundle.WriteDescription(testbundle::Description("steps=\"96\"", uitest::SaverItem()));
  EXPECT_EQ(bundle.Run(), 0);
  EXPECT_FALSE(std::filesystem::exists(env.home() + "/Library/Screen Savers/Thing.saver"));
}

}  // namespace
