// The read-only text view: its text, its look, scrolling a long text, hiding and
// showing, and a screenshot of a long license as a test artifact.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>
#include <array>
#include <filesystem>
#include <string>

#include "framework/AppWindow.h"
#include "framework/PushButton.h"
#include "media/TextView.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowManager.h"
#include "support/TestEnv.h"

namespace gui = platform::gui;

namespace {

constexpr UInt32 kViewCode = FourCC("tvew");
constexpr UInt32 kButtonCode = FourCC("ok  ");

Rect Bounds(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  Rect r;
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
  return r;
}

// Turns a Rect into an array, which GoogleTest can compare in one step and print edge by edge when
// a check fails.
std::array<int, 4> Edges(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// A window that records the commands it receives.
class RecordingWindow : public AppWindow {
 public:
  // Commands are kept in the order they arrive, so a test that compares the whole list also
  // notices one sent twice.
  bool Command(UInt32 command, EventRef&) override {
    commands.push_back(command);
    return true;
  }
  std::vector<UInt32> commands;
};

// Lines end in a bare carriage return. The title is paragraph 0, an empty line is 1, the numbered
// clauses are 2 to 41, and the closing line has no line ending after it.
std::string LongLicense() {
  std::string text = "SOFTWARE LICENSE AGREEMENT\r\r";
  for (int i = 1; i <= 40; ++i) {
    text += std::to_string(i) +
            ". The licensee may install and use the software on any number of machines "
            "that it owns, provided that this notice stays with every copy.\r";
  }
  text += "END OF AGREEMENT";
  return text;
}

class TextViewTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Create(100, 100, 420, 300, kAppWindowShowOnCreate, nullptr));
    // Lets the window's pending events run before a test starts to create controls in it.
    gui::ProcessPendingEvents();
  }

  // Needs a view whose text object exists. The result is null when the widget is not a
  // QPlainTextEdit, so a change of widget shows up as a null pointer and not as a bad cast.
  QPlainTextEdit* Editor(TextView& view) {
    return qobject_cast<QPlainTextEdit*>(view.GetTextObject()->Widget());
  }

  // Members are destroyed in reverse order, so the environment outlives the window. Views are
  // locals of the test bodies and therefore go before both.
  testenv::IsolatedEnv env_;
  RecordingWindow window_;
  Rect bounds_ = Bounds(20, 20, 380, 220);
};

TEST_F(TextViewTest, CreateMakesAReadOnlyPaneWithTheText) {
  TextView view;
  ASSERT_TRUE(view.Create(&window_, kViewCode, &bounds_, "Read me first.\nThen install."));
  ControlRef pane = view.GetControlRef();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(gui::GetControlKind(pane), kControlKindUserPane);
  EXPECT_EQ(gui::GetUserPaneFeatures(pane), TextView::kPaneFeatures);
  EXPECT_EQ(Edges(view.GetSavedBounds()), Edges(bounds_));
  ASSERT_NE(view.GetTextObject(), nullptr);
  EXPECT_EQ(view.GetTextObject()->Data(), u"Read me first.\nThen install.");
  EXPECT_TRUE(view.GetTextObject()->IsReadOnly());
  EXPECT_EQ(Edges(view.GetTextObject()->FrameBounds()), Edges(bounds_));

  // A second Create keeps the first pane and text.
  EXPECT_FALSE(view.Create(&window_, kViewCode, &bounds_, "other"));
  EXPECT_EQ(view.GetControlRef(), pane);
  EXPECT_EQ(view.GetTextObject()->Data(), u"Read me first.\nThen install.");
}

TEST_F(TextViewTest, LooksAsTheTextEngineDoes) {
  TextView view;
  ASSERT_TRUE(view.Create(&window_, kViewCode, &bounds_, "x"));
  QPlainTextEdit* editor = Editor(view);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isReadOnly());
  // Margins top 2, left 3, bottom 2, right 1 around the text.
  EXPECT_EQ(editor->viewport()->geometry(),
            QRect(3, 2, editor->width() - 3 - 1, editor->height() - 2 - 2));
  EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  // Lines wrap at the widget's width, so there is nothing to scroll to sideways.
  EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(editor->palette().color(QPalette::Base), QColor(Qt::white));
  // Qt's text editors normally show a text cursor over the viewport, so the arrow has to be set on
  // the viewport itself.
  EXPECT_EQ(editor->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TextViewTest, TextIsReadInTheDefaultEncodingWithEveryLineEnding) {
  struct Case {
    const char* name;
    const char* bytes;
    std::u16string shown;
  };
  const Case cases[] = {
      {"UTF-8 bytes show as Mac OS Roman characters", "caf\xC3\xA9", u"caf\u221A\u00A9"},
      {"Mac OS Roman high bytes", "\x8E\xDB\xA5", u"\u00E9\u20AC\u2022"},
      {"classic, DOS and Unix line endings", "one\rtwo\r\nthree\nfour", u"one\ntwo\nthree\nfour"},
      {"empty", "", u""},
  };
  TextView view;
  // Null is accepted as the text and gives a view with an empty one.
  ASSERT_TRUE(view.Create(&window_, kViewCode, &bounds_, nullptr));
  EXPECT_EQ(view.GetTextObject()->Data(), u"");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(view.SetText(c.bytes, true));
    EXPECT_EQ(view.GetTextObject()->Data(), c.shown);
    // The engine refuses SetData while it is read-only, yet SetText gets new text in. Each
    // replacement must therefore leave the text read-only again.
    EXPECT_TRUE(view.GetTextObject()->IsReadOnly());
  }
  EXPECT_TRUE(view.SetText(nullptr, false));
  EXPECT_EQ(view.GetTextObject()->Data(), u"");
}

TEST_F(TextViewTest, LongLinesWrapAtTheRightEdge) {
  TextView view;
  ASSERT_TRUE(view.Create(&window_, kViewCode, &bounds_, LongLicense().c_str()));
  gui::ProcessPendingEvents();
  // Block 2 is the first numbered clause, after the title and the empty line. It is far longer
  // than the pane is wide, so it must take several lines.
  QTextBlock line = Editor(view)->document()->findBlockByNumber(2);
  ASSERT_TRUE(line.isValid());
  EXPECT_GT(line.layout()->lineCount(), 1);
  EXPECT_LE(line.layout()->boundingRect().width(), Editor(view)->viewport()->width());
}

TEST_F(TextViewTest, TheUserCannotChangeTheText) {
  TextView view;
  ASSERT_TRUE(view.Create(&window_, kViewCode, &bounds_, ""));
  // With the focus on the text the keys are aimed at it, so an unchanged text means they were
  // refused and did not just go elsewhere.
  view.GetTextObject()->Focus(true);
  gui::PressKey(window_.GetWindowRef(), kVirtualKeyOther, U'x', 0);
  gui::PressKey(window_.GetWindowRef(), kVirtualKeyReturn, 0, 0);
  EXPECT_EQ(view.GetTextObject()->Data(), u"");
  // Delete needs something to remove, so the text is filled before that key is tried.
  ASSERT_TRUE(view.SetText("kept", false));
  gui::PressKey(window_.GetWindowRef(), kVirtualKeyDelete, 0, 0);
  EXPECT_EQ(view.GetTextObject()->Data(), u"kept");
  EXPECT_FALSE(view.GetTextObject()->SetData(u"from outside"));  // read-only engine
  EXPECT_EQ(view.GetTextObject()->Data(), u"kept");
}

TEST_F(TextViewTest, ReturnInTheTextStillPressesTheDefaultButton) {
  PushButton button;
  Rect buttonBounds = Bounds(300, 250, 390, 270);
  ASSERT_TRUE(button.Create(&window_, kButtonCode, &buttonBounds, "Continue"));
  gui::SetWindowDefaultButton(window_.GetWindowRef(), button.GetControlRef());
  TextView view;
  ASSERT_TRUE(view.Create(&window_, kViewCode, &bounds_, LongLicense().c_str()));
  // The focus is on the text and not on the button, so the command can only come from Return being
  // passed on to the window's default button.
  view.GetTextObject()->Focus(true);
  gui::ProcessPendingEvents();
  gui::PressKey(window_.GetWindowRef(), kVirtualKeyReturn, 0, 0);
  // Comparing the whole list proves that the button fired exactly once and that nothing else sent
  // a command.
  EXPECT_EQ(window_.commands, std::vector<UInt32>{kButtonCode});
}

TEST_F(TextViewTest, LongTextScrollsWithWheelAndKeys) {
  TextView view;
  ASSERT_TRUE(view.Create(&window_, kViewCode, &bounds_, LongLicense().c_str()));
  gui::TextPane& text = *view.GetTextObject();
  gui::ProcessPendingEvents();
  // The scrolling checks mean something only if the text is longer than the pane, so the test
  // stops here when it is not.
  ASSERT_TRUE(text.IsScrollBarShown());
  ASSERT_GT(text.ScrollMaximum(), 0);
  EXPECT_EQ(text.ScrollPosition(), 0);

  QWidget* viewport = Editor(view)->viewport();
  QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
  // An angle of -120 is one notch of an ordinary wheel, turned towards the user, which scrolls
  // down. The pixel delta stays empty, as with a mouse that reports notches only.
  QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  int afterWheel = text.ScrollPosition();
  EXPECT_GT(afterWheel, 0);

  text.Focus(true);
  gui::PressKey(window_.GetWindowRef(), kVirtualKeyDownArrow, 0, 0);
  EXPECT_GT(text.ScrollPosition(), afterWheel);
  // End reaches the last line, Home the first.
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  // Home and End go straight to the editor as Qt events, while the other keys of this test pass
  // through the window.
  QApplication::sendEvent(Editor(view), &end);
  EXPECT_EQ(text.ScrollPosition(), text.ScrollMaximum());
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
  QApplication::sendEvent(Editor(view), &home);
  EXPECT_EQ(text.ScrollPosition(), 0);
  // Each press of the space bar should move the text on. The cap of 100 presses ends the loop even
  // if the position stops changing, and the check after it then reports the failure.
  for (int i = 0; i < 100 && text.ScrollPosition() < text.ScrollMaximum(); ++i) {
    gui::PressKey(window_.GetWindowRef(), kVirtualKeySpace, U' ', 0);
  }
  EXPECT_EQ(text.ScrollPosition(), text.ScrollMaximum());
  // The closing line is 16 characters long, so this shows that the end being scrolled to is the
  // real end of the text.
  EXPECT_EQ(text.Data().substr(text.Data().size() - 16), u"END OF AGREEMENT");

  // A new text is shown from its first line, wherever the old one was scrolled to.
  ASSERT_TRUE(view.SetText(LongLicense().c_str(), true));
  EXPECT_EQ(text.ScrollPosition(), 0);

  // A short text needs no scroll bar.
  ASSERT_TRUE(view.SetText("short", true));
  // The layout has to settle after the text changes before the scroll bar's state is read.
  gui::ProcessPendingEvents();
  EXPECT_FALSE(text.IsScrollBarShown());
  EXPECT_EQ(text.ScrollMaximum(), 0);
}

TEST_F(TextViewTest, HideMovesTheFrameAwayAndShowPutsItBackOnTheSavedBounds) {
  TextView view;
  ASSERT_TRUE(view.Create(&window_, kViewCode, &bounds_, "text"));
  // A hidden view keeps its frame but parks it here, wholly to the left of and above the window's
  // origin.
  const Rect away = Bounds(-1000, -1000, 0, 0);

  EXPECT_TRUE(view.Hide());
  EXPECT_EQ(Edges(view.GetTextObject()->FrameBounds()), Edges(away));
  EXPECT_FALSE(gui::IsControlVisible(view.GetControlRef()));

  // Without this move the check below could not tell whether Show takes the frame from the saved
  // bounds or from the pane's present place.
  EXPECT_TRUE(view.MoveTo(50, 60));  // the pane moves, the saved bounds do not
  EXPECT_TRUE(view.Show(true));
  EXPECT_EQ(Edges(view.GetTextObject()->FrameBounds()), Edges(bounds_));
  EXPECT_TRUE(gui::IsControlVisible(view.GetControlRef()));

  // Show(false) must have the same effect as Hide, on both the frame and the pane.
  EXPECT_TRUE(view.Show(false));
  EXPECT_EQ(Edges(view.GetTextObject()->FrameBounds()), Edges(away));
  EXPECT_FALSE(gui::IsControlVisible(view.GetControlRef()));
  // New text arrives while hidden and is there once shown.
  EXPECT_TRUE(view.SetText("while hidden", true));
  EXPECT_TRUE(view.Show(true));
  EXPECT_EQ(view.GetTextObject()->Data(), u"while hidden");
}

TEST_F(TextViewTest, AttachByIdSetsUpTheTextOverAnExistingPane) {
  ControlRef pane = nullptr;
  ASSERT_EQ(
      gui::CreateUserPaneControl(window_.GetWindowRef(), &bounds_, TextView::kPaneFeatures, &pane),
      noErr);
  // The signature and the number 0 together are what AttachByID looks for below, so both must
  // match its arguments.
  ControlID id{kViewCode, 0};
  gui::SetControlID(pane, &id);
  WindowRef ref = window_.GetWindowRef();
  {
    // The inner block ends the view's life while the pane and the window still exist, so that what
    // its destructor leaves behind can be checked.
    TextView view;
    ASSERT_TRUE(view.AttachByID(kViewCode, &ref, 0));
    EXPECT_EQ(gui::GetControlReference(pane), &view);
    ASSERT_NE(view.GetTextObject(), nullptr);
    EXPECT_EQ(Edges(view.GetSavedBounds()), Edges(bounds_));
    EXPECT_TRUE(view.SetText("found", false));
    EXPECT_EQ(view.GetTextObject()->Data(), u"found");
  }
  // Borrowed: left alone, and no longer naming the view that is gone.
  EXPECT_TRUE(gui::IsValidControlHandle(pane));
  EXPECT_EQ(gui::GetControlReference(pane), nullptr);
  window_.Dispose();
}

TEST_F(TextViewTest, OperationsWithoutAWindowAreHarmless) {
  // On a view that was never created SetText reports failure, while Show and Hide succeed without
  // doing anything visible.
  TextView empty;
  EXPECT_FALSE(empty.SetText("nothing", true));
  EXPECT_TRUE(empty.Show(true));
  EXPECT_TRUE(empty.Hide());
  EXPECT_FALSE(empty.Create(nullptr, kViewCode, &bounds_, "x"));

  TextView view;
  ASSERT_TRUE(view.Create(&window_, kViewCode, &bounds_, "x"));
  // The window goes first while the view lives on. The view's control reference becomes null, but
  // its text object can still be asked and stays empty even though SetText returns true.
  window_.Dispose();
  gui::ProcessPendingEvents();
  EXPECT_EQ(view.GetControlRef(), nullptr);
  EXPECT_TRUE(view.SetText("after", true));
  EXPECT_EQ(view.GetTextObject()->Data(), u"");
  EXPECT_TRUE(view.Hide());
}

TEST_F(TextViewTest, ScreenshotOfALongLicense) {
  TextView view;
  ASSERT_TRUE(view.Create(&window_, kViewCode, &bounds_, LongLicense().c_str()));
  gui::ProcessPendingEvents();
  // The picture goes into the build folder, so it remains there after the run. Creating folders
  // that already exist is no error.
  std::filesystem::path artifacts = std::filesystem::path(TEST_BINARY_DIR) / "artifacts";
  std::filesystem::create_directories(artifacts);
  std::string path = (artifacts / "text_view_long_license.png").string();
  ASSERT_TRUE(gui::RenderWindowToPng(window_.GetWindowRef(), path));

  QImage shot(QString::fromStdString(path));
  ASSERT_FALSE(shot.isNull());
  // The top margin and the left margin of the view are white.
  EXPECT_EQ(shot.pixelColor(bounds_.left + 1, bounds_.top + 1), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(bounds_.left + 2, bounds_.bottom - 1), QColor(Qt::white));
}

}  // namespace
