/*
 * Drives the alert calls from outside and checks both the answer they return and what the alert
 * showed while open. The calls return only after a button is pressed, so a test first arms
 * AnswerNextAlert, or a Waiting with its own predicate, then makes the call, then reads the
 * OpenAlertInfo captured meanwhile. Texts asked for by number come from the strings table of a
 * TestBundle, rewritten before the call where a test needs others. The fixture holds that bundle
 * and the windows for sheets; the icon tests make their own bundle and skip unless the screen is
 * at ratio 2.
 */
#include "ui/Alerts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QStyle>
#include <string>
#include <vector>

#include "UiTestBundle.h"
#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowManager.h"
#include "support/IconFamilyWriter.h"

namespace {

using platform::gui::AlertButton;
using platform::gui::AlertKind;
using platform::gui::OpenAlertInfo;
using uitest::AnswerNextAlert;

class AlertsTest : public ::testing::Test {
 protected:
  // A visible document window to put sheets on.
  WindowRef MakeWindow() {
    Rect bounds{100, 100, 300, 400};
    WindowRef window = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so do
    // not compile in a function that returns one.
    EXPECT_EQ(platform::gui::CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute,
                                             &bounds, &window),
              noErr);
    platform::gui::ShowWindow(window);
    // Noted for TearDown, which disposes of it; callers must not dispose of the window themselves.
    windows_.push_back(window);
    return window;
  }
  // gtest runs this after a failed ASSERT too, so no window outlives its test.
  // SheetWithoutAnyWindowRunsApplicationModal depends on that: a leftover window could take its
  // sheet.
  void TearDown() override {
    for (WindowRef w : windows_) platform::gui::DisposeWindow(w);
  }

  uitest::TestBundle bundle_;
  std::vector<WindowRef> windows_;
};

TEST_F(AlertsTest, QuitQuestionIsANoteSheetWithTwoButtons) {
  // Pairs the button pressed with the answer code the call must return for it.
  struct Case {
    AlertButton press;
    OSType answer;
  };
  for (const Case& c :
       {Case{AlertButton::kDefault, kAlertAnswerOk}, Case{AlertButton::kCancel, kAlertAnswerNo}}) {
    WindowRef window = MakeWindow();
    OpenAlertInfo seen;
    // Armed before the call below, which blocks until the alert is answered; the other way round,
    // nothing would press the button. The result stays in a local so that the helper lives through
    // the call.
    auto answer = AnswerNextAlert(c.press, &seen);
    EXPECT_EQ(AskByNumber(window, kAlertFlagNote | kAlertFlagTwoButtons, 1004, 1005), c.answer);
    EXPECT_EQ(seen.kind, AlertKind::kNote);
    EXPECT_EQ(seen.title, "Quit the installer?");
    EXPECT_EQ(seen.message, "Nothing has been installed yet.");
    // The default button comes first, the cancel button second, whichever of them is pressed.
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Quit", "Stay"}));
    EXPECT_TRUE(seen.windowModal);
    EXPECT_EQ(seen.parent, window);
    // Nothing of the alert is left once it has answered.
    EXPECT_FALSE(platform::gui::GetOpenAlert(nullptr));
  }
}

TEST_F(AlertsTest, OldSystemErrorIsAnApplicationModalStopAlert) {
  OpenAlertInfo seen;
  auto answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  // The 10.2 fills the conversion in text 1007, while 1006 is the title. The null window is what
  // makes the alert application modal.
  EXPECT_EQ(ShowErrorByNumber(nullptr, 1006, 1007, 10.2), kAlertAnswerOk);
  EXPECT_EQ(seen.kind, AlertKind::kStop);
  EXPECT_EQ(seen.title, "Too old");
  EXPECT_EQ(seen.message, "Needs version 10.2 or later.");
  EXPECT_EQ(seen.buttons.size(), 1u);
  EXPECT_FALSE(seen.windowModal);
  EXPECT_EQ(seen.parent, nullptr);
  // In the middle of the screen, its OK button without an icon, focused and shown so.
  Rect screen;
  ASSERT_EQ(platform::gui::GetAvailableWindowPositioningBounds(&screen), noErr);
  // Halved as doubles and compared within 1, since whole-number edges cannot always centre
  // exactly: an alert 401 wide on a screen 1024 wide is half a unit off at best.
  EXPECT_NEAR((seen.bounds.left + seen.bounds.right) / 2.0, (screen.left + screen.right) / 2.0, 1);
  EXPECT_NEAR((seen.bounds.top + seen.bounds.bottom) / 2.0, (screen.top + screen.bottom) / 2.0, 1);
  EXPECT_FALSE(seen.buttonsHaveIcons);
  EXPECT_EQ(seen.focusedButton, seen.buttons[0]);
  EXPECT_TRUE(seen.focusShown);
}

TEST_F(AlertsTest, QuitRequestsWaitForTheOpenAlert) {
  // The desktop's quit request and the Quit shortcut of the window under a sheet neither
  // end nor answer an open alert: it is answered first.
  for (bool onWindow : {false, true}) {
    SCOPED_TRACE(onWindow);
    // Without a window the alert is application modal and gets the desktop's request alone; with
    // one it is a sheet and gets the shortcut as well.
    WindowRef window = onWindow ? MakeWindow() : nullptr;
    bool stillOpen = false;
    // Runs while ShowErrorByNumber below is blocked. It returns false until an alert is open, then
    // sends the quit requests and presses the button in the same pass.
    uitest::Waiting quitThenAnswer([&] {
      if (!platform::gui::GetOpenAlert(nullptr)) return false;
      platform::gui::SendQuitRequest();
      if (window != nullptr) platform::gui::PressQuitShortcut(window);
      // Read before the button is pressed, as the press closes the alert and would hide whether
      // the requests had already done so.
      stillOpen = platform::gui::GetOpenAlert(nullptr);
      return platform::gui::PressOpenAlertButton(AlertButton::kDefault);
    });
    EXPECT_EQ(ShowErrorByNumber(window, 1006, 1007, 10.2), kAlertAnswerOk);
    EXPECT_TRUE(quitThenAnswer.done());
    EXPECT_TRUE(stillOpen);
  }
}

TEST_F(AlertsTest, KindAndButtonsFollowTheFlags) {
  // The flags hold the kind in 0x100 (stop), 0x200 (caution) and 0x400 (note), and the buttons in
  // 0x1 (one OK) and 0x8 (two). When several kinds are set, stop wins over caution and caution
  // over note: 0x301 has 0x100 and 0x200 and shows stop, 0x601 has 0x200 and 0x400 and shows
  // caution. With no kind bit, as in 0x001, the alert is plain.
  struct Case {
    UInt32 flags;
    bool sheet;
    AlertKind kind;
    size_t buttons;
  };
  const Case cases[] = {
      {0x101, false, AlertKind::kStop, 1},
      {0x201, false, AlertKind::kCaution, 1},
      {0x401, false, AlertKind::kNote, 1},
      {0x001, false, AlertKind::kPlain, 1},
      {0x301, false, AlertKind::kStop, 1},
      {0x601, false, AlertKind::kCaution, 1},
      {0x408, false, AlertKind::kNote, 2},
      // Without a window one OK button wins over the two-button set; on a sheet not.
      {0x409, false, AlertKind::kNote, 1},
      {0x409, true, AlertKind::kNote, 2},
  };
  for (const Case& c : cases) {
    WindowRef window = c.sheet ? MakeWindow() : nullptr;
    OpenAlertInfo seen;
    auto answer = AnswerNextAlert(AlertButton::kDefault, &seen);
    // Flags are printed in hex so that a failure message matches the table above.
    EXPECT_EQ(ShowAlert(window, c.flags, "t", "m"), kAlertAnswerOk) << std::hex << c.flags;
    EXPECT_EQ(seen.kind, c.kind) << std::hex << c.flags;
    EXPECT_EQ(seen.buttons.size(), c.buttons) << std::hex << c.flags;
    EXPECT_EQ(seen.windowModal, c.sheet) << std::hex << c.flags;
  }
}

TEST_F(AlertsTest, OneButtonSheetAnswersRefusedForAnythingButOk) {
  WindowRef window = MakeWindow();
  auto answer = AnswerNextAlert(AlertButton::kDefault);
  EXPECT_EQ(ShowAlertSheet(window, 0x101, "t", "m"), kAlertAnswerOk);
  // A sheet without a cancel button has nothing else to press.
  OpenAlertInfo seen;
  // Each helper answers one alert, so a new one is armed before the second sheet.
  answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  // 0x100 carries a kind but neither button bit, and the sheet still gets one button.
  EXPECT_EQ(ShowAlertSheet(window, 0x100, "t", "m"), kAlertAnswerOk);
  EXPECT_EQ(seen.buttons.size(), 1u);
}

TEST_F(AlertsTest, SheetWithoutAnyWindowRunsApplicationModal) {
  OpenAlertInfo seen;
  auto answer = AnswerNextAlert(AlertButton::kCancel, &seen);
  // 0x408 asks for two buttons, so there is a cancel button to press, and pressing it gives
  // kAlertAnswerNo.
  EXPECT_EQ(ShowAlertSheet(nullptr, 0x408, "t", "m"), kAlertAnswerNo);
  EXPECT_FALSE(seen.windowModal);
  EXPECT_EQ(seen.buttons.size(), 2u);
}

TEST_F(AlertsTest, SheetWithoutAWindowGoesOnTheFocusedOne) {
  WindowRef window = MakeWindow();
  OpenAlertInfo seen;
  auto answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  // No window is passed, yet the alert must be window modal with the one just shown as its parent.
  EXPECT_EQ(ShowAlertSheet(nullptr, 0x408, "t", "m"), kAlertAnswerOk);
  EXPECT_TRUE(seen.windowModal);
  EXPECT_EQ(seen.parent, window);
}

TEST_F(AlertsTest, MessagesAreFormattedOnceAndChecked) {
  struct Case {
    const char* name;
    std::string table1007;  // message format in the strings table
    std::string expected;
  };
  // 45 characters over the limit of 255, so that the cut shows.
  const std::string longText(300, 'x');
  const Case cases[] = {
      {"float conversion", "Needs %g.", "Needs 10.2."},
      {"percent sign", "100%% sure: %.1f", "100% sure: 10.2"},
      {"cut to 255", longText, std::string(255, 'x')},
      {"formats to nothing", "", ""},
      // Translations that do not fit the double passed are shown as they stand.
      {"string conversion", "Needs %s.", "Needs %s."},
      {"more conversions", "%g or %g", "%g or %g"},
      {"writing conversion", "%n%g", "%n%g"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so only text 1007 differs from the defaults.
    auto strings = uitest::DefaultStrings();
    strings[1007] = c.table1007;
    bundle_.WriteStrings(strings);
    OpenAlertInfo seen;
    auto answer = AnswerNextAlert(AlertButton::kDefault, &seen);
    // The double passed stays the same in every case. A table text is used as a format only if its
    // conversions suit that one double: "Needs %g." becomes "Needs 10.2.", but "Needs %s." would
    // read the double as a pointer and is shown raw.
    ShowErrorByNumber(nullptr, 1006, 1007, 10.2);
    EXPECT_EQ(seen.message, c.expected) << c.name;
  }
}

TEST_F(AlertsTest, FinishedTextsAreNotExpandedAgain) {
  OpenAlertInfo seen;
  // The argument's own conversions reach the user as typed, through every entry point.
  auto answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  // A second formatting pass would meet %d and %s with no arguments behind them.
  ShowError(nullptr, "t", "%s", "50%d %s");
  EXPECT_EQ(seen.message, "50%d %s");

  auto strings = uitest::DefaultStrings();
  // The brackets prove that the table's format was applied, and the text between them that the
  // argument was left alone.
  strings[1007] = "[%s]";
  strings[1005] = "<%s>";
  bundle_.WriteStrings(strings);
  answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  ShowErrorByNumber(nullptr, 1006, 1007, "%d%%");
  // Both percent signs must survive; expanding the result again would fold %% into one.
  EXPECT_EQ(seen.message, "[%d%%]");
  answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  AskByNumber(nullptr, 0x401, 1004, 1005, "%s%n");
  EXPECT_EQ(seen.message, "<%s%n>");
  answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  // Here the format's own %% does become a single sign, while the one in the argument "100%" is
  // copied as it is.
  ShowAlert(nullptr, 0x101, "t", "%d%% of %s", 5, "100%");
  EXPECT_EQ(seen.message, "5% of 100%");
}

// Numbered alerts show the strings table's texts in any script, formatted as before.
TEST_F(AlertsTest, NumberedTextsAreUnicode) {
  auto strings = uitest::DefaultStrings();
  strings[1006] = "\u53E4\u3044\u30B7\u30B9\u30C6\u30E0";
  strings[1007] =
      "\u30D0\u30FC\u30B8\u30E7\u30F3 %.1f \u4EE5\u964D\u304C\u5FC5\u8981\u3067\u3059\u3002";
  strings[1004] = "\u0412\u044B\u0439\u0442\u0438?";
  strings[1005] =
      "\u041D\u0438\u0447\u0435\u0433\u043E \u043D\u0435 "
      "\u0443\u0441\u0442\u0430\u043D\u043E\u0432\u043B\u0435\u043D\u043E.";
  // 2011 labels the cancel button and 2012 the default one, so the expected list further down has
  // 2012 first.
  strings[2011] = "\u041E\u0442\u043C\u0435\u043D\u0430";
  strings[2012] = "\u0412\u044B\u0439\u0442\u0438";
  bundle_.WriteStrings(strings);
  OpenAlertInfo seen;
  auto answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  ShowErrorByNumber(nullptr, 1006, 1007, 10.2);
  EXPECT_EQ(seen.title, "\u53E4\u3044\u30B7\u30B9\u30C6\u30E0");
  EXPECT_EQ(seen.message,
            "\u30D0\u30FC\u30B8\u30E7\u30F3 10.2 \u4EE5\u964D\u304C\u5FC5\u8981\u3067\u3059\u3002");
  answer = AnswerNextAlert(AlertButton::kCancel, &seen);
  EXPECT_EQ(AskByNumber(MakeWindow(), 0x408, 1004, 1005), kAlertAnswerNo);
  EXPECT_EQ(seen.title, "\u0412\u044B\u0439\u0442\u0438?");
  EXPECT_EQ(seen.message,
            "\u041D\u0438\u0447\u0435\u0433\u043E \u043D\u0435 "
            "\u0443\u0441\u0442\u0430\u043D\u043E\u0432\u043B\u0435\u043D\u043E.");
  EXPECT_EQ(seen.buttons, (std::vector<std::string>{"\u0412\u044B\u0439\u0442\u0438",
                                                    "\u041E\u0442\u043C\u0435\u043D\u0430"}));
}

TEST_F(AlertsTest, ShowErrorCutsTo255) {
  const std::string longText(400, 'y');
  OpenAlertInfo seen;
  auto answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  ShowError(nullptr, "t", "%s", longText.c_str());
  EXPECT_EQ(seen.message, std::string(255, 'y'));
  // ShowAlert keeps twice the format plus 256.
  answer = AnswerNextAlert(AlertButton::kDefault, &seen);
  ShowAlert(nullptr, 0x101, "t", "%s", longText.c_str());
  // The format "%s" is 2 characters long, so there is room for 2 * 2 + 256 = 260; one place goes
  // to the terminating null, leaving 259 of the 400.
  EXPECT_EQ(seen.message, std::string(2 * 2 + 255, 'y'));
}

TEST_F(AlertsTest, MissingKeysShowTheBuiltInEnglish) {
  auto strings = uitest::DefaultStrings();
  // Title, message and both button labels are taken out, so each has to be found outside the
  // bundle's table.
  strings.erase(1004);
  strings.erase(1005);
  strings.erase(2011);
  strings.erase(2012);
  bundle_.WriteStrings(strings);
  WindowRef window = MakeWindow();
  OpenAlertInfo seen;
  auto answer = AnswerNextAlert(AlertButton::kCancel, &seen);
  EXPECT_EQ(AskByNumber(window, 0x408, 1004, 1005), kAlertAnswerNo);
  EXPECT_EQ(seen.title, uitest::ShippedText("English", 1004));
  EXPECT_EQ(seen.message, uitest::ShippedText("English", 1005));
  // ASSERT, because the lines below index both buttons and would read past the end of a shorter
  // list.
  ASSERT_EQ(seen.buttons.size(), 2u);
  EXPECT_EQ(seen.buttons[0], uitest::ShippedText("English", 2012));
  EXPECT_EQ(seen.buttons[1], uitest::ShippedText("English", 2011));
  EXPECT_FALSE(seen.buttonsHaveIcons);
  EXPECT_EQ(seen.focusedButton, seen.buttons[0]);
}

// On a screen scaled to 200 % an alert's icon has twice its pixels, from the icon theme
// or drawn, never a small one blown up; a plain alert has none.
TEST(AlertIconTest, AtRatio2IsSharp) {
  if (!uitest::ScreenAtRatio2()) GTEST_SKIP() << uitest::kUnscaled;
  uitest::TestBundle bundle;
  for (UInt32 kind : {kAlertFlagStop, kAlertFlagNote, kAlertFlagCaution}) {
    OpenAlertInfo seen;
    auto answer = AnswerNextAlert(AlertButton::kDefault, &seen);
    AskByNumber(nullptr, kind, 1004, 1005);
    // Also rules out an alert without an icon, for which the equality below could hold as 0 == 2 *
    // 0.
    EXPECT_GT(seen.iconSide, 16) << kind;
    EXPECT_EQ(seen.iconDevicePixels, 2 * seen.iconSide) << kind;
  }
}

// The desktop's icon theme gives the icon when it has it in the pixels the screen needs;
// a picture only as large as the icon's side would be blown up, and is not taken.
TEST(AlertIconTest, AtRatio2TheThemesIconOnlyWithThePixels) {
  if (!uitest::ScreenAtRatio2()) GTEST_SKIP() << uitest::kUnscaled;
  uitest::TestBundle bundle;
  // The icon's side in logical pixels; at ratio 2 the screen needs twice that, say 64 for a side
  // of 32.
  const int side = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  const std::string themes = bundle.env().dir() / "icons";
  QIcon::setThemeSearchPaths({QString::fromStdString(themes)});
  for (int size : {side, 2 * side}) {
    // A theme of its own for each size, with the one picture.
    const std::string theme = "test" + std::to_string(size);
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    testenv::WriteFile(themes + "/" + theme + "/index.theme",
                       "[Icon Theme]\nName=Test\nDirectories=" + folder + "\n\n[" + folder +
                           "]\nSize=" + std::to_string(size) + "\nType=Fixed\n");
    // Plain green, so a single pixel tells the theme's picture from any other icon.
    testenv::WriteFile(themes + "/" + theme + "/" + folder + "/dialog-warning.png",
                       iconfixture::SquarePng(static_cast<uint32_t>(size), 0, 0xFF, 0));
    QIcon::setThemeName(QString::fromStdString(theme));
    QRgb centre = 0;
    uitest::Waiting look([&]() {
      // Null while no message box is the active modal widget, which keeps the wait going.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return false;
      const QImage icon = box->iconPixmap().toImage();
      // The mask drops the alpha byte, so opaque green 0xFF00FF00 compares equal to 0x00FF00.
      centre = icon.pixel(icon.width() / 2, icon.height() * 3 / 4) & 0xFFFFFFu;
      return platform::gui::PressOpenAlertButton(AlertButton::kDefault);
    });
    AskByNumber(nullptr, kAlertFlagCaution, 1004, 1005);
    // Has to stop the test here: had the predicate never finished, centre would still be 0 and the
    // EXPECT_NE for the small picture would pass without an icon having been seen.
    ASSERT_TRUE(look.done());
    if (size == 2 * side) {
      EXPECT_EQ(centre, 0x00FF00u) << "the theme's picture of " << size << " pixels";
    } else {
      EXPECT_NE(centre, 0x00FF00u) << "a picture of " << size << " pixels, blown up";
    }
  }
  // The theme name is state of the whole process in QIcon and would carry over into later tests.
  QIcon::setThemeName(QString());
}

}  // namespace
