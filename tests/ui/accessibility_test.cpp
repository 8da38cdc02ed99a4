// What a screen reader is told: for the splash window, every wizard page, the license
// sheet and the quit question, the roles and names of the window and of everything
// visible in it, as the accessibility bridge reads them from Qt.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <string>
#include <vector>

#include "WizardFixture.h"
#include "app/windows/Interactive.h"
#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowSystem.h"
#include "ui/SplashWindow.h"

namespace {

namespace gui = platform::gui;
using uitest::TestWizard;
using uitest::Waiting;

// An empty result means the role is not spoken; Collect then leaves out the node's line but still
// visits its children.
std::string RoleName(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Window:
      return "window";
    case QAccessible::Dialog:
      return "dialog";
    case QAccessible::AlertMessage:
      return "alert";
    case QAccessible::Heading:
      return "heading";
    case QAccessible::StaticText:
      return "label";
    case QAccessible::EditableText:
      return "text";
    case QAccessible::PushButton:
      return "button";
    case QAccessible::ProgressBar:
      return "progress bar";
    case QAccessible::Graphic:
      return "picture";
    default:
      return "";
  }
}

// "role: name" of the interface and of its visible descendants with a role a screen
// reader speaks, in order; "(default)" marks the default button.
void Collect(QAccessibleInterface* node, std::vector<std::string>* spoken) {
  // An invisible node hides its whole subtree, so controls inside a hidden container are not
  // listed even if they are not marked invisible themselves.
  if (node == nullptr || node->state().invisible) return;
  const std::string role = RoleName(node->role());
  if (!role.empty()) {
    // A node without a name still gets a line, such as "label: " for the empty progress text.
    // Disabled controls are listed like enabled ones, since only visibility is tested.
    std::string line = role + ": " + node->text(QAccessible::Name).toStdString();
    if (node->state().defaultButton) line += " (default)";
    spoken->push_back(line);
  }
  // Parents come before their children, so the first entry is the window's own line whenever its
  // role is spoken.
  for (int i = 0; i < node->childCount(); ++i) Collect(node->child(i), spoken);
}

// Qt owns the interface, so it is not deleted here. A null window gives a null interface and so an
// empty list.
std::vector<std::string> Spoken(QWidget* window) {
  std::vector<std::string> spoken;
  Collect(QAccessible::queryAccessibleInterface(window), &spoken);
  return spoken;
}

std::vector<std::string> Spoken(WindowRef window) { return Spoken(gui::WidgetOfWindow(window)); }

class AccessibilityTest : public uitest::WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // Replaces the property list TestBundle wrote with one that also has a CFBundleName; the tests
    // expect that name, Example, in window titles and for the application.
    bundle_.WriteResource("../Info.plist",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\"><dict>\n"
                          "<key>CFBundleName</key><string>Example</string>\n"
                          "<key>CFBundleIdentifier</key><string>org.example.test</string>\n"
                          "</dict></plist>\n");
    // Set again after the file has changed, as WriteStrings does after rewriting its table.
    platform::bundle::SetMainBundlePath(bundle_.app());
  }
};

// One wizard is walked from Read Me to Done, so each block depends on the page the block before it
// left showing.
TEST_F(AccessibilityTest, EveryWindowSaysWhatItIsAndWhatItHolds) {
  {
    // The inner scope destroys the splash window before the wizard opens.
    SplashWindow splash;
    ASSERT_TRUE(splash.Open());
    gui::ShowWindow(splash.GetWindowRef());
    EXPECT_EQ(Spoken(splash.GetWindowRef()),
              (std::vector<std::string>{"window: Example", "picture: Example", "button: Quit",
                                        "button: Continue (default)"}));
  }

  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  WindowRef window = wizard.GetWindowRef();
  gui::ShowWindow(window);
  // The page's name on the window, its heading and its text; the buttons.
  auto page = [](const std::string& heading, bool text) {
    // page("License", true) gives "window: Example — License", "heading: License", the two buttons
    // and then "text: License". The order matters because whole lists are compared, and the text
    // view comes after the buttons.
    std::vector<std::string> spoken{"window: Example \u2014 " + heading, "heading: " + heading,
                                    "button: Continue (default)", "button: Go Back"};
    if (text) spoken.push_back("text: " + heading);
    return spoken;
  };
  EXPECT_EQ(Spoken(window), page("Read Me", true));
  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  EXPECT_EQ(Spoken(window), page("License", true));

  std::vector<std::string> sheet;
  // Must exist before the click below, which returns only once the sheet has been answered.
  // Returning false queues the step again until the sheet is visible.
  Waiting answer([&]() {
    WindowRef front = uitest::FrontWindowOfSize(506, 165);
    if (front == nullptr || !gui::IsWindowVisible(front)) return false;
    // Collected before the click, because answering closes the sheet.
    sheet = Spoken(front);
    return gui::ClickControl(uitest::FindControl(front, FourCC("bLok")));
  });
  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  ASSERT_TRUE(answer.done());
  EXPECT_EQ(sheet,
            (std::vector<std::string>{
                "dialog: Example \u2014 License", "label: You must agree to the license.",
                "label: Click Agree to continue.", "button: Disagree", "button: Agree (default)"}));
  EXPECT_EQ(Spoken(window), page("Ready", false));

  std::vector<std::string> question;
  // The alert opens inside PressQuitShortcut, so its answer is queued first as well. Cancel keeps
  // the wizard open for the rest of the test.
  Waiting quit([&]() {
    if (!gui::GetOpenAlert(nullptr)) return false;
    // The alert is reached through Qt as the active modal widget; were there none, question would
    // stay empty and the assertion below would fail.
    question = Spoken(QApplication::activeModalWidget());
    return gui::PressOpenAlertButton(gui::AlertButton::kCancel);
  });
  gui::PressQuitShortcut(window);
  ASSERT_TRUE(quit.done());
  ASSERT_FALSE(question.empty());
  EXPECT_EQ(question.front(), "alert: Quit the installer?");

  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  std::vector<std::string> installing;
  // Installation begins with the next click, which comes back with the Done page already showing.
  // The Installing page can therefore be read only from this hook, while that click is still
  // running.
  wizard.onBeforeInstall = [&]() { installing = Spoken(window); };
  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  EXPECT_EQ(installing,
            (std::vector<std::string>{"window: Example \u2014 Installing", "heading: Installing",
                                      "label: ", "progress bar: Installing",
                                      "button: Continue (default)", "button: Go Back"}));
  // The progress bar is named after the page, so its name has changed from Installing to Done, and
  // the same default button now reads Close.
  EXPECT_EQ(Spoken(window),
            (std::vector<std::string>{"window: Example \u2014 Done", "heading: Done",
                                      "label: Installed.", "progress bar: Done",
                                      "button: Close (default)", "button: Go Back"}));
}

TEST_F(AccessibilityTest, TheApplicationGoesByTheBundlesName) {
  LoadPackage(0x7E);
  // Queued before RunInteractive, which handles events itself and returns here only after this
  // button has been clicked in the window of 340 by 332.
  auto quit = uitest::ClickWhenShown(340, 332, FourCC("not!"));
  bool succeeded = false;
  EXPECT_EQ(RunInteractive(package_, succeeded), 0);
  EXPECT_TRUE(quit->done());
  // The application object outlives the run, so its name can still be read after RunInteractive
  // has returned.
  QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(application->role(), QAccessible::Application);
  EXPECT_EQ(application->text(QAccessible::Name).toStdString(), "Example");
}

}  // namespace
