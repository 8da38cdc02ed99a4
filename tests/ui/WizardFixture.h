// Test support for the wizard: a bundle with a package description of a chosen steps
// value, and a wizard whose hooks record what the installation did.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "UiTestBundle.h"
#include "package/InstallerPackage.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/WindowManager.h"
#include "support/PackageText.h"
#include "ui/InstallerWindow.h"

namespace uitest {

using testsupport::Description;

// One screen saver of a folder with two files: three nodes below one item.
inline std::string SaverItem() {
  // With domain current_user and location screensaver, the files land under the test home's
  // Library/Screen Savers, where Installed() looks.
  return "<install_item location=\"screensaver\" domain=\"current_user\">\n"
         "<install_folder name=\"Thing.saver\" >\n"
         "<install_file name=\"a.txt\" />\n"
         "<install_file name=\"b.txt\" />\n"
         "</install_folder>\n"
         "</install_item>\n";
}

// The accessors hand out the wizard's own controls, so a test reads and clicks live state. The
// overridden hooks run inside the click that installs and store what they see, for checking once
// that click has returned.
class TestWizard : public InstallerWindow {
 public:
  using InstallerWindow::InstallerWindow;

  StaticText& heading() { return heading_; }
  StaticText& progressText() { return progressText_; }
  ProgressBar& progressBar() { return progressBar_; }
  PushButton& continueButton() { return continue_; }
  PushButton& backButton() { return back_; }
  TextView& textView() { return textView_; }
  CheckBox& openBox() { return open_; }
  StaticText& spaceLine() { return space_; }

  std::u16string ShownText() {
    return textView_.GetTextObject() ? textView_.GetTextObject()->Data() : u"<none>";
  }

  void InstallProgress() override {
    progressCalls++;
    InstallerWindow::InstallProgress();
    // Read after the base class has handled the step, so the value is the bar's position after it.
    // On the first step onProgress gets 1 and barValues already holds one entry.
    barValues.push_back(progressBar_.GetValue());
    if (onProgress) onProgress(progressCalls);
  }
  void BeforeInstall() override {
    visibleWhenInstalling = platform::gui::IsWindowVisible(GetWindowRef());
    barShownWhenInstalling = platform::gui::IsControlVisible(progressBar_.GetControlRef());
    barMaximum = progressBar_.GetMaximum();
    backActiveWhenInstalling = platform::gui::IsControlActive(back_.GetControlRef());
    continueActiveWhenInstalling = platform::gui::IsControlActive(continue_.GetControlRef());
    // Runs last, so nothing the callback changes can alter the values recorded above.
    if (onBeforeInstall) onBeforeInstall();
  }
  void FinishShown() override { finishShown++; }

  int progressCalls = 0;
  std::vector<SInt32> barValues;
  SInt32 barMaximum = -1;
  // These flags keep their starting values until BeforeInstall runs, so a test that expects the
  // opposite value also proves the hook was reached.
  bool visibleWhenInstalling = true;
  bool barShownWhenInstalling = false;
  bool backActiveWhenInstalling = true;
  bool continueActiveWhenInstalling = true;
  int finishShown = 0;
  std::function<void(int)> onProgress;
  std::function<void()> onBeforeInstall;
};

class WizardTest : public ::testing::Test {
 protected:
  // A fixture that overrides this must call it first, as AccessibilityTest does, or the two texts
  // are absent from the bundle.
  void SetUp() override {
    bundle_.WriteResource("ReadMe.txt", "Read me first.\n");
    bundle_.WriteResource("License.txt", "The license.\n");
  }

  // Writes installer.dat and loads the package from it.
  void LoadPackage(int steps, const std::string& body = SaverItem(), const std::string& more = "") {
    // The number is written in decimal: 0x7E becomes steps="126", and more follows it as further
    // attributes.
    bundle_.WriteResource("installer.dat",
                          Description("steps=\"" + std::to_string(steps) + "\" " + more, body));
    ASSERT_TRUE(package_.Load());
  }

  std::string Installed(const std::string& rest) const {
    return bundle_.env().home() + "/Library/Screen Savers/" + rest;
  }
  bool SaverInstalled() const {
    return std::filesystem::exists(Installed("Thing.saver/a.txt")) &&
           std::filesystem::exists(Installed("Thing.saver/b.txt"));
  }

  static bool Active(AppControl& c) { return platform::gui::IsControlActive(c.GetControlRef()); }
  static bool Visible(AppControl& c) { return platform::gui::IsControlVisible(c.GetControlRef()); }
  static std::string Text(AppControl& c) { return ControlText(c.GetControlRef()); }

  // Presses Continue; on the license page, answers the sheet with the button of code.
  void Continue(TestWizard& wizard, OSType sheetAnswer = 0) {
    std::unique_ptr<Waiting> answer;
    // Queued before the click because the sheet opens and is answered inside ClickControl. The
    // sheet is recognised by its content size, 506 by 165; a sheetAnswer of 0 means no sheet is
    // expected.
    if (sheetAnswer != 0) answer = ClickWhenShown(506, 165, sheetAnswer);
    ASSERT_TRUE(platform::gui::ClickControl(wizard.continueButton().GetControlRef()));
    if (answer) {
      EXPECT_TRUE(answer->done());
    }
  }

  // Declared before package_, so the bundle is the main bundle before the package is constructed
  // and until after it is destroyed.
  TestBundle bundle_;
  InstallerPackage package_;
};

}  // namespace uitest
