/*
 * Opens the license sheet on a parent window and checks what it shows and which answer it gives.
 * Dialog.Run blocks until the sheet is answered, so a Waiting set up beforehand looks for the
 * front window of 506 by 165, records or presses something in it and reports whether it was done.
 * The fixture owns the parent window and the string bundle, and each run uses a fresh dialog.
 */
#include <gtest/gtest.h>

#include <string>

#include "UiTestBundle.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowManager.h"
#include "ui/LicenseDialog.h"

namespace {

namespace gui = platform::gui;

// Control codes of the two buttons, used to find them in the sheet. The answers that Run gives are
// separate values, LicenseDialog::kAgree and LicenseDialog::kDisagree.
constexpr OSType kAgree = FourCC("bLok");
constexpr OSType kDisagree = FourCC("bLno");

class LicenseDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Rect bounds{0, 0, 344, 560};
    ASSERT_EQ(gui::CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds,
                                   &parent_),
              noErr);
    gui::ShowWindow(parent_);
  }
  void TearDown() override { gui::DisposeWindow(parent_); }

  // What the sheet showed while it was open.
  struct Seen {
    // Kept only to ask after the run whether the handle is still valid; by then the sheet is gone.
    WindowRef sheet = nullptr;
    WindowRef parent = nullptr;
    WindowClass windowClass = 0;
    Rect bounds;
    // Texts and fonts share one index order: first line, second line, Disagree, Agree.
    std::string texts[4];
    SInt16 fonts[4] = {};
  };

  // Runs a dialog on the parent, pressing the button with code once the sheet shows.
  int RunAndPress(OSType code, Seen* seen) {
    // Returning false means the sheet is not up yet, so the attempt must be repeated. Everything
    // is read before the click, because the click ends the sheet. The capture copies the pointer,
    // so results still reach the caller's Seen.
    uitest::Waiting press([=]() {
      WindowRef sheet = uitest::FrontWindowOfSize(506, 165);
      if (sheet == nullptr) return false;
      seen->sheet = sheet;
      seen->parent = gui::GetSheetWindowParent(sheet);
      seen->windowClass = gui::GetWindowClass(sheet);
      gui::GetWindowBounds(sheet, &seen->bounds);
      const OSType codes[] = {FourCC("sMsg"), FourCC("sMs2"), kDisagree, kAgree};
      for (int i = 0; i < 4; ++i) {
        ControlRef control = uitest::FindControl(sheet, codes[i]);
        seen->texts[i] = uitest::ControlText(control);
        ControlFontStyleRec style;
        gui::GetControlFontStyle(control, &style);
        seen->fonts[i] = style.font;
      }
      return gui::ClickControl(uitest::FindControl(sheet, code));
    });
    LicenseDialog dialog;
    int answer = dialog.Run(parent_);
    // Without this, a Run that returned without a sheet could pass on its answer alone.
    EXPECT_TRUE(press.done());
    return answer;
  }

  uitest::TestBundle bundle_;
  WindowRef parent_ = nullptr;
};

TEST_F(LicenseDialogTest, ButtonsAnswerAndTheSheetGoes) {
  struct Case {
    OSType press;
    int answer;
  };
  for (const Case& c : {Case{kAgree, LicenseDialog::kAgree}, Case{kDisagree, 0}}) {
    Seen seen;
    EXPECT_EQ(RunAndPress(c.press, &seen), c.answer);
    EXPECT_EQ(seen.windowClass, kSheetWindowClass);
    EXPECT_EQ(seen.parent, parent_);
    // The handle noted during the run must be dead afterwards, while the parent stays visible.
    EXPECT_FALSE(gui::IsValidWindowRef(seen.sheet));
    EXPECT_TRUE(gui::IsWindowVisible(parent_));
  }
}

TEST_F(LicenseDialogTest, KeysAnswerAsTheButtonsDo) {
  struct Case {
    const char* name;
    UInt32 key;
    int tabs;
    int answer;
  };
  // The focus starts on Agree, the default button; Disagree is the cancel button.
  const Case cases[] = {
      {"Return presses Agree", kVirtualKeyReturn, 0, LicenseDialog::kAgree},
      {"Space presses the focused Agree", kVirtualKeySpace, 0, LicenseDialog::kAgree},
      {"Escape presses Disagree", kVirtualKeyEscape, 0, LicenseDialog::kDisagree},
      {"Tab, then Space presses Disagree", kVirtualKeySpace, 1, LicenseDialog::kDisagree},
      {"Tab, then Return still presses Agree", kVirtualKeyReturn, 1, LicenseDialog::kAgree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string focused;
    uitest::Waiting press([&]() {
      WindowRef sheet = uitest::FrontWindowOfSize(506, 165);
      if (sheet == nullptr) return false;
      // Read before any Tab is sent, since Tab moves the focus away from where it started.
      focused = uitest::ControlText(gui::GetKeyboardFocus(sheet));
      for (int i = 0; i < c.tabs; ++i) gui::PressKey(sheet, kVirtualKeyTab, 0, 0);
      // Return goes to the default button wherever the focus is, but Space goes to the focused
      // one, so one Tab changes the answer for Space only.
      return gui::PressKey(sheet, c.key, 0, 0);
    });
    LicenseDialog dialog;
    EXPECT_EQ(dialog.Run(parent_), c.answer);
    EXPECT_TRUE(press.done());
    EXPECT_EQ(focused, "Agree");
  }
}

TEST_F(LicenseDialogTest, ShowsTheTwoLinesAndButtonsInTheBigFont) {
  Seen seen;
  RunAndPress(kAgree, &seen);
  EXPECT_EQ(seen.bounds.right - seen.bounds.left, 506);
  EXPECT_EQ(seen.bounds.bottom - seen.bounds.top, 165);
  const std::string expected[] = {"You must agree to the license.", "Click Agree to continue.",
                                  "Disagree", "Agree"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(seen.texts[i], expected[i]);
    EXPECT_EQ(seen.fonts[i], kControlFontBigSystemFont);
  }
}

TEST_F(LicenseDialogTest, MissingKeysShowTheBuiltInEnglish) {
  // Empties the strings table before the dialog is made, so each text has to come from its
  // fallback.
  bundle_.WriteStrings({});
  Seen seen;
  RunAndPress(kDisagree, &seen);
  // In the order of Seen::texts, where Disagree precedes Agree; hence 1003 before 1002.
  const int numbers[] = {1000, 1001, 1003, 1002};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(seen.texts[i], uitest::ShippedText("English", numbers[i]));
}

TEST_F(LicenseDialogTest, NoSheetWithoutAParent) {
  LicenseDialog dialog;
  // No Waiting is needed: without a parent there is no sheet to press, and Run returns by itself.
  EXPECT_EQ(dialog.Run(nullptr), LicenseDialog::kNoAnswer);
}

}  // namespace
