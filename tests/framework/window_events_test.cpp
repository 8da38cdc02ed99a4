// Event dispatch from the window system to the hooks, and the modal runs, driven as a
// user would: clicks, keys, the close box, the mouse and window moves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProbeWindow.h"
#include "framework/AppWindow.h"
#include "framework/PushButton.h"
#include "framework/SystemQueries.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/EventManager.h"
#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowManager.h"

namespace gui = platform::gui;
using ::testing::ElementsAre;

namespace {

// Codes have four characters, so the short one is filled up with two spaces; they are part of the
// code and show up in the recorded calls.
constexpr UInt32 kOk = FourCC("ok  ");
constexpr UInt32 kBack = FourCC("bBak");

// A shown window at (100, 50) of 300 x 200 with two buttons.
class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.Create(100, 50, 300, 200, 0x2 | 0x4, nullptr));
    Rect okBounds{160, 200, 180, 280};
    Rect backBounds{160, 100, 180, 180};
    ASSERT_TRUE(ok.Create(&window, kOk, &okBounds, "OK"));
    ASSERT_TRUE(back.Create(&window, kBack, &backBounds, "Back"));
    // Creating and showing the window leaves events waiting, and the probe records the hooks
    // called so far. Both are cleared away here, so that a test sees just the calls it causes
    // itself.
    gui::ProcessPendingEvents();
    window.calls.clear();
  }

  // Builds an event with its class and kind; all other fields keep their defaults, so a test sets
  // just the parameters it is about.
  gui::Event Make(OSType eventClass, UInt32 kind) {
    gui::Event event;
    event.eventClass = eventClass;
    event.eventKind = kind;
    return event;
  }

  // The window comes first and so is destroyed last, after the buttons that sit in it.
  ProbeWindow window;
  PushButton ok;
  PushButton back;
};

using DispatchTest = Fixture;

TEST(EventTypesTest, SheetsAskForControlHitsOnlyOtherWindowsForSixteenTypes) {
  ProbeWindow sheet;
  ASSERT_TRUE(sheet.Create(0, 0, 100, 100, 0x200000, nullptr));
  // GetEventTypes is told no size and writes straight into the caller's array, so the array must
  // have room for the longest list.
  EventTypeSpec list[kAppWindowMaxEventTypes];
  ASSERT_EQ(sheet.GetEventTypes(list), 1);
  EXPECT_EQ(list[0].eventClass, kEventClassControl);
  EXPECT_EQ(list[0].eventKind, kEventControlHit);

  ProbeWindow document;
  ASSERT_TRUE(document.Create(0, 0, 100, 100, 0, nullptr));
  ASSERT_EQ(document.GetEventTypes(list), 16);
  std::vector<std::string> types;
  for (int i = 0; i < 16; ++i) {
    types.push_back(ProbeWindow::Code(list[i].eventClass) + std::to_string(list[i].eventKind));
  }
  // The order is fixed along with the content, so any entry added to the base list, dropped from
  // it or moved within it has to be changed here too.
  EXPECT_THAT(types, ElementsAre("cntl1", "cmds1", "text1", "wind1004", "wind72", "wind2", "wind27",
                                 "wind26", "wind5", "keyb3", "keyb1", "mous1", "mous2", "mous5",
                                 "font1", "font2"));
}

TEST_F(DispatchTest, ClicksReachCommandWithTheSignatureAndFocusChangesOnNewControls) {
  ASSERT_TRUE(gui::ClickControl(ok.GetControlRef()));
  ASSERT_TRUE(gui::ClickControl(ok.GetControlRef()));
  ASSERT_TRUE(gui::ClickControl(back.GetControlRef()));
  EXPECT_EQ(window.CallsOf("Command"),
            (std::vector<std::string>{"Command(ok  )", "Command(ok  )", "Command(bBak)"}));
  // Three clicks give two changes: the second click hits the same button as the first and is not
  // reported. The pair holds the new control and the one before it, which is null for the first
  // hit.
  ASSERT_EQ(window.focusChanges.size(), 2u);
  EXPECT_EQ(window.focusChanges[0].first, ok.GetControlRef());
  EXPECT_EQ(window.focusChanges[0].second, nullptr);
  EXPECT_EQ(window.focusChanges[1].first, back.GetControlRef());
  EXPECT_EQ(window.focusChanges[1].second, ok.GetControlRef());
  EXPECT_EQ(window.LastHitControl(), back.GetControlRef());
}

TEST_F(DispatchTest, ControlHitIsHandledOnlyWhenCommandTakesIt) {
  gui::Event hit = Make(kEventClassControl, kEventControlHit);
  hit.control = ok.GetControlRef();
  // Command's answer becomes the status of the event: false gives eventNotHandledErr, true gives
  // noErr.
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &hit), eventNotHandledErr);
  window.answers["Command"] = true;
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &hit), noErr);
  // ControlFocusChanged's answer plays no part.
  EXPECT_EQ(window.focusChanges.size(), 1u);
}

TEST_F(DispatchTest, ButtonsWithTheSameCodeCannotBeToldApart) {
  PushButton twin;
  Rect bounds{10, 10, 30, 90};
  ASSERT_TRUE(twin.Create(&window, kOk, &bounds, "Twin"));
  ASSERT_TRUE(gui::ClickControl(twin.GetControlRef()));
  ASSERT_TRUE(gui::ClickControl(ok.GetControlRef()));
  // Command is given the code and not the control, so a window that must tell two buttons apart
  // has to give them different codes.
  EXPECT_EQ(window.CallsOf("Command"),
            (std::vector<std::string>{"Command(ok  )", "Command(ok  )"}));
}

TEST_F(DispatchTest, PreHandleEventTakesEverythingFirst) {
  window.answers["PreHandleEvent"] = true;
  // Even the mouse never reaches the button.
  EXPECT_FALSE(gui::ClickControl(ok.GetControlRef()));
  ASSERT_TRUE(gui::PressKey(window.GetWindowRef(), kVirtualKeyOther, U'x', 0));
  // The probe's InputCalls leaves PreHandleEvent out: this list is empty although the next check
  // finds such calls recorded.
  EXPECT_TRUE(window.InputCalls().empty());
  EXPECT_FALSE(window.CallsOf("PreHandleEvent").empty());
}

TEST_F(DispatchTest, CommandsAndTheFontPanelCommand) {
  gui::Event command = Make(kEventClassCommand, kEventCommandProcess);
  command.command = HICommand{0, FourCC("abcd")};
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &command), eventNotHandledErr);
  // Declined by Command, the font panel command is still handled: this system has no
  // panel, which counts as done.
  command.command = HICommand{0, kHICommandShowHideFontPanel};
  // Command is asked first, as the recorded "Command(shfp)" shows; the window can therefore take
  // the font panel command over by answering true.
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &command), noErr);
  EXPECT_FALSE(IsFontPanelVisible());
  window.answers["Command"] = true;
  command.command = HICommand{0, FourCC("abcd")};
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &command), noErr);
  EXPECT_EQ(window.CallsOf("Command"),
            (std::vector<std::string>{"Command(abcd)", "Command(shfp)", "Command(abcd)"}));
  // Other kinds of command event are not looked at.
  gui::Event other = Make(kEventClassCommand, 2);
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &other), eventNotHandledErr);
  // Still the three calls from above: the event of kind 2 did not reach Command.
  EXPECT_EQ(window.CallsOf("Command").size(), 3u);
}

TEST_F(DispatchTest, QuitShortcutIsAQuitCommandThatEndsTheLoopWhenDeclined) {
  // Posted before the loop starts, since the call that runs the loop does not return until
  // something ends it.
  gui::PostTask([&] { gui::PressQuitShortcut(window.GetWindowRef()); });
  gui::RunApplicationEventLoop();
  EXPECT_EQ(window.CallsOf("Command"), (std::vector<std::string>{"Command(quit)"}));
  // The shortcut arrives as a command and not as a key, so a window that wants to stop quitting
  // has to do it in Command.
  EXPECT_TRUE(window.CallsOf("KeyDown").empty());
  EXPECT_TRUE(gui::IsValidWindowRef(window.GetWindowRef()));
}

TEST_F(DispatchTest, QuitTakenByTheWindowKeepsTheLoopRunning) {
  bool stillRunning = false;
  window.onCommand = [](UInt32 command) { return command == kHICommandQuit; };
  gui::PostTask([&] {
    gui::PressQuitShortcut(window.GetWindowRef());
    // Queued from inside the first task, so that it looks after the shortcut has been dealt with.
    // It also has to end the loop itself, since the window took the quit command and nothing else
    // would.
    gui::PostTask([&] {
      stillRunning = gui::IsApplicationEventLoopRunning();
      gui::QuitApplicationEventLoop();
    });
  });
  gui::RunApplicationEventLoop();
  EXPECT_TRUE(stillRunning);
}

TEST_F(DispatchTest, DesktopQuitRequestGoesToTheFocusedWindow) {
  // The request names no window, so the focus decides whose Command is asked; the window is
  // selected first to have it.
  gui::SelectWindow(window.GetWindowRef());
  gui::PostTask([] { gui::SendQuitRequest(); });
  gui::RunApplicationEventLoop();
  EXPECT_EQ(window.CallsOf("Command"), (std::vector<std::string>{"Command(quit)"}));
}

TEST_F(DispatchTest, KeysGoToKeyDownAndKeyUpAndReturnPressesTheDefaultButton) {
  ASSERT_EQ(gui::SetWindowDefaultButton(window.GetWindowRef(), ok.GetControlRef()), noErr);
  ASSERT_TRUE(gui::PressKey(window.GetWindowRef(), kVirtualKeyReturn, 0, 0));
  // The key is offered to KeyDown first. As that declines, the default button is pressed, which
  // gives the Command and focus calls, and the release follows last.
  EXPECT_THAT(window.InputCalls(),
              ElementsAre("KeyDown(36)", "Command(ok  )", "ControlFocusChanged()", "KeyUp(36)"));

  // A key the window takes never reaches the controls.
  window.calls.clear();
  // Just KeyDown takes its event. The release is an event of its own and still arrives as KeyUp.
  window.answers["KeyDown"] = true;
  ASSERT_TRUE(gui::PressKey(window.GetWindowRef(), kVirtualKeyEnter, 0, 0));
  EXPECT_THAT(window.InputCalls(), ElementsAre("KeyDown(76)", "KeyUp(76)"));

  // An inactive default button is not pressed.
  window.calls.clear();
  // KeyDown has to decline again, or the missing Command below would prove nothing about the
  // inactive button.
  window.answers["KeyDown"] = false;
  ok.Deactivate();
  ASSERT_TRUE(gui::PressKey(window.GetWindowRef(), kVirtualKeyReturn, 0, 0));
  EXPECT_TRUE(window.CallsOf("Command").empty());
}

// One row of the mouse table: the event to send, and the name of the hook that must be called for
// it.
struct MouseCase {
  const char* name;
  UInt32 kind;
  EventMouseButton button;
  UInt32 modifiers;
  const char* expected;  // empty: no hook
};

class MouseTest : public Fixture, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(MouseTest, ButtonAndControlKeyChooseTheHook) {
  const MouseCase& c = GetParam();
  // The point (10, 20) of the content is (110, 70) on the screen.
  ASSERT_TRUE(
      gui::SendMouseEvent(window.GetWindowRef(), c.kind, Point{20, 10}, c.button, c.modifiers));
  std::vector<std::string> mouse;
  for (const std::string& call : window.InputCalls()) mouse.push_back(call);
  // An empty name in the row means that no hook may be called. The message after the check is
  // evaluated just when the check fails, so front() is not called on an empty list.
  if (*c.expected == '\0') {
    EXPECT_TRUE(mouse.empty()) << mouse.front();
  } else {
    // Point lists the vertical part first, so Point{20, 10} is 10 across and 20 down: 100 + 10 =
    // 110 and 50 + 20 = 70. The modifiers are passed on unchanged, even where the control key has
    // already chosen the hook.
    EXPECT_THAT(mouse, ElementsAre(std::string(c.expected) + "(110,70," +
                                   std::to_string(c.modifiers) + ")"));
  }
}

// Button 1 with the control key counts as the right button, on press and release alike, while
// shift changes nothing. Button 3 reaches no hook. Moves go to MouseMoved whichever of the listed
// modifiers is held.
INSTANTIATE_TEST_SUITE_P(
    Mouse, MouseTest,
    ::testing::Values(MouseCase{"leftDown", kEventMouseDown, 1, 0, "LeftMouseDown"},
                      MouseCase{"leftUp", kEventMouseUp, 1, 0, "LeftMouseUp"},
                      MouseCase{"rightDown", kEventMouseDown, 2, 0, "RightMouseDown"},
                      MouseCase{"rightUp", kEventMouseUp, 2, 0, "RightMouseUp"},
                      MouseCase{"controlLeftDown", kEventMouseDown, 1, controlKey,
                                "RightMouseDown"},
                      MouseCase{"controlLeftUp", kEventMouseUp, 1, controlKey, "RightMouseUp"},
                      MouseCase{"shiftLeftDown", kEventMouseDown, 1, shiftKey, "LeftMouseDown"},
                      MouseCase{"thirdDown", kEventMouseDown, 3, 0, ""},
                      MouseCase{"thirdUp", kEventMouseUp, 3, 0, ""},
                      MouseCase{"moved", kEventMouseMoved, 1, 0, "MouseMoved"},
                      MouseCase{"movedWithOption", kEventMouseMoved, 1, optionKey, "MouseMoved"}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST_F(DispatchTest, MouseMissingParametersTakeTheirDefaults) {
  gui::Event down = Make(kEventClassMouse, kEventMouseDown);
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &down), eventNotHandledErr);
  // With no button, place or modifiers in the event, the press counts as the left button at (0, 0)
  // with no key held.
  EXPECT_THAT(window.InputCalls(), ElementsAre("LeftMouseDown(0,0,0)"));
}

TEST_F(DispatchTest, MouseTakenByTheWindowNeverClicksTheButton) {
  // A press the window takes goes no further, so the button does not see the click and
  // ClickControl reports failure.
  window.answers["LeftMouseDown"] = true;
  window.answers["LeftMouseUp"] = true;
  EXPECT_FALSE(gui::ClickControl(ok.GetControlRef()));
  EXPECT_TRUE(window.CallsOf("Command").empty());
  EXPECT_EQ(window.CallsOf("LeftMouseDown").size(), 1u);
}

TEST_F(DispatchTest, BoundsChangesCallMovedOrResized) {
  WindowRef ref = window.GetWindowRef();
  // BoundsChanging comes before the change and gets the edges as left, top, right, bottom: 120 +
  // 300 = 420 and 60 + 200 = 260. Moved follows with the new corner.
  ASSERT_EQ(gui::MoveWindow(ref, 120, 60), noErr);
  EXPECT_THAT(window.InputCalls(),
              ElementsAre("BoundsChanging(120,60,420,260,0)", "Moved(120,60)"));

  window.calls.clear();
  // The corner stays at (120, 60), so the edges become 440 and 270. Resized is given the width and
  // height, not the edges.
  ASSERT_EQ(gui::SizeWindow(ref, 320, 210), noErr);
  EXPECT_THAT(window.InputCalls(),
              ElementsAre("BoundsChanging(120,60,440,270,0)", "Resized(320,210)"));

  // Moved and resized at once counts as resized only.
  window.calls.clear();
  // Rect has the top first, while the recorded call has the left first, hence 20, 10, 220, 110.
  // The size is 220 - 20 = 200 by 110 - 10 = 100.
  Rect both{10, 20, 110, 220};
  ASSERT_EQ(gui::SetWindowBounds(ref, &both), noErr);
  EXPECT_THAT(window.InputCalls(),
              ElementsAre("BoundsChanging(20,10,220,110,0)", "Resized(200,100)"));

  // Nothing changes, nothing is reported.
  window.calls.clear();
  ASSERT_EQ(gui::SetWindowBounds(ref, &both), noErr);
  EXPECT_TRUE(window.InputCalls().empty());
}

TEST_F(DispatchTest, DrawingCallsDraw) {
  window.calls.clear();
  // Rendering makes the window draw, which brings the draw event to the hook by the usual way. The
  // events sent by hand below check the status that Draw's answer turns into.
  ASSERT_TRUE(gui::RenderWindowToPng(window.GetWindowRef(), ::testing::TempDir() + "/d.png"));
  EXPECT_FALSE(window.CallsOf("Draw").empty());
  gui::Event draw = Make(kEventClassWindow, kEventWindowDrawContent);
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &draw), eventNotHandledErr);
  window.answers["Draw"] = true;
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &draw), noErr);
}

TEST(UnregisteredEventsTest, WindowUpdateAndKeyRepeatActWhenTheyReachTheHandler) {
  // A window that also asks for the kinds the base list leaves out.
  class WiderWindow : public ProbeWindow {
   public:
    int GetEventTypes(EventTypeSpec* list) override {
      // The base writes its entries first and returns their number, so the new ones go right
      // behind them. For a window that is no sheet they land at indexes 16 and 17.
      int count = AppWindow::GetEventTypes(list);
      list[count++] = {kEventClassWindow, kEventWindowUpdate};
      list[count++] = {kEventClassKeyboard, kEventRawKeyRepeat};
      return count;
    }
  };
  WiderWindow window;
  ASSERT_TRUE(window.Create(0, 0, 100, 100, 0, nullptr));
  // Drops what Create caused, because the number of Draw calls is checked exactly at the end.
  window.calls.clear();
  gui::Event update;
  update.eventClass = kEventClassWindow;
  update.eventKind = kEventWindowUpdate;
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &update), eventNotHandledErr);
  window.answers["Draw"] = true;
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &update), noErr);
  gui::Event repeat;
  repeat.eventClass = kEventClassKeyboard;
  repeat.eventKind = kEventRawKeyRepeat;
  repeat.keyCode = kVirtualKeySpace;
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &repeat), eventNotHandledErr);
  // A repeated key goes to KeyDown like a first press. The list holds no Draw call, although two
  // were made: InputCalls leaves them out.
  EXPECT_THAT(window.InputCalls(), ElementsAre("KeyDown(49)"));
  EXPECT_EQ(window.CallsOf("Draw").size(), 2u);
}

TEST_F(DispatchTest, OtherClassesAndKindsWithoutDispatch) {
  gui::Event text = Make(kEventClassTextInput, kEventTextInputUpdateActiveInputArea);
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &text), eventNotHandledErr);
  // Stays true for the rest of the test. The font and activation events below are still not
  // handled and add no call, which shows that they are not passed to OtherEvent.
  window.answers["OtherEvent"] = true;
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &text), noErr);
  gui::Event font = Make(kEventClassFont, kEventFontSelection);
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &font), eventNotHandledErr);
  gui::Event activated = Make(kEventClassWindow, kEventWindowActivated);
  EXPECT_EQ(gui::SendEventToWindow(window.GetWindowRef(), &activated), eventNotHandledErr);
  EXPECT_THAT(window.InputCalls(), ElementsAre("OtherEvent(text,1)", "OtherEvent(text,1)"));
}

TEST_F(DispatchTest, CloseBoxCallsCloseWhoseBaseDisposes) {
  WindowRef ref = window.GetWindowRef();
  ASSERT_TRUE(gui::SendCloseRequest(ref));
  EXPECT_THAT(window.InputCalls(), ElementsAre("Close()"));
  EXPECT_FALSE(gui::IsValidWindowRef(ref));
  EXPECT_EQ(window.GetWindowRef(), nullptr);
  // Its controls went with it.
  EXPECT_EQ(ok.GetControlRef(), nullptr);
}

TEST_F(DispatchTest, CloseDeclinedGetsTheStandardHandling) {
  // A close that is declined falls to the standard handling, which disposes the system window
  // without going through the object.
  window.onClose = [] { return false; };
  WindowRef ref = window.GetWindowRef();
  ASSERT_TRUE(gui::SendCloseRequest(ref));
  EXPECT_FALSE(gui::IsValidWindowRef(ref));
  // The object finds out at its next use and is left empty.
  EXPECT_EQ(ok.GetControlRef(), nullptr);
  // Disposing after the system window has already gone must do no harm; its answer is left open
  // here.
  window.Dispose();
}

TEST_F(DispatchTest, CloseTakenKeepsTheWindow) {
  // True without disposing means that the request has been dealt with, so the standard handling
  // does not run. This is how a window can refuse to close.
  window.onClose = [] { return true; };
  ASSERT_TRUE(gui::SendCloseRequest(window.GetWindowRef()));
  EXPECT_TRUE(gui::IsValidWindowRef(window.GetWindowRef()));
  EXPECT_TRUE(gui::IsWindowVisible(window.GetWindowRef()));
}

TEST(SheetDispatchTest, SheetsLeaveAllButControlHitsToTheStandardHandling) {
  ProbeWindow parent;
  ASSERT_TRUE(parent.Create(0, 0, 400, 300, 0x2, nullptr));
  ProbeWindow sheet;
  ASSERT_TRUE(sheet.Create(0, 0, 200, 100, 0x200000, parent.GetWindowRef()));
  PushButton button;
  Rect bounds{60, 100, 80, 180};
  ASSERT_TRUE(button.Create(&sheet, kOk, &bounds, "OK"));
  ASSERT_EQ(gui::ShowSheetWindow(sheet.GetWindowRef(), parent.GetWindowRef()), noErr);
  gui::ProcessPendingEvents();
  sheet.calls.clear();

  // The sheet asked for control hits alone, so the mouse move, the key and the drawing reach none
  // of its hooks, not even PreHandleEvent.
  ASSERT_TRUE(gui::SendMouseEvent(sheet.GetWindowRef(), kEventMouseMoved, Point{5, 5}, 1, 0));
  ASSERT_TRUE(gui::PressKey(sheet.GetWindowRef(), kVirtualKeyOther, U'a', 0));
  ASSERT_TRUE(gui::RenderWindowToPng(sheet.GetWindowRef(), ::testing::TempDir() + "/s.png"));
  ASSERT_TRUE(gui::ClickControl(button.GetControlRef()));
  // Compares the complete record and not InputCalls, so a stray PreHandleEvent or Draw call from
  // the three events before would show up too.
  EXPECT_THAT(sheet.calls,
              ElementsAre("PreHandleEvent(1)", "Command(ok  )", "ControlFocusChanged()"));

  // A close request goes straight to the standard handling, which disposes the sheet.
  gui::Event close;
  close.eventClass = kEventClassWindow;
  close.eventKind = kEventWindowClose;
  WindowRef ref = sheet.GetWindowRef();
  EXPECT_EQ(gui::SendEventToWindow(ref, &close), noErr);
  EXPECT_FALSE(gui::IsValidWindowRef(ref));
  // The hook is passed over, so work that a window does in Close is not done when a sheet is
  // closed this way.
  EXPECT_TRUE(sheet.CallsOf("Close").empty());
}

// Each test posts a task that acts as the user and then calls RunModal, which does not return
// until the run is over.
class ModalTest : public ::testing::Test {
 protected:
  // A movable modal window whose OK ends the run with 7.
  void Build(ProbeWindow& window, PushButton& button, UInt32 flags) {
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(window.Create(50, 50, 240, 120, flags, nullptr));
    Rect bounds{80, 140, 100, 220};
    ASSERT_TRUE(button.Create(&window, kOk, &bounds, "OK"));
    // EndModal is called for the OK code alone, and its answer becomes Command's answer. The
    // lambda holds the window by reference, so the window must outlive it.
    window.onCommand = [&window](UInt32 command) { return command == kOk && window.EndModal(7); };
  }
};

TEST_F(ModalTest, EndModalFromCommandEndsTheRunWithItsResult) {
  ProbeWindow window;
  PushButton ok;
  Build(window, ok, 0x1);
  // Kept here because the object has no ref left once the run is over.
  WindowRef ref = window.GetWindowRef();
  bool wasInLoop = false;
  gui::PostTask([&] {
    // Flag 0x1 creates the window hidden, so being visible at this point is RunModal's doing.
    wasInLoop = window.InModalLoop() && gui::IsWindowInModalLoop(ref) && gui::IsWindowVisible(ref);
    gui::ClickControl(ok.GetControlRef());
  });
  EXPECT_EQ(window.RunModal(), 7);
  EXPECT_TRUE(wasInLoop);
  EXPECT_FALSE(window.InModalLoop());
  EXPECT_FALSE(gui::IsValidWindowRef(ref));
  EXPECT_EQ(window.GetWindowRef(), nullptr);
  EXPECT_EQ(ok.GetControlRef(), nullptr);
  // RunModal has disposed the window by the time it returns, so there is nothing left to dispose.
  // The single Close below shows that ending a run goes through that hook too.
  EXPECT_FALSE(window.Dispose());
  EXPECT_EQ(window.CallsOf("Close").size(), 1u);
}

TEST_F(ModalTest, ReturnPressesTheDefaultButtonOfAModalWindow) {
  ProbeWindow window;
  PushButton ok;
  Build(window, ok, 0);
  gui::SetWindowDefaultButton(window.GetWindowRef(), ok.GetControlRef());
  WindowRef ref = window.GetWindowRef();
  // KeyDown declines by default, so Return presses the button, whose command ends the run with 7.
  // No window class flag is set: an ordinary document window can be run as modal too.
  gui::PostTask([ref] { gui::PressKey(ref, kVirtualKeyReturn, 0, 0); });
  EXPECT_EQ(window.RunModal(), 7);
}

TEST_F(ModalTest, ClosingWithoutAnAnswerGivesMinusOne) {
  ProbeWindow window;
  PushButton ok;
  Build(window, ok, 0x4);
  WindowRef ref = window.GetWindowRef();
  // The base Close disposes the window and thereby ends the run. EndModal was not called, so the
  // result stays at -1.
  gui::PostTask([ref] { gui::SendCloseRequest(ref); });
  EXPECT_EQ(window.RunModal(), -1);
  EXPECT_FALSE(gui::IsValidWindowRef(ref));
}

TEST_F(ModalTest, ModalWindowKeepsInputFromOtherWindows) {
  ProbeWindow other;
  PushButton otherButton;
  ASSERT_TRUE(other.Create(400, 50, 200, 100, 0x2, nullptr));
  Rect bounds{10, 10, 30, 90};
  ASSERT_TRUE(otherButton.Create(&other, kBack, &bounds, "Other"));

  ProbeWindow window;
  PushButton ok;
  Build(window, ok, 0x1);
  // Starts as true, so the check below also fails if the task did not run.
  bool otherClicked = true;
  gui::PostTask([&] {
    otherClicked = gui::ClickControl(otherButton.GetControlRef());
    // Has to follow the blocked click, since it ends the run that does the blocking.
    gui::ClickControl(ok.GetControlRef());
  });
  EXPECT_EQ(window.RunModal(), 7);
  EXPECT_FALSE(otherClicked);
  EXPECT_TRUE(other.CallsOf("Command").empty());
  // Once the run is over the other window answers again.
  EXPECT_TRUE(gui::ClickControl(otherButton.GetControlRef()));
}

TEST_F(ModalTest, SheetRunsOnItsParentAndEndsWithItsResult) {
  ProbeWindow parent;
  PushButton parentButton;
  ASSERT_TRUE(parent.Create(0, 0, 500, 300, 0x2, nullptr));
  Rect bounds{10, 10, 30, 90};
  ASSERT_TRUE(parentButton.Create(&parent, kBack, &bounds, "Parent"));

  ProbeWindow sheet;
  PushButton agree;
  ASSERT_TRUE(sheet.Create(100, 100, 506, 165, 0x200000, parent.GetWindowRef()));
  Rect agreeBounds{125, 386, 145, 486};
  ASSERT_TRUE(agree.Create(&sheet, FourCC("bLok"), &agreeBounds, "Agree"));
  sheet.onCommand = [&sheet](UInt32 command) {
    return command == FourCC("bLok") && sheet.EndModal(1);
  };
  WindowRef ref = sheet.GetWindowRef();
  bool attached = false;
  bool parentBlocked = false;
  gui::PostTask([&] {
    // Looked at during the run, because RunModal is what shows the sheet on its parent, and the
    // sheet is gone afterwards.
    attached = gui::GetSheetWindowParent(ref) == parent.GetWindowRef() && gui::IsWindowVisible(ref);
    parentBlocked = !gui::ClickControl(parentButton.GetControlRef());
    gui::ClickControl(agree.GetControlRef());
  });
  EXPECT_EQ(sheet.RunModal(), 1);
  EXPECT_TRUE(attached);
  EXPECT_TRUE(parentBlocked);
  EXPECT_FALSE(gui::IsValidWindowRef(ref));
  // Ending the sheet takes down the sheet alone; its parent stays.
  EXPECT_TRUE(gui::IsValidWindowRef(parent.GetWindowRef()));
}

TEST_F(ModalTest, RunsThatCannotBeAnsweredEndAtOnce) {
  // A sheet without a parent window cannot be shown.
  ProbeWindow sheet;
  ASSERT_TRUE(sheet.Create(0, 0, 200, 100, 0x200000, nullptr));
  WindowRef ref = sheet.GetWindowRef();
  // Nothing is posted to end this run, so RunModal has to give up before it enters the loop or the
  // test would hang. It disposes the sheet on this path as well. The -1 is the same as for a
  // window closed without an answer, so a caller cannot tell the two apart.
  EXPECT_EQ(sheet.RunModal(), -1);
  EXPECT_FALSE(gui::IsValidWindowRef(ref));
  // Neither can a window that was never made.
  ProbeWindow never;
  EXPECT_EQ(never.RunModal(), -1);
}

TEST_F(ModalTest, EndModalOutsideARunFails) {
  ProbeWindow window;
  ASSERT_TRUE(window.Create(0, 0, 100, 100, 0x2, nullptr));
  WindowRef ref = window.GetWindowRef();
  // False tells that there was no run to end. The 3 is not kept either: the result still reads -1.
  EXPECT_FALSE(window.EndModal(3));
  EXPECT_EQ(window.ModalResult(), -1);
  // The window is closed and gone all the same.
  EXPECT_FALSE(gui::IsValidWindowRef(ref));
  // The first call took the window away, and a second one on the empty object fails just as
  // quietly.
  EXPECT_FALSE(window.EndModal(3));
}

}  // namespace
