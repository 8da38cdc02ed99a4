#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WizardFixture.h"
#include "platform/gui/EventManager.h"
#include "platform/gui/TestDriver.h"
#include "support/TestEnv.h"
#include "ui/WizardWindow.h"

namespace {

namespace gui = platform::gui;
using platform::gui::AlertButton;
using uitest::AnswerNextAlert;
using uitest::TestWizard;
using uitest::Waiting;
using uitest::WizardTest;

constexpr OSType kAgree = FourCC("bLok");
constexpr OSType kDisagree = FourCC("bLno");

// Runs the application event loop, doing action first inside it; false when the loop
// did not end by itself within many rounds.
bool RunLoopWith(std::function<void()> action) {
  gui::PostTask(std::move(action));
  int rounds = 0;
  // A watchdog: a wizard that never ends its loop fails instead of hanging.
  Waiting watchdog([&rounds]() {
    if (++rounds < 200000) return false;
    gui::QuitApplicationEventLoop();
    return true;
  });
  gui::RunApplicationEventLoop();
  return !watchdog.done();
}

TEST_F(WizardTest, PageListFollowsTheStepBits) {
  struct Case {
    int steps;
    std::vector<int> pages;
  };
  const Case cases[] = {
      {0x7E, {1, 2, 3, 4, 5, 6}},
      {0x7F, {1, 2, 3, 4, 5, 6}},
      {0x60, {5, 6}},
      {0x00, {6}},
      {0x01, {6}},
      {0x81, {6}},
      {0x06, {1, 2}},
      {0x48, {3, 6}},
      {0x12, {1, 4}},
  };
  for (const Case& c : cases) {
    LoadPackage(c.steps);
    TestWizard wizard(&package_);
    ASSERT_TRUE(wizard.Open()) << c.steps;
    EXPECT_EQ(wizard.Pages(), c.pages) << c.steps;
  }
}

TEST_F(WizardTest, WindowIsAModelessDocumentWindowWithTheControls) {
  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  WindowRef w = wizard.GetWindowRef();
  EXPECT_FALSE(gui::IsWindowVisible(w));
  EXPECT_EQ(gui::GetWindowClass(w), kDocumentWindowClass);
  EXPECT_EQ(gui::GetWindowAttributes(w), 0x2000009u);
  Rect bounds;
  ASSERT_EQ(gui::GetWindowBounds(w, &bounds), noErr);
  EXPECT_EQ(bounds.right - bounds.left, 560);
  EXPECT_EQ(bounds.bottom - bounds.top, 344);
  EXPECT_EQ(gui::GetThemeWindowBackground(w), kThemeBrushModelessDialogBackgroundActive);

  struct Expected {
    OSType code;
    Rect bounds;  // top, left, bottom, right
    SInt16 font;
  };
  const Expected controls[] = {
      {FourCC("sHed"), {20, 20, 36, 540}, kControlFontBigSystemFont},
      {FourCC("sPrg"), {132, 65, 148, 480}, kControlFontBigSystemFont},
      {FourCC("bPrg"), {155, 64, 174, 484}, kControlFontSmallSystemFont},
      {FourCC("ok  "), {304, 460, 324, 540}, kControlFontBigSystemFont},
      {FourCC("bBak"), {304, 368, 324, 448}, kControlFontBigSystemFont},
      {FourCC("sInf"), {44, 20, 284, 540}, kControlFontSmallSystemFont},
  };
  for (const Expected& e : controls) {
    ControlRef control = uitest::FindControl(w, e.code);
    ASSERT_NE(control, nullptr) << e.code;
    Rect r;
    gui::GetControlBounds(control, &r);
    EXPECT_EQ(r.top, e.bounds.top) << e.code;
    EXPECT_EQ(r.left, e.bounds.left) << e.code;
    EXPECT_EQ(r.bottom, e.bounds.bottom) << e.code;
    EXPECT_EQ(r.right, e.bounds.right) << e.code;
    ControlFontStyleRec style;
    gui::GetControlFontStyle(control, &style);
    EXPECT_EQ(style.font, e.font) << e.code;
  }
  EXPECT_EQ(Text(wizard.continueButton()), "Continue");
  EXPECT_EQ(Text(wizard.backButton()), "Go Back");
}

TEST_F(WizardTest, FullListWalksThroughEveryPage) {
  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);

  struct Page {
    std::string heading;
    bool back;
    bool textView;
    bool progressText;
    bool progressBar;
  };
  auto expect_page = [&](const Page& p) {
    EXPECT_EQ(Text(wizard.heading()), p.heading);
    EXPECT_EQ(Active(wizard.backButton()), p.back) << p.heading;
    EXPECT_TRUE(Active(wizard.continueButton())) << p.heading;
    EXPECT_EQ(Visible(wizard.textView()), p.textView) << p.heading;
    EXPECT_EQ(Visible(wizard.progressText()), p.progressText) << p.heading;
    EXPECT_EQ(Visible(wizard.progressBar()), p.progressBar) << p.heading;
  };

  expect_page({"Read Me", false, true, false, false});
  EXPECT_EQ(wizard.ShownText(), u"Read me first.\n");
  Continue(wizard);
  expect_page({"License", true, true, false, false});
  EXPECT_EQ(wizard.ShownText(), u"The license.\n");
  Continue(wizard, kAgree);
  expect_page({"Ready", true, false, false, false});
  Continue(wizard);
  expect_page({"Click Continue", true, false, false, false});
  EXPECT_FALSE(SaverInstalled());

  // The installation runs inside this click and moves on to the finish page.
  Continue(wizard);
  EXPECT_TRUE(wizard.visibleWhenInstalling);
  EXPECT_FALSE(wizard.backActiveWhenInstalling);
  EXPECT_FALSE(wizard.continueActiveWhenInstalling);
  EXPECT_TRUE(wizard.installSucceeded);
  EXPECT_TRUE(SaverInstalled());
  EXPECT_EQ(wizard.CurrentPosition(), 5);
  expect_page({"Done", false, false, true, true});
  EXPECT_EQ(Text(wizard.continueButton()), "Close");
  EXPECT_EQ(Text(wizard.progressText()), "Installed.");
  EXPECT_EQ(wizard.finishShown, 1);

  // The last Continue ends the application event loop.
  EXPECT_TRUE(RunLoopWith([&] { gui::ClickControl(wizard.continueButton().GetControlRef()); }));
  EXPECT_TRUE(wizard.Finished());
}

TEST_F(WizardTest, InstallationStepsTheBarAndHandlesEvents) {
  // Reached by Continue, and as the first page, where it waits for the window to be
  // shown and its loop to run: the window is seen with the bar before anything is
  // installed, and the bar moves.
  for (int steps : {0x70, 0x60}) {
    SCOPED_TRACE(steps);
    std::filesystem::remove_all(Installed("Thing.saver"));
    LoadPackage(steps);
    TestWizard wizard(&package_);
    bool taskRan = false;
    std::vector<bool> taskRanAt;
    wizard.onBeforeInstall = [&] { gui::PostTask([&] { taskRan = true; }); };
    wizard.onProgress = [&](int) {
      taskRanAt.push_back(taskRan);
      // Both buttons stay inactive while the installation runs.
      EXPECT_FALSE(Active(wizard.backButton()));
      EXPECT_FALSE(Active(wizard.continueButton()));
    };
    ASSERT_TRUE(wizard.Open());
    EXPECT_FALSE(SaverInstalled());
    wizard.Show(true);
    if (steps == 0x60) {
      EXPECT_EQ(Text(wizard.heading()), "Installing");
      EXPECT_TRUE(Visible(wizard.progressBar()));
      EXPECT_FALSE(Active(wizard.continueButton()));
      gui::ProcessPendingEvents();
    } else {
      Continue(wizard);
    }
    EXPECT_TRUE(SaverInstalled());
    EXPECT_TRUE(wizard.installSucceeded);
    EXPECT_TRUE(wizard.visibleWhenInstalling);
    EXPECT_TRUE(wizard.barShownWhenInstalling);
    // Three nodes and one item: four calls; the bar counts to its maximum of three and
    // takes the item's extra step without going past it.
    EXPECT_EQ(wizard.barMaximum, 3);
    EXPECT_EQ(wizard.barValues, (std::vector<SInt32>{1, 2, 3, 3}));
    EXPECT_EQ(wizard.progressBar().GetValue(), 3);
    // A pending event is handled from inside the first progress call.
    ASSERT_FALSE(taskRanAt.empty());
    EXPECT_TRUE(taskRanAt.front());
    EXPECT_EQ(Text(wizard.heading()), "Done");
  }
}

// The page before the installation says the space it needs and the space there is,
// above the buttons; the text view above it ends higher. No other page shows it, nor that
// page for an installation that adds nothing.
TEST_F(WizardTest, ThePageBeforeTheInstallationShowsTheSpaceItNeeds) {
  auto strings = uitest::DefaultStrings();
  strings[2018] = "Needs %s; %s free.";
  bundle_.WriteStrings(strings);
  auto bounds = [](AppControl& control) {
    Rect r{};
    gui::GetControlBounds(control.GetControlRef(), &r);
    return r;
  };
  const struct {
    int steps;
    std::string body;
    std::vector<bool> shown;  // on each page before the installation
  } cases[] = {
      {0x62, uitest::SaverItem(), {true}},         // read-me
      {0x6A, uitest::SaverItem(), {false, true}},  // read-me, first message
      {0x62, "", {false}},                         // adds nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    std::filesystem::remove_all(Installed("Thing.saver"));
    LoadPackage(c.steps, c.body);
    TestWizard wizard(&package_);
    bool shownWhileInstalling = true;
    wizard.onBeforeInstall = [&] { shownWhileInstalling = Visible(wizard.spaceLine()); };
    ASSERT_TRUE(wizard.Open());
    wizard.Show(true);
    for (bool shown : c.shown) {
      ASSERT_EQ(Visible(wizard.spaceLine()), shown) << Text(wizard.heading());
      const Rect text = bounds(wizard.textView());
      if (shown) {
        const std::string line = Text(wizard.spaceLine());
        EXPECT_EQ(line.rfind("Needs ", 0), 0u) << line;
        EXPECT_NE(line.find(" free."), std::string::npos) << line;
        const Rect at = bounds(wizard.spaceLine());
        EXPECT_LE(at.bottom, bounds(wizard.continueButton()).top);
        EXPECT_LE(text.bottom, at.top);
        EXPECT_EQ(at.left, text.left);
        EXPECT_EQ(at.right, text.right);
      } else {
        EXPECT_EQ(text.bottom, 284);
      }
      Continue(wizard);
    }
    EXPECT_FALSE(shownWhileInstalling);
    EXPECT_EQ(Text(wizard.heading()), "Done");
    EXPECT_FALSE(Visible(wizard.spaceLine()));
  }
}

TEST_F(WizardTest, AnInstallationThatCannotBeginIsToldAndTheWizardGoesBack) {
  // The Library the screen saver goes into is locked, for root too.
  LoadPackage(0x70);
  const std::string library = bundle_.env().home() + "/Library";
  std::filesystem::create_directories(library);
  std::filesystem::permissions(
      library, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  const std::string before = Text(wizard.heading());
  gui::OpenAlertInfo seen;
  auto answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  Continue(wizard);
  EXPECT_TRUE(answer->done());
  EXPECT_EQ(seen.title, "The installation cannot begin");
  EXPECT_NE(seen.message.find(library + " is locked: unlock it to install"), std::string::npos)
      << seen.message;
  EXPECT_EQ(Text(wizard.heading()), before);
  EXPECT_TRUE(Active(wizard.continueButton()));
  EXPECT_EQ(wizard.progressCalls, 0);
  std::filesystem::permissions(library, std::filesystem::perms::owner_all);
  EXPECT_FALSE(SaverInstalled());
}

// Root without the right to write where the permission bits refuse it, on this thread,
// for as long as it lives: the check then finds what it finds for a user.
class WithoutOverride {
 public:
  WithoutOverride() { Set(false); }
  ~WithoutOverride() { Set(true); }

 private:
  static void Set(bool override) {
    if (geteuid() != 0) return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return;
    const __u32 bit = 1u << CAP_DAC_OVERRIDE;
    data[0].effective = override ? data[0].effective | bit : data[0].effective & ~bit;
    syscall(SYS_capset, &header, data);
  }
};

TEST_F(WizardTest, RightsAloneMissingAreAskedForThroughPkexecAndTheCommandIsTheFallback) {
  // The Library the screen saver goes into is one only another user may write.
  const std::string library = bundle_.env().home() + "/Library";
  std::filesystem::create_directories(library);
  chmod(library.c_str(), 0577);
  const std::string bin = bundle_.env().home() + "/bin";
  const std::string calls = bundle_.env().home() + "/pkexec-calls";
  struct Case {
    const char* name;
    bool pkexec;            // there is a pkexec on PATH
    bool goOn;              // the answer to the question
    int status;             // what pkexec exits with
    bool toldTheCommand;    // the alert with the sudo command follows
    bool ended;             // the wizard ended: the run with rights did the rest
    const char* says = "";  // what pkexec writes on standard error
  };
  const Case cases[] = {
      {"no pkexec", false, false, 0, true, false},
      {"the user declines", true, false, 0, false, false},
      {"the password dialog dismissed", true, true, 126, true, false},
      {"no agent answers", true, true, 127, true, false},
      {"no polkit authority (no daemon, no bus)", true, true, 127, true, false,
       "Error getting authority: Error initializing authority: Could not connect"},
      {"the run with rights could show no window", true, true, 4, true, false},
      {"the run with rights ran", true, true, 1, false, true},
      {"the run with rights could not install everything", true, true, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(bin);
    std::filesystem::remove(calls);
    if (c.pkexec) {
      testenv::WriteFile(bin + "/pkexec", "#!/bin/sh\nfor a; do echo \"$a\"; done > '" + calls +
                                              "'\necho '" + c.says + "' >&2\nexit " +
                                              std::to_string(c.status) + "\n");
      chmod((bin + "/pkexec").c_str(), 0755);
    }
    testenv::ScopedEnv path("PATH", bin);
    LoadPackage(0x70);
    TestWizard wizard(&package_);
    wizard.rerunArgs = {"--windows", "--installing", "--environment", "LANG=de_DE.UTF-8 x"};
    ASSERT_TRUE(wizard.Open());
    wizard.Show(true);
    const std::string before = Text(wizard.heading());
    // The alerts in the order they come, each answered once.
    std::vector<std::string> titles;
    std::string lastMessage;
    Waiting answering([&]() {
      gui::OpenAlertInfo info;
      if (!gui::GetOpenAlert(&info)) return false;
      if (!titles.empty() && titles.back() == info.title) return false;
      titles.push_back(info.title);
      lastMessage = info.message;
      const bool question = info.title == "Administrator rights are needed";
      gui::PressOpenAlertButton(question && !c.goOn ? AlertButton::kCancel : AlertButton::kDefault);
      return false;
    });
    {
      WithoutOverride asAUser;
      Continue(wizard);
    }
    std::vector<std::string> expected;
    if (c.pkexec) expected.push_back("Administrator rights are needed");
    if (c.toldTheCommand) expected.push_back("The installation cannot begin");
    EXPECT_EQ(titles, expected);
    if (c.toldTheCommand) {
      // The cause once, then the command: "Only an administrator may write L.\n\nTo install
      // it with administrator rights, run this command in a terminal:\nsudo ...".
      EXPECT_EQ(
          lastMessage.rfind("Only an administrator may write " + library + "/Screen Savers.", 0),
          0u)
          << lastMessage;
      EXPECT_NE(lastMessage.find("run this command in a terminal:\nsudo "), std::string::npos)
          << lastMessage;
      EXPECT_EQ(lastMessage.find("run it with sudo"), std::string::npos) << lastMessage;
      // Where pkexec could not ask at all, the alert says so, in its own words.
      EXPECT_EQ(lastMessage.find("Savers. The password could not be asked for in a window here.") !=
                    std::string::npos,
                c.status == 127)
          << lastMessage;
    }
    EXPECT_EQ(wizard.Finished(), c.ended);
    EXPECT_EQ(wizard.elevatedStatus, c.ended ? c.status : -1);
    if (!c.ended) {
      EXPECT_EQ(Text(wizard.heading()), before);
      EXPECT_TRUE(gui::IsWindowVisible(wizard.GetWindowRef()));
    }
    EXPECT_EQ(std::filesystem::exists(calls), c.pkexec && c.goOn);
    if (c.pkexec && c.goOn) {
      // One argument each, as given, after the program: this test's own executable.
      const std::string args = testenv::ReadFile(calls);
      const std::string program = std::filesystem::read_symlink("/proc/self/exe");
      EXPECT_EQ(args, "--disable-internal-agent\n" + program +
                          "\n--windows\n--installing\n--environment\nLANG=de_DE.UTF-8 x\n");
    }
    EXPECT_EQ(wizard.progressCalls, 0);
  }
  chmod(library.c_str(), 0755);
  EXPECT_FALSE(SaverInstalled());
}

TEST_F(WizardTest, TheFinishPageSaysHowManyItemsCouldNotBeInstalled) {
  // Names the installer refuses, one and then three of them, beside a good file; the
  // texts come from the built-in English table, which this bundle's table lacks.
  const std::string good = "<install_file name=\"ok.txt\" />\n";
  const std::string bad = "<install_file name=\"._sidecar\" />\n";
  struct Case {
    std::string children;
    std::string text;
  } cases[] = {
      {good, "Installed."},
      {good + bad, "The installation is complete, but 1 item could not be installed."},
      {good + bad + bad + bad, "The installation is complete, but 3 items could not be installed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LoadPackage(0x60,
                "<install_item location=\"screensaver\">\n" + c.children + "</install_item>\n");
    TestWizard wizard(&package_);
    ASSERT_TRUE(wizard.Open());
    wizard.Show(true);
    gui::ProcessPendingEvents();
    EXPECT_EQ(Text(wizard.heading()), "Done");
    EXPECT_EQ(Text(wizard.progressText()), c.text);
  }
}

TEST_F(WizardTest, TheFinishPageNamesTheFolderAndOffersToOpenTheApplication) {
  bundle_.WriteResource("desktop/entry1.desktop",
                        "[Desktop Entry]\nType=Application\nName=Hello\nExec=Hello/hello\n");
  const std::string item =
      "<install_item location=\"application\" domain=\"current_user\">\n"
      "<install_folder name=\"Hello\" >\n<install_file name=\"hello\" mode=\"493\" />\n"
      "</install_folder>\n</install_item>\n"
      "<desktop_entry item=\"1\" resource=\"desktop/entry1.desktop\" "
      "name=\"org.example.Hello.desktop\" />\n";
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "checked" : "left unchecked");
    LoadPackage(0x60, item);
    TestWizard wizard(&package_);
    ASSERT_TRUE(wizard.Open());
    wizard.Show(true);
    gui::ProcessPendingEvents();
    EXPECT_EQ(Text(wizard.progressText()),
              "Installed.\n\nIt is in " + bundle_.env().home() + "/Applications/Hello.");
    ASSERT_TRUE(Visible(wizard.openBox()));
    EXPECT_EQ(Text(wizard.openBox()), "Open Hello");
    EXPECT_FALSE(wizard.openBox().IsChecked());
    if (open) {
      ASSERT_TRUE(gui::ClickControl(wizard.openBox().GetControlRef()));
    }
    EXPECT_EQ(wizard.openBox().IsChecked(), open);
    EXPECT_TRUE(RunLoopWith([&] { Continue(wizard); }));
    EXPECT_EQ(package_.openChosen, open);
  }
  // Nothing to open: no choice.
  LoadPackage(0x60);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  gui::ProcessPendingEvents();
  EXPECT_FALSE(Visible(wizard.openBox()));
}

TEST_F(WizardTest, EmptyPackageGetsARangeOfOneCompleted) {
  LoadPackage(0x60, "<install_item location=\"screensaver\" />\n");
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  gui::ProcessPendingEvents();
  EXPECT_EQ(wizard.barMaximum, 1);
  EXPECT_EQ(wizard.progressBar().GetMaximum(), 1);
  EXPECT_EQ(wizard.progressBar().GetValue(), 1);
  EXPECT_TRUE(wizard.installSucceeded);
}

TEST_F(WizardTest, AFirstPageInstallationWaitsForTheWindowAndCannotBeQuit) {
  LoadPackage(0x60);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  EXPECT_FALSE(SaverInstalled());
  wizard.Show(true);
  // About to start: neither the close box nor the Quit shortcut asks or ends anything.
  auto unexpected = AnswerNextAlert(AlertButton::kCancel);
  EXPECT_TRUE(wizard.Close());
  gui::PressQuitShortcut(wizard.GetWindowRef());
  EXPECT_FALSE(wizard.Finished());
  gui::ProcessPendingEvents();
  EXPECT_FALSE(unexpected->done());
  EXPECT_TRUE(SaverInstalled());
  EXPECT_EQ(wizard.CurrentPosition(), 1);
  EXPECT_EQ(Text(wizard.heading()), "Done");
  EXPECT_FALSE(wizard.Finished());
}

TEST_F(WizardTest, InstallationAsLastPageEndsTheWizard) {
  // Nothing is left to show after the installation: the wizard is finished.
  LoadPackage(0x20);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  EXPECT_TRUE(RunLoopWith([] {}));
  EXPECT_TRUE(SaverInstalled());
  EXPECT_TRUE(wizard.Finished());
  EXPECT_FALSE(Active(wizard.continueButton()));
  // Pressing the close box now ends at once, asking nothing.
  EXPECT_TRUE(wizard.Close());
}

TEST_F(WizardTest, FinishAloneEndsWithoutInstalling) {
  for (int steps : {0, 1}) {
    LoadPackage(steps);
    TestWizard wizard(&package_);
    ASSERT_TRUE(wizard.Open());
    wizard.Show(true);
    EXPECT_EQ(Text(wizard.continueButton()), "Close");
    EXPECT_FALSE(Active(wizard.backButton()));
    EXPECT_TRUE(RunLoopWith([&] { gui::ClickControl(wizard.continueButton().GetControlRef()); }));
    EXPECT_FALSE(wizard.installSucceeded);
    EXPECT_FALSE(SaverInstalled());
  }
}

TEST_F(WizardTest, ListWithoutInstallNeverOffersGoBack) {
  LoadPackage(0x06);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  EXPECT_FALSE(Active(wizard.backButton()));
  Continue(wizard);
  EXPECT_FALSE(Active(wizard.backButton()));
  // Agreeing on the last page ends the loop; nothing was installed.
  EXPECT_TRUE(RunLoopWith([&] { Continue(wizard, kAgree); }));
  EXPECT_FALSE(wizard.installSucceeded);
  EXPECT_FALSE(SaverInstalled());
}

TEST_F(WizardTest, LicenseMustBeAgreedToEveryTime) {
  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  Continue(wizard);
  ASSERT_EQ(wizard.CurrentPosition(), 1);

  // Disagree: the license page stays as it was, the sheet is gone.
  WindowRef sheet = nullptr;
  {
    auto answer = uitest::ClickWhenShown(506, 165, kDisagree, &sheet);
    gui::ClickControl(wizard.continueButton().GetControlRef());
    ASSERT_TRUE(answer->done());
  }
  EXPECT_FALSE(gui::IsValidWindowRef(sheet));
  EXPECT_EQ(wizard.CurrentPosition(), 1);
  EXPECT_EQ(Text(wizard.heading()), "License");
  EXPECT_TRUE(Active(wizard.backButton()));
  EXPECT_TRUE(Active(wizard.continueButton()));

  // A fresh sheet asks again; Agree moves on.
  Continue(wizard, kAgree);
  EXPECT_EQ(wizard.CurrentPosition(), 2);

  // Back on the license page the file is read again, and going on asks again.
  bundle_.WriteResource("License.txt", "A new license.");
  gui::ClickControl(wizard.backButton().GetControlRef());
  EXPECT_EQ(wizard.CurrentPosition(), 1);
  EXPECT_EQ(wizard.ShownText(), u"A new license.");
  Continue(wizard, kDisagree);
  EXPECT_EQ(wizard.CurrentPosition(), 1);
  Continue(wizard, kAgree);
  EXPECT_EQ(wizard.CurrentPosition(), 2);
}

TEST_F(WizardTest, TextFilesAreShownAsTheyAre) {
  struct Case {
    const char* name;
    std::string bytes;
    bool present;
    std::u16string shown;
  };
  const Case cases[] = {
      {"empty file", "", true, u""},
      {"one line without a line break", "just one line", true, u"just one line"},
      {"line breaks kept", "a\nb\n\nc", true, u"a\nb\n\nc"},
      {"a NUL byte ends the text", std::string("before\0after", 12), true, u"before"},
      {"Mac OS Roman bytes", "caf\x8E \xDB", true, u"caf\u00E9 \u20AC"},
      {"missing file", "", false, u""},
      // Texts as editors write them: read as what they are, and characters that Mac OS
      // Roman lacks are shown.
      {"UTF-8", "Copyright \xC2\xA9 2024 Caf\xC3\xA9 \xE3\x83\x80", true,
       u"Copyright \u00A9 2024 Caf\u00E9 \u30C0"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFplain", true, u"plain"},
      {"UTF-8 emoji", "\xF0\x9F\x93\xA6 box", true, u"\U0001F4E6 box"},
      {"UTF-16 little-endian",
       std::string("\xFF\xFE"
                   "C\0"
                   "\xE9\0"
                   "\xC0\x30",
                   8),
       true, u"C\u00E9\u30C0"},
      {"UTF-16 big-endian",
       std::string("\xFE\xFF"
                   "\0C"
                   "\0\xE9"
                   "\xD8\x3D\xDC\xE6",
                   10),
       true, u"C\u00E9\U0001F4E6"},
      {"invalid bytes after a UTF-8 mark",
       "\xEF\xBB\xBF"
       "a\xFF"
       "b",
       true, u"a\uFFFDb"},
      {"broken UTF-8 without a mark", "Caf\xC3\xA9 \xC3", true, u"Caf\u221A\u00A9 \u221A"},
  };
  for (const Case& c : cases) {
    if (c.present) {
      bundle_.WriteResource("License.txt", c.bytes);
    } else {
      bundle_.RemoveResource("License.txt");
    }
    LoadPackage(0x04);
    TestWizard wizard(&package_);
    ASSERT_TRUE(wizard.Open());
    EXPECT_EQ(wizard.ShownText(), c.shown) << c.name;
  }
}

TEST_F(WizardTest, ReadMeTextIsReadOnEveryVisit) {
  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  EXPECT_EQ(wizard.ShownText(), u"Read me first.\n");
  Continue(wizard);
  bundle_.WriteResource("ReadMe.txt", "Changed.");
  ASSERT_TRUE(Active(wizard.backButton()));
  gui::ClickControl(wizard.backButton().GetControlRef());
  EXPECT_EQ(wizard.ShownText(), u"Changed.");
}

TEST_F(WizardTest, FinishAfterReadMeKeepsTheText) {
  LoadPackage(0x42);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  Continue(wizard);
  EXPECT_EQ(Text(wizard.heading()), "Done");
  EXPECT_TRUE(Visible(wizard.textView()));
  EXPECT_EQ(wizard.ShownText(), u"Read me first.\n");
  EXPECT_FALSE(Visible(wizard.progressBar()));
}

TEST_F(WizardTest, QuitAsksOnOrdinaryPages) {
  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  platform::gui::OpenAlertInfo seen;
  bool stayed = false;
  EXPECT_TRUE(RunLoopWith([&] {
    // Cancel keeps the wizard on its page, inside its loop.
    auto answer = AnswerNextAlert(AlertButton::kCancel, &seen);
    gui::PressQuitShortcut(wizard.GetWindowRef());
    stayed = answer->done() && gui::IsApplicationEventLoopRunning();
    answer = AnswerNextAlert(AlertButton::kDefault);
    gui::PressQuitShortcut(wizard.GetWindowRef());
  }));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(seen.kind, platform::gui::AlertKind::kNote);
  EXPECT_EQ(seen.title, "Quit the installer?");
  EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Quit", "Stay"}));
  EXPECT_TRUE(seen.windowModal);
  EXPECT_EQ(seen.parent, wizard.GetWindowRef());
  EXPECT_EQ(wizard.CurrentPosition(), 0);
  EXPECT_FALSE(SaverInstalled());
}

TEST_F(WizardTest, QuitOnTheFinishPageEndsWithoutAQuestion) {
  LoadPackage(0x40);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  EXPECT_TRUE(RunLoopWith([&] { gui::PressQuitShortcut(wizard.GetWindowRef()); }));
  EXPECT_FALSE(platform::gui::GetOpenAlert(nullptr));
}

TEST_F(WizardTest, QuitAndTheCloseBoxAreRefusedWhileInstalling) {
  // The installation cannot be stopped halfway: nothing is asked, nothing ends, and the
  // installation goes on to the finish page.
  LoadPackage(0x70);
  TestWizard wizard(&package_);
  bool loopStillRunning = false;
  auto unexpected = AnswerNextAlert(AlertButton::kDefault);
  wizard.onProgress = [&](int call) {
    if (call != 1) return;
    gui::PressQuitShortcut(wizard.GetWindowRef());
    gui::SendQuitRequest();
    gui::SendCloseRequest(wizard.GetWindowRef());
    loopStillRunning = gui::IsApplicationEventLoopRunning();
  };
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  bool endedEarly = true;
  EXPECT_TRUE(RunLoopWith([&] {
    Continue(wizard);
    // The installation went on to the end and the finish page; the loop still runs.
    endedEarly = !gui::IsApplicationEventLoopRunning();
    gui::ClickControl(wizard.continueButton().GetControlRef());
  }));
  EXPECT_FALSE(unexpected->done());
  EXPECT_TRUE(loopStillRunning);
  EXPECT_FALSE(endedEarly);
  EXPECT_EQ(wizard.progressCalls, 4);
  EXPECT_TRUE(SaverInstalled());
}

TEST_F(WizardTest, CloseBoxAsksAndKeepsTheWindow) {
  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  bool stayed = false;
  EXPECT_TRUE(RunLoopWith([&] {
    auto answer = AnswerNextAlert(AlertButton::kCancel);
    gui::SendCloseRequest(wizard.GetWindowRef());
    stayed = answer->done() && gui::IsApplicationEventLoopRunning() &&
             gui::IsWindowVisible(wizard.GetWindowRef());
    answer = AnswerNextAlert(AlertButton::kDefault);
    gui::SendCloseRequest(wizard.GetWindowRef());
  }));
  EXPECT_TRUE(stayed);
  // The window stays until its owner destroys it.
  EXPECT_TRUE(gui::IsValidWindowRef(wizard.GetWindowRef()));
}

TEST_F(WizardTest, QuitWhileTheLicenseSheetIsOpenAsksOverTheSheet) {
  // The sheet stays; the question comes out of it; Stay keeps both, Quit ends the
  // wizard at once (the sheet goes without an answer) and nothing is installed.
  struct Case {
    const char* name;
    bool byShortcut;
    AlertButton answer;
  };
  const Case cases[] = {
      {"Quit shortcut, Stay", true, AlertButton::kCancel},
      {"Quit shortcut, Quit", true, AlertButton::kDefault},
      {"desktop's quit request, Stay", false, AlertButton::kCancel},
      {"desktop's quit request, Quit", false, AlertButton::kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadPackage(0x7E);
    TestWizard wizard(&package_);
    ASSERT_TRUE(wizard.Open());
    wizard.Show(true);
    Continue(wizard);
    ASSERT_EQ(wizard.CurrentPosition(), 1);
    WindowRef sheet = nullptr;
    platform::gui::OpenAlertInfo seen;
    bool sheetStayed = false;
    bool loopRanOn = false;
    auto quitOnSheet = std::make_unique<Waiting>([&] {
      sheet = uitest::FrontWindowOfSize(506, 165);
      if (sheet == nullptr || !gui::IsWindowVisible(sheet)) return false;
      auto answer = AnswerNextAlert(c.answer, &seen);
      if (c.byShortcut) {
        gui::PressQuitShortcut(sheet);
      } else {
        gui::SendQuitRequest();
      }
      EXPECT_TRUE(answer->done());
      sheetStayed = gui::IsValidWindowRef(sheet) && gui::IsWindowVisible(sheet);
      loopRanOn = gui::IsApplicationEventLoopRunning();
      // Answer the sheet that stayed, so that the wizard can be quit after it.
      if (sheetStayed) gui::ClickControl(uitest::FindControl(sheet, kDisagree));
      return true;
    });
    EXPECT_TRUE(RunLoopWith([&] {
      gui::ClickControl(wizard.continueButton().GetControlRef());
      if (c.answer == AlertButton::kCancel) {
        auto quit = AnswerNextAlert(AlertButton::kDefault);
        gui::PressQuitShortcut(wizard.GetWindowRef());
      }
    }));
    EXPECT_TRUE(quitOnSheet->done());
    EXPECT_EQ(seen.title, "Quit the installer?");
    EXPECT_EQ(seen.parent, sheet);
    EXPECT_TRUE(seen.windowModal);
    EXPECT_EQ(sheetStayed, c.answer == AlertButton::kCancel);
    EXPECT_TRUE(loopRanOn);
    EXPECT_FALSE(gui::IsValidWindowRef(sheet));
    EXPECT_EQ(wizard.CurrentPosition(), 1);
    EXPECT_FALSE(SaverInstalled());
  }
}

TEST_F(WizardTest, QuitWhileTheQuestionIsOpenAsksNothingMore) {
  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  bool askedAgain = true;
  bool stayed = false;
  EXPECT_TRUE(RunLoopWith([&] {
    auto ask = std::make_unique<Waiting>([&] {
      if (!gui::GetOpenAlert(nullptr)) return false;
      // A second question would be answered here, inside the requests below.
      auto second = AnswerNextAlert(AlertButton::kCancel);
      gui::SendQuitRequest();
      gui::PressQuitShortcut(wizard.GetWindowRef());
      gui::SendCloseRequest(wizard.GetWindowRef());
      askedAgain = second->done();
      gui::PressOpenAlertButton(AlertButton::kCancel);
      return true;
    });
    gui::PressQuitShortcut(wizard.GetWindowRef());
    stayed = ask->done() && gui::IsApplicationEventLoopRunning();
    auto quit = AnswerNextAlert(AlertButton::kDefault);
    gui::PressQuitShortcut(wizard.GetWindowRef());
  }));
  EXPECT_FALSE(askedAgain);
  EXPECT_TRUE(stayed);
}

TEST_F(WizardTest, KeyboardStartsOnContinueAndTabSkipsWhatCannotBeUsed) {
  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  WindowRef w = wizard.GetWindowRef();
  ControlRef cont = wizard.continueButton().GetControlRef();
  ControlRef back = wizard.backButton().GetControlRef();
  auto tabs = [&](int count) {
    std::vector<ControlRef> seen;
    for (int i = 0; i < count; ++i) {
      gui::PressKey(w, kVirtualKeyTab, 0, 0);
      seen.push_back(gui::GetKeyboardFocus(w));
    }
    return seen;
  };
  // Read-me page: Go Back is inactive; the text view takes the focus (no control), so
  // that its text can be scrolled with the keys.
  EXPECT_EQ(gui::GetKeyboardFocus(w), cont);
  EXPECT_EQ(tabs(4), (std::vector<ControlRef>{nullptr, cont, nullptr, cont}));
  // Return presses Continue wherever the focus is.
  gui::PressKey(w, kVirtualKeyTab, 0, 0);
  gui::PressKey(w, kVirtualKeyReturn, 0, 0);
  ASSERT_EQ(wizard.CurrentPosition(), 1);
  EXPECT_EQ(gui::GetKeyboardFocus(w), cont);
  Continue(wizard, kAgree);
  // Message page: the text view is out of sight and out of the Tab order.
  ASSERT_EQ(wizard.CurrentPosition(), 2);
  EXPECT_EQ(gui::GetKeyboardFocus(w), cont);
  EXPECT_EQ(tabs(4), (std::vector<ControlRef>{back, cont, back, cont}));
  // Space presses the focused button: Go Back, then (on the license page) Continue.
  tabs(1);
  gui::PressKey(w, kVirtualKeySpace, 0, 0);
  EXPECT_EQ(wizard.CurrentPosition(), 1);
  EXPECT_EQ(gui::GetKeyboardFocus(w), cont);
  // Escape does nothing: the wizard has no cancel button.
  gui::PressKey(w, kVirtualKeyEscape, 0, 0);
  EXPECT_EQ(wizard.CurrentPosition(), 1);
  EXPECT_TRUE(gui::IsWindowVisible(w));
}

TEST_F(WizardTest, CloseBoxOnTheFinishPageEndsAtOnce) {
  LoadPackage(0x40);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  wizard.Show(true);
  EXPECT_TRUE(RunLoopWith([&] { gui::SendCloseRequest(wizard.GetWindowRef()); }));
  EXPECT_FALSE(platform::gui::GetOpenAlert(nullptr));
  EXPECT_TRUE(gui::IsValidWindowRef(wizard.GetWindowRef()));
}

TEST_F(WizardTest, SilentPackageDoesNotOpen) {
  LoadPackage(0x60, uitest::SaverItem(), "silent=\"1\"");
  TestWizard wizard(&package_);
  EXPECT_FALSE(wizard.Open());
  EXPECT_FALSE(SaverInstalled());
}

TEST_F(WizardTest, OldSystemsAreRefusedWithAnAlert) {
  struct Case {
    const char* version;
    bool opens;
  };
  for (const Case& c :
       {Case{"0x1015", false}, Case{"0x101F", false}, Case{"0x1020", true}, Case{"0x1040", true}}) {
    testenv::ScopedEnv version("INSTALLER_SYSTEM_VERSION", c.version);
    LoadPackage(0x40);
    TestWizard wizard(&package_);
    platform::gui::OpenAlertInfo seen;
    auto answer = AnswerNextAlert(AlertButton::kDefault, &seen);
    EXPECT_EQ(wizard.Open(), c.opens) << c.version;
    if (!c.opens) {
      EXPECT_TRUE(answer->done());
      EXPECT_EQ(seen.kind, platform::gui::AlertKind::kStop);
      EXPECT_EQ(seen.title, "Too old");
      EXPECT_EQ(seen.message, "Needs version 10.2 or later.");
      EXPECT_FALSE(seen.windowModal);
      EXPECT_FALSE(gui::IsWindowVisible(wizard.GetWindowRef()));
    } else {
      EXPECT_FALSE(answer->done());
    }
  }
}

TEST_F(WizardTest, PlainWizardHasNoRequirement) {
  testenv::ScopedEnv version("INSTALLER_SYSTEM_VERSION", "0x1015");
  LoadPackage(0x40);
  WizardWindow wizard(&package_);
  EXPECT_TRUE(wizard.Open());
}

TEST_F(WizardTest, DestroyedWizardReceivesNoMoreProgress) {
  LoadPackage(0x02);
  {
    TestWizard wizard(&package_);
    ASSERT_TRUE(wizard.Open());
  }
  // Installing after the window is gone must not reach it.
  EXPECT_TRUE(package_.InstallAll());
  EXPECT_TRUE(SaverInstalled());
}

}  // namespace
