// The control base and the standard controls: creation, identification, ownership,
// geometry, state, titles and texts from C strings and string numbers, the bar's range.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ProbeWindow.h"
#include "framework/AppWindow.h"
#include "framework/ProgressBar.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "platform/bundle/MainBundle.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowManager.h"
#include "support/TestEnv.h"

namespace gui = platform::gui;

namespace {

std::u16string TitleOf(ControlRef control) {
  platform::text::StringRef title = gui::CopyControlTitleAsCFString(control);
  return title ? title->Units() : u"<none>";
}

// A window of 400 x 300 in a main bundle whose strings table has a few entries.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bundle = dir_ / "Test.app";
    // The file is written as UTF-8: the bytes C3 A9 and E2 82 AC under key 1000 are read back as
    // U+00E9 and U+20AC. Key 2015 holds its own digits for the test of a text equal to its key.
    // Key 2099 has to stay out of the table, since tests use it as the missing one.
    testenv::WriteFile(
        bundle + "/Contents/Resources/Localizable.strings",
        "\"2007\" = \"Continue\";\n"
        "\"2008\" = \"Go Back\";\n"
        "\"1000\" = \"Caf\xC3\xA9 \xE2\x82\xAC\";\n"
        "\"2015\" = \"2015\";\n"
        "\"2009\" = \"\u9589\u3058\u308B\";\n"
        "\"1001\" = \"\u0423\u0441\u0442\u0430\u043D\u043E\u0432\u0438\u0442\u044C\";\n");
    // Lookups by string number go to the main bundle, so its path must be set before a test makes
    // a control from a number.
    platform::bundle::SetMainBundlePath(bundle);
    ASSERT_TRUE(window_.Create(0, 0, 400, 300, 0x2, nullptr));
  }
  // The path is set through a free function and would outlast the fixture. Resetting it keeps
  // later tests from picking up these strings.
  void TearDown() override { platform::bundle::SetMainBundlePath(""); }

  testenv::TempDir dir_;
  ProbeWindow window_;
  // Rect lists top, left, bottom, right: the width is 90 - 10 = 80 and the height 40 - 20 = 20.
  Rect bounds_{20, 10, 40, 90};  // 80 x 20 at (10, 20)
};

TEST_F(ControlTest, AttachIdentifiesTheControlAndGivesItTheSmallSystemFont) {
  PushButton button;
  ASSERT_TRUE(button.Create(&window_, FourCC("bGo!"), &bounds_, "Go"));
  ControlRef control = button.GetControlRef();
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(button.OwnsControl());
  EXPECT_EQ(button.GetCommand(), FourCC("bGo!"));
  EXPECT_EQ(button.GetOwnerWindow(), window_.GetWindowRef());
  EXPECT_EQ(gui::GetControlOwner(control), window_.GetWindowRef());
  // The reference is the plain address of the C++ object, so the object must not move in memory
  // while it holds the control.
  EXPECT_EQ(gui::GetControlReference(control), &button);
  // Besides being kept in the object, the code is stored in the control twice: as the command ID
  // and as the signature of the control ID, whose number is 0. AttachByID searches by that
  // signature and number.
  UInt32 commandID = 0;
  ASSERT_EQ(gui::GetControlCommandID(control, &commandID), noErr);
  EXPECT_EQ(commandID, FourCC("bGo!"));
  ControlID id;
  ASSERT_EQ(gui::GetControlID(control, &id), noErr);
  EXPECT_EQ(id.signature, FourCC("bGo!"));
  EXPECT_EQ(id.id, 0);
  ControlFontStyleRec style;
  ASSERT_EQ(gui::GetControlFontStyle(control, &style), noErr);
  // The flags equal the font mask exactly, so no other part of the style record is applied.
  EXPECT_EQ(style.flags, kControlUseFontMask);
  EXPECT_EQ(style.font, kControlFontSmallSystemFont);
  EXPECT_TRUE(gui::IsControlVisible(control));
  EXPECT_TRUE(gui::IsControlActive(control));
}

TEST_F(ControlTest, SecondCreateKeepsTheFirstControl) {
  PushButton button;
  StaticText text;
  ProgressBar bar;
  ASSERT_TRUE(button.Create(&window_, FourCC("bOne"), &bounds_, "One"));
  ASSERT_TRUE(text.Create(&window_, FourCC("sOne"), &bounds_, "One"));
  ASSERT_TRUE(bar.Create(&window_, FourCC("pOne"), &bounds_, nullptr));
  ControlRef first = button.GetControlRef();
  EXPECT_FALSE(button.Create(&window_, FourCC("bTwo"), &bounds_, "Two"));
  EXPECT_FALSE(button.CreateFromStringNumber(&window_, FourCC("bTwo"), &bounds_, 2007));
  EXPECT_FALSE(text.Create(&window_, FourCC("sTwo"), &bounds_, "Two"));
  EXPECT_FALSE(text.CreateFromStringNumber(&window_, FourCC("sTwo"), &bounds_, 2007));
  EXPECT_FALSE(bar.Create(&window_, FourCC("pTwo"), &bounds_, nullptr));
  EXPECT_EQ(button.GetControlRef(), first);
  // A refused call must not get as far as setting its title on the control already there.
  EXPECT_EQ(TitleOf(first), u"One");
  // One control for each object. If the five refused calls had made theirs before giving up, the
  // window would hold 3 + 5 = 8.
  EXPECT_EQ(gui::GetWindowControls(window_.GetWindowRef()).size(), 3u);
}

TEST_F(ControlTest, ControlsOfADisposedWindowAreEmptyAndDestroyedQuietly) {
  // Held through pointers so that the destructors can be run at a chosen moment, after the window
  // has gone.
  auto button = std::make_unique<PushButton>();
  auto text = std::make_unique<StaticText>();
  ASSERT_TRUE(button->Create(&window_, FourCC("bOne"), &bounds_, "One"));
  ASSERT_TRUE(text->Create(&window_, FourCC("sOne"), &bounds_, "One"));
  ControlRef control = button->GetControlRef();
  window_.Dispose();
  EXPECT_FALSE(gui::IsValidControlHandle(control));
  EXPECT_EQ(button->GetControlRef(), nullptr);
  EXPECT_FALSE(button->OwnsControl());
  // Disposing an empty control counts as success, unlike AppWindow::Dispose, which answers false
  // when it has nothing to dispose.
  EXPECT_TRUE(button->Dispose());
  // From here on the setters have to notice that the object is empty and answer false, instead of
  // passing on a ref that died with the window.
  EXPECT_FALSE(button->SetTitle("x", true));
  EXPECT_FALSE(text->SetText("x", true));
  EXPECT_FALSE(button->Draw());
  EXPECT_FALSE(button->Show(true));
  EXPECT_FALSE(button->Activate(true));
  EXPECT_EQ(button->GetWidth(), 0);
  // The destructors meet objects without a control, so there is nothing left for them to dispose.
  button.reset();
  text.reset();
}

TEST_F(ControlTest, ControlsFoundByIdAreBorrowed) {
  PushButton owner;
  ASSERT_TRUE(owner.Create(&window_, FourCC("bOwn"), &bounds_, "Own"));
  WindowRef ref = window_.GetWindowRef();
  {
    AppControl borrower;
    // Both parts of the ID count: the code is right, but Create numbers its controls 0, so number
    // 1 finds nothing.
    EXPECT_FALSE(borrower.AttachByID(FourCC("bOwn"), &ref, 1));  // no such id
    EXPECT_FALSE(borrower.AttachByID(FourCC("none"), &ref, 0));
    ASSERT_TRUE(borrower.AttachByID(FourCC("bOwn"), &ref, 0));
    EXPECT_EQ(borrower.GetControlRef(), owner.GetControlRef());
    // Both objects now hold the same ref. Ownership decides which of them destroys the control,
    // and it stays with the object that created it.
    EXPECT_FALSE(borrower.OwnsControl());
    EXPECT_EQ(borrower.GetCommand(), FourCC("bOwn"));
    EXPECT_EQ(borrower.GetIDNumber(), 0);
    EXPECT_EQ(borrower.GetOwnerWindow(), ref);
    // Already holding a control, it takes no other.
    EXPECT_FALSE(borrower.AttachByID(FourCC("bOwn"), &ref, 0));
    // Success here means that the borrower let go; the system control lives on, as the next check
    // shows.
    EXPECT_TRUE(borrower.Dispose());
    EXPECT_TRUE(gui::IsValidControlHandle(owner.GetControlRef()));
  }
  // Destroying the borrower left the control alone as well.
  EXPECT_TRUE(gui::IsValidControlHandle(owner.GetControlRef()));
  EXPECT_TRUE(owner.Dispose());
  EXPECT_EQ(owner.GetControlRef(), nullptr);
  // Disposing through the owner does take the control out of the window.
  EXPECT_TRUE(gui::GetWindowControls(ref).empty());
}

TEST_F(ControlTest, GeometrySettersKeepTheOtherCoordinate) {
  PushButton button;
  ASSERT_TRUE(button.Create(&window_, FourCC("bGeo"), &bounds_, "Geo"));
  EXPECT_EQ(button.GetWidth(), 80);
  EXPECT_EQ(button.GetHeight(), 20);
  // The system control is sized in both directions at once, so SetWidth has to pass the present
  // height along: 80 x 20 becomes 120 x 20.
  EXPECT_TRUE(button.SetWidth(120));
  int width = 0;
  int height = 0;
  ASSERT_TRUE(button.GetSize(&width, &height));
  EXPECT_EQ(width, 120);
  EXPECT_EQ(height, 20);
  EXPECT_TRUE(button.SetHeight(30));
  EXPECT_EQ(button.GetWidth(), 120);
  // SetLeft likewise keeps the top: the control goes from (10, 20) to (50, 20).
  EXPECT_TRUE(button.SetLeft(50));
  EXPECT_EQ(button.GetLeft(), 50);
  EXPECT_EQ(button.GetTop(), 20);
  EXPECT_TRUE(button.SetTop(60));
  EXPECT_EQ(button.GetLeft(), 50);
  EXPECT_TRUE(button.MoveTo(5, 6));
  int left = 0;
  int top = 0;
  ASSERT_TRUE(button.GetPosition(&left, &top));
  EXPECT_EQ(left, 5);
  EXPECT_EQ(top, 6);
  Rect bounds;
  ASSERT_TRUE(button.GetBounds(&bounds));
  // MoveTo keeps the size, which is 120 x 30 by now: 5 + 120 = 125 on the right and 6 + 30 = 36 at
  // the bottom.
  EXPECT_EQ(bounds.right, 125);
  EXPECT_EQ(bounds.bottom, 36);
  EXPECT_TRUE(button.SetSize(10, 10));
  EXPECT_EQ(button.GetWidth(), 10);
}

TEST_F(ControlTest, ActivationAndVisibility) {
  PushButton button;
  ASSERT_TRUE(button.Create(&window_, FourCC("bAct"), &bounds_, "Act"));
  ControlRef control = button.GetControlRef();
  EXPECT_TRUE(button.Deactivate());
  EXPECT_FALSE(gui::IsControlActive(control));
  // ClickControl answers false when the click does not get through, so it checks the effect on a
  // user besides the state flag.
  EXPECT_FALSE(gui::ClickControl(control));
  EXPECT_TRUE(button.Activate(true));
  EXPECT_TRUE(gui::IsControlActive(control));
  EXPECT_TRUE(button.Activate(false));
  EXPECT_FALSE(gui::IsControlActive(control));
  // Made active again first, so that the refused click below can be put down to hiding alone.
  EXPECT_TRUE(button.Activate(true));
  EXPECT_TRUE(button.Hide());
  EXPECT_FALSE(gui::IsControlVisible(control));
  EXPECT_FALSE(gui::ClickControl(control));
  EXPECT_TRUE(button.Show(true));
  EXPECT_TRUE(gui::IsControlVisible(control));
  EXPECT_TRUE(gui::ClickControl(control));
  EXPECT_TRUE(button.Show(false));
  EXPECT_FALSE(gui::IsControlVisible(control));
  // Drawing succeeds on a hidden control; it fails on an empty object.
  EXPECT_TRUE(button.Draw());
}

TEST_F(ControlTest, EmptyObjectsDoNothing) {
  PushButton button;
  StaticText text;
  ProgressBar bar;
  Rect bounds;
  int value = 0;
  EXPECT_EQ(button.GetControlRef(), nullptr);
  EXPECT_FALSE(button.GetBounds(&bounds));
  // One variable can take both results, because the call is refused and its results are not looked
  // at.
  EXPECT_FALSE(button.GetPosition(&value, &value));
  EXPECT_FALSE(button.MoveTo(1, 1));
  EXPECT_FALSE(button.SetLeft(1));
  EXPECT_FALSE(button.SetWidth(1));
  EXPECT_EQ(button.GetLeft(), 0);
  EXPECT_EQ(button.GetHeight(), 0);
  EXPECT_FALSE(button.Activate(true));
  EXPECT_FALSE(button.Deactivate());
  EXPECT_FALSE(button.Hide());
  EXPECT_TRUE(button.Dispose());
  EXPECT_FALSE(button.SetTitle("x", false));
  EXPECT_FALSE(text.SetTextFromStringNumber(2007, false));
  EXPECT_FALSE(bar.SetValue(1, false));
  EXPECT_FALSE(bar.SetRange(0, 1, false));
  EXPECT_FALSE(bar.Step());
  EXPECT_FALSE(bar.Complete());
  // An empty bar reads 0 here, where a created one starts at 100.
  EXPECT_EQ(bar.GetMaximum(), 0);
}

TEST_F(ControlTest, CreationInAWindowThatIsGoneFails) {
  // Create is not called on this window, so it has no window ref, just like one that was disposed.
  AppWindow gone;
  PushButton button;
  StaticText text;
  ProgressBar bar;
  EXPECT_FALSE(button.Create(&gone, FourCC("bGon"), &bounds_, "Gone"));
  // The button keeps the status of the failed creation for its caller to ask for.
  EXPECT_EQ(button.GetLastStatus(), errInvalidWindowRef);
  EXPECT_FALSE(text.Create(&gone, FourCC("sGon"), &bounds_, "Gone"));
  EXPECT_FALSE(bar.Create(&gone, FourCC("pGon"), &bounds_, nullptr));
  // A null window object is refused in the same way as one without a system window.
  EXPECT_FALSE(button.Create(nullptr, FourCC("bGon"), &bounds_, "Gone"));
  EXPECT_EQ(button.GetControlRef(), nullptr);
  // A static text that failed the same way still reports 0, so callers must go by what its Create
  // returned and not by the last status.
  EXPECT_EQ(text.GetLastStatus(), 0);
}

// One row of the title table: the C string as a caller passes it, in Mac OS Roman, and the UTF-16
// title the control must end up with.
struct TitleCase {
  const char* name;
  const char* bytes;
  std::u16string expected;
};

class ButtonTitleTest : public ControlTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(ButtonTitleTest, TitlesAreMacRomanBytes) {
  const TitleCase& c = GetParam();
  PushButton button;
  ASSERT_TRUE(button.Create(&window_, FourCC("bTtl"), &bounds_, c.bytes));
  EXPECT_EQ(TitleOf(button.GetControlRef()), c.expected);
  StaticText text;
  // The same bytes go through the static text as well, so both kinds of control must convert them
  // alike.
  ASSERT_TRUE(text.Create(&window_, FourCC("sTxt"), &bounds_, c.bytes));
  EXPECT_EQ(TitleOf(text.GetControlRef()), c.expected);
}

// The bytes are single Mac OS Roman characters; 0x8E, for one, becomes U+00E9. The euro literal is
// split because a hex escape swallows all hex digits after it: written as one piece, the 5 would
// belong to the escape. A null title counts as an empty one at creation, and an ampersand is kept
// as it stands.
INSTANTIATE_TEST_SUITE_P(
    Titles, ButtonTitleTest,
    ::testing::Values(TitleCase{"ascii", "Continue", u"Continue"},
                      TitleCase{"accents", "Caf\x8E \xA5 na\x95ve", u"Caf\u00E9 \u2022 na\u00EFve"},
                      TitleCase{"euro",
                                "\xDB"
                                "5",
                                u"\u20AC5"},
                      TitleCase{"ampersand", "Save & Quit", u"Save & Quit"},
                      TitleCase{"null", nullptr, u""}, TitleCase{"empty", "", u""}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST_F(ControlTest, PushButtonTitlesFromStringNumbers) {
  PushButton found;
  ASSERT_TRUE(found.CreateFromStringNumber(&window_, FourCC("ok  "), &bounds_, 2007));
  EXPECT_EQ(TitleOf(found.GetControlRef()), u"Continue");
  PushButton missing;
  // No entry has key 2099. The button is created all the same and shows the digits, so a gap in
  // the table can be seen on screen.
  ASSERT_TRUE(missing.CreateFromStringNumber(&window_, FourCC("not!"), &bounds_, 2099));
  EXPECT_EQ(TitleOf(missing.GetControlRef()), u"2099");

  EXPECT_TRUE(found.SetTitleFromStringNumber(2008, true));
  EXPECT_EQ(TitleOf(found.GetControlRef()), u"Go Back");
  // A title set later is converted from Mac OS Roman just as at creation: the byte 0x8E gives
  // U+00E9.
  EXPECT_TRUE(found.SetTitle("\x8E", false));
  EXPECT_EQ(TitleOf(found.GetControlRef()), u"\u00E9");
  // A null title is refused and the old one stays.
  EXPECT_FALSE(found.SetTitle(nullptr, true));
  EXPECT_EQ(TitleOf(found.GetControlRef()), u"\u00E9");
}

TEST_F(ControlTest, StaticTextsFromStringNumbers) {
  StaticText found;
  ASSERT_TRUE(found.CreateFromStringNumber(&window_, FourCC("sMsg"), &bounds_, 1000));
  EXPECT_EQ(TitleOf(found.GetControlRef()), u"Caf\u00E9 \u20AC");
  // A missing key gives an empty text at creation but the digits when set later.
  StaticText missing;
  ASSERT_TRUE(missing.CreateFromStringNumber(&window_, FourCC("sMs2"), &bounds_, 2099));
  EXPECT_EQ(TitleOf(missing.GetControlRef()), u"");
  EXPECT_TRUE(missing.SetTextFromStringNumber(2099, true));
  EXPECT_EQ(TitleOf(missing.GetControlRef()), u"2099");
  // A text equal to its key counts as missing at creation.
  StaticText same;
  // Creation takes a result equal to the number's own digits for a miss. Entry 2015, whose value
  // is "2015", falls under the same rule and gives an empty text.
  ASSERT_TRUE(same.CreateFromStringNumber(&window_, FourCC("sMs3"), &bounds_, 2015));
  EXPECT_EQ(TitleOf(same.GetControlRef()), u"");

  // The carriage return is kept as the line break and is not turned into a newline.
  EXPECT_TRUE(found.SetText("Line one\rLine two", false));
  EXPECT_EQ(TitleOf(found.GetControlRef()), u"Line one\rLine two");
  // Unlike a button's title, a null text is accepted and clears the control.
  EXPECT_TRUE(found.SetText(nullptr, false));
  EXPECT_EQ(TitleOf(found.GetControlRef()), u"");
}

// Texts of the strings table reach the controls as Unicode, whatever their script.
TEST_F(ControlTest, TextsFromStringNumbersKeepEveryCharacter) {
  // Neither word can be written in Mac OS Roman. They would be lost if texts found by number were
  // turned into bytes on the way to the control, as C string titles are.
  const std::u16string japanese = u"\u9589\u3058\u308B";
  const std::u16string russian = u"\u0423\u0441\u0442\u0430\u043D\u043E\u0432\u0438\u0442\u044C";
  PushButton button;
  ASSERT_TRUE(button.CreateFromStringNumber(&window_, FourCC("ok  "), &bounds_, 2009));
  EXPECT_EQ(TitleOf(button.GetControlRef()), japanese);
  EXPECT_TRUE(button.SetTitleFromStringNumber(1001, false));
  EXPECT_EQ(TitleOf(button.GetControlRef()), russian);
  StaticText text;
  ASSERT_TRUE(text.CreateFromStringNumber(&window_, FourCC("sMsg"), &bounds_, 1001));
  EXPECT_EQ(TitleOf(text.GetControlRef()), russian);
  EXPECT_TRUE(text.SetTextFromStringNumber(2009, false));
  EXPECT_EQ(TitleOf(text.GetControlRef()), japanese);
  // U+1F600 takes two UTF-16 units, so the pair must reach the control unsplit.
  EXPECT_TRUE(text.SetTextWithCFString(platform::text::MakeString(u"\U0001F600 ok"), false));
  EXPECT_EQ(TitleOf(text.GetControlRef()), u"\U0001F600 ok");
  // A null string object clears the text, as a null C string does in SetText.
  EXPECT_TRUE(text.SetTextWithCFString(nullptr, false));
  EXPECT_EQ(TitleOf(text.GetControlRef()), u"");
}

TEST_F(ControlTest, StaticTextCreationStyleIsReplacedBySmallSystemFont) {
  StaticText text;
  ASSERT_TRUE(text.Create(&window_, FourCC("sHed"), &bounds_, "Heading"));
  ControlFontStyleRec style;
  ASSERT_EQ(gui::GetControlFontStyle(text.GetControlRef(), &style), noErr);
  // What remains after Create is the small system font and no other style bit, the same as for a
  // push button.
  EXPECT_EQ(style.flags, kControlUseFontMask);
  EXPECT_EQ(style.font, kControlFontSmallSystemFont);
  // Kept as a number before the style changes. The sizes are then just compared, because the
  // actual points are up to the platform.
  double small = gui::GetControlFontPointSize(text.GetControlRef());
  ControlFontStyleRec big{kControlUseFontMask, kControlFontBigSystemFont, 0, 0};
  // A style set directly on the control after Create does take effect, so a window that wants a
  // larger font has to set it afterwards.
  ASSERT_EQ(gui::SetControlFontStyle(text.GetControlRef(), &big), noErr);
  EXPECT_GT(gui::GetControlFontPointSize(text.GetControlRef()), small);
}

TEST_F(ControlTest, ProgressBarRangeAndValue) {
  ProgressBar bar;
  ASSERT_TRUE(bar.Create(&window_, FourCC("bPrg"), &bounds_, "ignored"));
  // The title argument is accepted and dropped: the control has no title at all, not an empty one.
  EXPECT_EQ(TitleOf(bar.GetControlRef()), u"<none>");
  EXPECT_EQ(bar.GetValue(), 0);
  EXPECT_EQ(bar.GetMinimum(), 0);
  EXPECT_EQ(bar.GetMaximum(), 100);

  // The maximum goes first, so a minimum above the old maximum is kept.
  EXPECT_TRUE(bar.SetRange(200, 300, true));
  EXPECT_EQ(bar.GetMinimum(), 200);
  EXPECT_EQ(bar.GetMaximum(), 300);
  // The value follows the new limits: 0 lies below the minimum of 200 and is raised to it.
  EXPECT_EQ(bar.GetValue(), 200);

  EXPECT_TRUE(bar.SetRange(0, 3, true));
  // The same from the other side: 200 lies above the new maximum and is cut down to 3.
  EXPECT_EQ(bar.GetValue(), 3);
  EXPECT_TRUE(bar.SetValue(0, true));
  EXPECT_TRUE(bar.Step());
  EXPECT_TRUE(bar.Step());
  EXPECT_EQ(bar.GetValue(), 2);
  // Step adds one and stops at the maximum. The value is 2 here, this step makes it 3, and the
  // next one leaves it at 3 but still answers true.
  EXPECT_TRUE(bar.Step());
  EXPECT_TRUE(bar.Step());
  EXPECT_EQ(bar.GetValue(), 3);
  EXPECT_TRUE(bar.SetValue(1, false));
  // Goes from 1 straight to the maximum, whatever steps are left.
  EXPECT_TRUE(bar.Complete());
  EXPECT_EQ(bar.GetValue(), 3);

  // The limits are 16-bit; the value is 32-bit and kept inside them.
  EXPECT_TRUE(bar.SetRange(-5, 32767, false));
  EXPECT_EQ(bar.GetMaximum(), 32767);
  EXPECT_EQ(bar.GetMinimum(), -5);
  // If the value were cut to 16 bits before the limits were applied, 100000 would turn into -31072
  // and end at -5 instead of 32767. Likewise -100000 would turn into 31072 and stay there.
  EXPECT_TRUE(bar.SetValue(100000, false));
  EXPECT_EQ(bar.GetValue(), 32767);
  EXPECT_TRUE(bar.SetValue(-100000, false));
  EXPECT_EQ(bar.GetValue(), -5);
}

}  // namespace
