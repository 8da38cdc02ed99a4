// The window system layer on its own: handles that outlive their objects, handler
// chains and the standard handling, loops inside loops, disposal from inside a handler,
// where sheets and alert sheets appear, the sizes of the system fonts, and starting
// without a display.
#include <gtest/gtest.h>

#include <QWidget>
#include <QtGlobal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Alert.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/EventManager.h"
#include "platform/gui/TestDriver.h"
#include "platform/gui/TextPane.h"
#include "platform/gui/WindowManager.h"

namespace gui = platform::gui;
namespace text = platform::text;

namespace {

text::StringRef Str(const char16_t* s) { return text::MakeString(std::u16string(s)); }

// Rect runs top, left, bottom, right, so the window is 300 wide and 200 high. By default it has
// the standard handler and a close box, which lets a close request dispose of it. If creation
// fails, the expectation is recorded and null is returned.
WindowRef NewWindow(WindowAttributes attributes = kWindowStandardHandlerAttribute |
                                                  kWindowCloseBoxAttribute,
                    WindowClass windowClass = kDocumentWindowClass) {
  Rect bounds{50, 50, 250, 350};
  WindowRef window = nullptr;
  EXPECT_EQ(gui::CreateNewWindow(windowClass, attributes, &bounds, &window), noErr);
  return window;
}

// Every button is 100 wide and 20 high, and callers stack several by passing tops 30 apart. The
// cast is needed because adding to an SInt16 yields an int, which braces would refuse to narrow.
ControlRef NewButton(WindowRef window, const char16_t* title = u"Button", SInt16 top = 10) {
  Rect bounds{top, 10, static_cast<SInt16>(top + 20), 110};
  ControlRef button = nullptr;
  EXPECT_EQ(gui::CreatePushButtonControl(window, &bounds, Str(title), &button), noErr);
  return button;
}

// A handler that runs a function of the event and answers what it returns.
struct Recorder {
  std::string name;
  // Shared by several recorders in some tests, so the order of the entries shows the order in
  // which the handlers ran.
  std::vector<std::string>* log;
  // When empty, the recorder only logs and declines the event, which lets it travel on to the next
  // handler.
  std::function<OSStatus(gui::Event&)> answer;

  // The handler gets the Recorder back through the user data pointer, so the recorder and its log
  // must outlive any event that can still reach it. The name is logged before the answer runs, so
  // an answer may rewrite the last entry.
  static OSStatus Handle(EventRef event, void* userData) {
    auto* self = static_cast<Recorder*>(userData);
    self->log->push_back(self->name);
    return self->answer ? self->answer(*event) : eventNotHandledErr;
  }
};

constexpr EventTypeSpec kHit{kEventClassControl, kEventControlHit};

std::string HitName(ControlRef control, ControlRef ok, ControlRef cancel) {
  return control == ok ? "ok" : control == cancel ? "cancel" : "other";
}
constexpr EventTypeSpec kClose{kEventClassWindow, kEventWindowClose};

// Each refused call leaves the caller's window variable at null.
TEST(WindowSystemTest, CreationChecksItsArguments) {
  Rect bounds{0, 0, 100, 100};
  // Top and bottom are both 10, so the rectangle has no height although it is 40 wide.
  Rect empty{10, 10, 10, 50};
  WindowRef window = nullptr;
  EXPECT_EQ(gui::CreateNewWindow(kDocumentWindowClass, 0, &bounds, nullptr), paramErr);
  EXPECT_EQ(gui::CreateNewWindow(kDocumentWindowClass, 0, &empty, &window), paramErr);
  EXPECT_EQ(gui::CreateNewWindow(99, 0, &bounds, &window), paramErr);
  EXPECT_EQ(window, nullptr);
}

// Disposing of the window also kills its button and the handler installed on it. Every later call
// with one of the old handles must come back with an error, null, an empty list or false instead
// of reaching the dead object.
TEST(WindowSystemTest, DisposedHandlesStayDeadAndAreNeverReused) {
  WindowRef window = NewWindow();
  ControlRef button = NewButton(window);
  EventHandlerRef handler = nullptr;
  std::vector<std::string> log;
  Recorder recorder{"r", &log, nullptr};
  ASSERT_EQ(
      gui::InstallWindowEventHandler(window, &Recorder::Handle, 1, &kHit, &recorder, &handler),
      noErr);
  ASSERT_EQ(gui::DisposeWindow(window), noErr);

  EXPECT_FALSE(gui::IsValidWindowRef(window));
  EXPECT_FALSE(gui::IsValidControlHandle(button));
  // A second disposal is answered with an error, which lets other tests dispose of a window that
  // may already be gone.
  EXPECT_EQ(gui::DisposeWindow(window), errInvalidWindowRef);
  EXPECT_EQ(gui::ShowWindow(window), errInvalidWindowRef);
  EXPECT_EQ(gui::DisposeControl(button), errInvalidControlRef);
  EXPECT_EQ(gui::SetControl32BitValue(button, 1), errInvalidControlRef);
  EXPECT_EQ(gui::RemoveEventHandler(handler), errInvalidEventHandlerRef);
  EXPECT_EQ(gui::CopyControlTitleAsCFString(button), nullptr);
  EXPECT_TRUE(gui::GetWindowControls(window).empty());
  EXPECT_FALSE(gui::ClickControl(button));

  // New objects get new handles.
  WindowRef next = NewWindow();
  ControlRef nextButton = NewButton(next);
  // If a handle could be used again, code still holding the old one would act on the new object
  // without noticing.
  EXPECT_NE(next, window);
  EXPECT_NE(nextButton, button);
  gui::DisposeWindow(next);
}

// The newer handler only logs and declines, the older one takes the event. One click therefore
// logs "newer" then "older", and the order of installation alone decides this.
TEST(WindowSystemTest, HandlersRunNewestFirstUntilOneTakesTheEvent) {
  WindowRef window = NewWindow();
  ControlRef button = NewButton(window);
  ASSERT_EQ(gui::ShowWindow(window), noErr);
  std::vector<std::string> log;
  Recorder older{"older", &log, [](gui::Event&) { return noErr; }};
  Recorder newer{"newer", &log, nullptr};
  EventHandlerRef newerRef = nullptr;
  ASSERT_EQ(gui::InstallWindowEventHandler(window, &Recorder::Handle, 1, &kHit, &older, nullptr),
            noErr);
  ASSERT_EQ(gui::InstallWindowEventHandler(window, &Recorder::Handle, 1, &kHit, &newer, &newerRef),
            noErr);
  ASSERT_TRUE(gui::ClickControl(button));
  EXPECT_EQ(log, (std::vector<std::string>{"newer", "older"}));

  log.clear();
  // Removing one handler by its reference leaves the other in place, so the next click logs
  // "older" alone.
  ASSERT_EQ(gui::RemoveEventHandler(newerRef), noErr);
  ASSERT_TRUE(gui::ClickControl(button));
  EXPECT_EQ(log, (std::vector<std::string>{"older"}));
  // Types not asked for never reach a handler.
  log.clear();
  gui::Event moved;
  moved.eventClass = kEventClassMouse;
  moved.eventKind = kEventMouseMoved;
  // Neither handler asked for mouse movement and nothing else takes it, so the sender is told that
  // the event was not handled.
  EXPECT_EQ(gui::SendEventToWindow(window, &moved), eventNotHandledErr);
  EXPECT_TRUE(log.empty());
  // A handler installed for zero event types could never run, so the request is refused.
  EXPECT_EQ(gui::InstallWindowEventHandler(window, &Recorder::Handle, 0, &kHit, &older, nullptr),
            paramErr);
  gui::DisposeWindow(window);
}

// A close request reaches the handlers only if the window has a close box. If they decline it, the
// window goes away only when it also has the standard handler. The four rows show both conditions
// and a handler that steps in.
TEST(WindowSystemTest, CloseRequestsAndTheStandardHandling) {
  struct Case {
    const char* name;
    WindowAttributes attributes;
    bool handlerTakesIt;
    bool closeSeen;
    bool disposed;
  };
  const Case cases[] = {
      {"standard", kWindowStandardHandlerAttribute | kWindowCloseBoxAttribute, false, true, true},
      {"taken", kWindowStandardHandlerAttribute | kWindowCloseBoxAttribute, true, true, false},
      {"noStandardHandler", kWindowCloseBoxAttribute, false, true, false},
      {"noCloseBox", kWindowStandardHandlerAttribute, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRef window = NewWindow(c.attributes);
    ASSERT_EQ(gui::ShowWindow(window), noErr);
    std::vector<std::string> log;
    Recorder recorder{"close", &log, nullptr};
    if (c.handlerTakesIt) recorder.answer = [](gui::Event&) { return noErr; };
    gui::InstallWindowEventHandler(window, &Recorder::Handle, 1, &kClose, &recorder, nullptr);
    // True even for the window without a close box, where no handler sees the request; the result
    // does not tell whether the window closed.
    ASSERT_TRUE(gui::SendCloseRequest(window));
    EXPECT_EQ(!log.empty(), c.closeSeen);
    EXPECT_EQ(!gui::IsValidWindowRef(window), c.disposed);
    // In the "standard" row the window is already gone, and this call merely returns an error that
    // is ignored.
    gui::DisposeWindow(window);
  }
}

// The handler disposes of the clicked button and then of its window while the click is still being
// delivered, so the delivery has to finish without touching either of them.
TEST(WindowSystemTest, DisposingTheWindowFromItsOwnButtonsClick) {
  WindowRef window = NewWindow();
  ControlRef button = NewButton(window);
  ControlRef other = NewButton(window, u"Other", 40);
  gui::ShowWindow(window);
  std::vector<std::string> log;
  Recorder recorder{"hit", &log, [&](gui::Event& event) {
                      // The button being clicked goes away while it reports the click.
                      gui::DisposeControl(event.control);
                      // Also takes the second button with it, which the handler never disposes of
                      // by itself.
                      gui::DisposeWindow(window);
                      return noErr;
                    }};
  gui::InstallWindowEventHandler(window, &Recorder::Handle, 1, &kHit, &recorder, nullptr);
  EXPECT_TRUE(gui::ClickControl(button));
  // Exactly one entry: the click is not reported again after the button has gone.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(gui::IsValidWindowRef(window));
  EXPECT_FALSE(gui::IsValidControlHandle(other));
  // Work that the disposal may have left in the queue runs here, while the recorder still exists.
  gui::ProcessPendingEvents();
}

// The modal loop runs inside a task of the application loop, so the outer loop cannot return
// before the inner one does. The recorded steps show that the quit is remembered in the meantime
// and takes effect once the modal loop has ended.
TEST(WindowSystemTest, EndingTheApplicationLoopWaitsForTheModalLoopInsideIt) {
  WindowRef modal = NewWindow(kWindowStandardHandlerAttribute, kMovableModalWindowClass);
  std::vector<std::string> steps;
  // Posted before the loop starts, since RunApplicationEventLoop does not return until something
  // ends it. The lambdas hold references to locals, which live on until after that return.
  gui::PostTask([&] {
    gui::ShowWindow(modal);
    gui::PostTask([&] {
      // Asks only the outer loop to end. The modal loop must still be running on the next line and
      // must still serve the task posted after it.
      gui::QuitApplicationEventLoop();
      steps.push_back(gui::IsWindowInModalLoop(modal) ? "modal goes on" : "modal ended");
      gui::PostTask([&] {
        steps.push_back("still in modal");
        gui::QuitAppModalLoopForWindow(modal);
      });
    });
    // Blocks here and runs the tasks posted above; "modal returned" is logged only after the
    // innermost task ends this loop.
    gui::RunAppModalLoopForWindow(modal);
    steps.push_back("modal returned");
  });
  gui::RunApplicationEventLoop();
  steps.push_back("application returned");
  EXPECT_EQ(steps, (std::vector<std::string>{"modal goes on", "still in modal", "modal returned",
                                             "application returned"}));
  EXPECT_FALSE(gui::IsApplicationEventLoopRunning());
  // The loop is already over, and ending it again is reported as an error.
  EXPECT_EQ(gui::QuitAppModalLoopForWindow(modal), errWindowNotInModalLoop);
  gui::DisposeWindow(modal);
}

// The task runs inside the modal loop and destroys the window that the loop belongs to. The loop
// must then return normally instead of waiting for a quit that nobody can send any more.
TEST(WindowSystemTest, DisposingAWindowEndsItsModalLoop) {
  WindowRef window = NewWindow();
  gui::ShowWindow(window);
  gui::PostTask([window] { gui::DisposeWindow(window); });
  EXPECT_EQ(gui::RunAppModalLoopForWindow(window), noErr);
  EXPECT_FALSE(gui::IsValidWindowRef(window));
  // A dead handle is refused at once, without entering a loop that nothing would end.
  EXPECT_EQ(gui::RunAppModalLoopForWindow(window), errInvalidWindowRef);
}

// Qt by default ends its loop when the last visible window closes, while here only an explicit
// quit may do so.
TEST(WindowSystemTest, DisposingEveryWindowDoesNotEndTheApplicationLoop) {
  WindowRef window = NewWindow();
  gui::ShowWindow(window);
  bool running = false;
  gui::PostTask([&] {
    gui::SendCloseRequest(window);
    // Posted as a second task, so a loop that stopped because of the closed window would never
    // reach it and "running" would stay false.
    gui::PostTask([&] {
      running = gui::IsApplicationEventLoopRunning();
      gui::QuitApplicationEventLoop();
    });
  });
  gui::RunApplicationEventLoop();
  EXPECT_TRUE(running);
  EXPECT_FALSE(gui::IsValidWindowRef(window));
}

// The first pump runs the waiting task. The second finds nothing of the test's to do and has to
// return all the same, as a waiting pump would hang the test.
TEST(WindowSystemTest, PumpOneEventHandlesWhatIsPendingWithoutWaiting) {
  int ran = 0;
  gui::PostTask([&] { ++ran; });
  gui::PumpOneEvent();
  EXPECT_EQ(ran, 1);
  gui::PumpOneEvent();
  EXPECT_EQ(ran, 1);
}

// A sheet belongs to its parent: it takes its position from it while shown and dies with it, even
// when it is hidden at that moment.
TEST(WindowSystemTest, SheetsGoWithTheirParent) {
  WindowRef parent = NewWindow();
  WindowRef sheet = NewWindow(kWindowStandardHandlerAttribute, kSheetWindowClass);
  ControlRef button = NewButton(sheet);
  // The arguments are swapped on purpose: the sheet comes first, and a document window cannot be
  // shown as one.
  EXPECT_EQ(gui::ShowSheetWindow(parent, sheet), paramErr);  // not a sheet
  EXPECT_EQ(gui::ShowSheetWindow(sheet, nullptr), errInvalidWindowRef);
  ASSERT_EQ(gui::ShowSheetWindow(sheet, parent), noErr);
  EXPECT_EQ(gui::GetSheetWindowParent(sheet), parent);
  EXPECT_TRUE(gui::IsWindowVisible(sheet));
  Rect bounds;
  ASSERT_EQ(gui::GetWindowBounds(sheet, &bounds), noErr);
  EXPECT_EQ(bounds.right - bounds.left, 300);  // reparenting keeps the size
  EXPECT_EQ(gui::HideSheetWindow(sheet), noErr);
  EXPECT_FALSE(gui::IsWindowVisible(sheet));
  // The sheet was only hidden before this. Disposing of its parent ends it, and the button inside
  // it as well.
  gui::DisposeWindow(parent);
  EXPECT_FALSE(gui::IsValidWindowRef(sheet));
  EXPECT_FALSE(gui::IsValidControlHandle(button));
}

// A failed lookup is recorded as a test failure, and the caller then gets a rectangle of zeros.
Rect Bounds(WindowRef window) {
  Rect bounds{};
  EXPECT_EQ(gui::GetWindowBounds(window, &bounds), noErr);
  return bounds;
}

// A sheet comes out of the top of its parent's content, centred across it (to half a
// pixel when the widths differ by an odd number).
void ExpectHangsFrom(const Rect& sheet, const Rect& parent, const std::string& what) {
  EXPECT_EQ(sheet.top, parent.top) << what;
  // Comparing the sums of the edges gives twice the distance between the centres and avoids
  // halves. A sheet at 110..310 on a parent at 60..361 gives 420 - 421 = -1, which is allowed.
  int offCentre = (sheet.left + sheet.right) - (parent.left + parent.right);
  EXPECT_LE(std::abs(offCentre), 1) << what << ": sheet " << sheet.left << ".." << sheet.right
                                    << ", parent " << parent.left << ".." << parent.right;
}

// Each case shows a sheet, then moves and resizes its parent, and checks the sheet's place after
// each step. For the first row the parent spans 232..792, so a sheet 506 wide belongs at 259..765.
// A sheet wider than its parent sticks out equally on both sides: 320 on 400..600 gives 340..660.
TEST(WindowSystemTest, SheetsHangFromTheTopOfTheirParentCentredAndFollowIt) {
  struct Case {
    const char* name;
    Rect parent;
    SInt16 sheetWidth, sheetHeight;
  };
  const Case cases[] = {
      {"narrower than its parent", {212, 232, 556, 792}, 506, 165},
      {"odd difference in width", {40, 60, 240, 361}, 200, 80},
      {"wider than its parent", {300, 400, 400, 600}, 320, 60},
  };
  for (const Case& c : cases) {
    WindowRef parent = NewWindow();
    ASSERT_EQ(gui::SetWindowBounds(parent, &c.parent), noErr) << c.name;
    ASSERT_EQ(gui::ShowWindow(parent), noErr);
    // Created where the program asks for it, far from where it will be shown.
    Rect created{100, 100, static_cast<SInt16>(100 + c.sheetHeight),
                 static_cast<SInt16>(100 + c.sheetWidth)};
    WindowRef sheet = nullptr;
    ASSERT_EQ(
        gui::CreateNewWindow(kSheetWindowClass, kWindowStandardHandlerAttribute, &created, &sheet),
        noErr);
    ASSERT_EQ(gui::ShowSheetWindow(sheet, parent), noErr);
    // Pending events are handled before each reading of the bounds, so that the placement has
    // settled.
    gui::ProcessPendingEvents();
    Rect shown = Bounds(sheet);
    // Showing the sheet may change where it is but not how large it was created.
    EXPECT_EQ(shown.right - shown.left, c.sheetWidth) << c.name;
    EXPECT_EQ(shown.bottom - shown.top, c.sheetHeight) << c.name;
    ExpectHangsFrom(shown, Bounds(parent), c.name);

    ASSERT_EQ(gui::MoveWindow(parent, 150, 90), noErr);
    gui::ProcessPendingEvents();
    ExpectHangsFrom(Bounds(sheet), Bounds(parent), std::string(c.name) + ", parent moved");

    // Starts where the move above put the parent, left 150 and top 90, so what changes is its
    // size. At 600 wide its centre is 450, and the sheet has to follow it there.
    Rect wider{90, 150, 290, 750};
    ASSERT_EQ(gui::SetWindowBounds(parent, &wider), noErr);
    gui::ProcessPendingEvents();
    ExpectHangsFrom(Bounds(sheet), wider, std::string(c.name) + ", parent resized");
    gui::DisposeWindow(parent);
  }
}

// The alert blocks its caller, so everything that looks at it or presses its buttons is posted as
// a task beforehand and runs inside the alert's own loop.
TEST(WindowSystemTest, AlertSheetsHangFromTheirParentAndReadTitleThenMessage) {
  WindowRef parent = NewWindow();
  Rect bounds{150, 200, 494, 760};
  ASSERT_EQ(gui::SetWindowBounds(parent, &bounds), noErr);
  ASSERT_EQ(gui::ShowWindow(parent), noErr);
  gui::AlertContent content;
  content.kind = gui::AlertKind::kNote;
  content.title = Str(u"Quit the installer?");
  content.message = Str(u"Nothing has been installed yet.");
  content.hasCancelButton = true;

  gui::OpenAlertInfo shown, moved;
  Rect parentMoved{};
  // Takes one snapshot before the parent moves and one after it. The checks come later, when the
  // alert has closed and these copies are all that is left of it.
  gui::PostTask([&] {
    ASSERT_TRUE(gui::GetOpenAlert(&shown));
    gui::MoveWindow(parent, 40, 30);
    gui::ProcessPendingEvents();
    parentMoved = Bounds(parent);
    gui::GetOpenAlert(&moved);
    // Ends the alert and so lets RunSheetAlert return; without a press it would go on waiting.
    gui::PressOpenAlertButton(gui::AlertButton::kCancel);
  });
  // Starts as kNone, so the later comparison shows that the call stored the pressed button.
  gui::AlertButton hit = gui::AlertButton::kNone;
  ASSERT_TRUE(gui::RunSheetAlert(parent, content, &hit));
  EXPECT_EQ(hit, gui::AlertButton::kCancel);
  EXPECT_TRUE(shown.windowModal);
  EXPECT_EQ(shown.title, "Quit the installer?");
  EXPECT_EQ(shown.message, "Nothing has been installed yet.");
  // No title bar shows the title: the alert's own text begins with it.
  EXPECT_EQ(shown.shownText, "Quit the installer?\nNothing has been installed yet.");
  EXPECT_GT(shown.bounds.right - shown.bounds.left, 0);
  // The first snapshot was taken before the move, so it is measured against the original bounds
  // and the second against those read after the move.
  ExpectHangsFrom(shown.bounds, bounds, "alert sheet");
  ExpectHangsFrom(moved.bounds, parentMoved, "alert sheet, parent moved");

  // Without a title there is only the message to read.
  content.title = nullptr;
  // A new task for the second alert, because the first one is used up. It overwrites the earlier
  // snapshot.
  gui::PostTask([&] {
    gui::GetOpenAlert(&shown);
    gui::PressOpenAlertButton(gui::AlertButton::kDefault);
  });
  ASSERT_TRUE(gui::RunSheetAlert(parent, content, &hit));
  EXPECT_EQ(shown.shownText, "Nothing has been installed yet.");
  gui::DisposeWindow(parent);
}

constexpr EventTypeSpec kCommand{kEventClassCommand, kEventCommandProcess};

// The command starts in the sheet and passes to the parent when the sheet declines. If the parent
// takes it, nothing ends the application loop, so the test needs a counter that stops the loop
// after a fixed number of rounds.
TEST(WindowSystemTest, QuitInASheetGoesToTheWindowItComesOutOf) {
  // The sheet declines the command; its parent decides, and only a parent that declines
  // too leaves it to the standard handling, which ends the application loop.
  for (bool parentTakesIt : {true, false}) {
    SCOPED_TRACE(parentTakesIt);
    WindowRef parent = NewWindow();
    gui::ShowWindow(parent);
    WindowRef sheet = NewWindow(kWindowStandardHandlerAttribute, kSheetWindowClass);
    std::vector<std::string> log;
    Recorder onParent{"parent", &log, nullptr};
    if (parentTakesIt) onParent.answer = [](gui::Event&) { return noErr; };
    Recorder onSheet{"sheet", &log, nullptr};
    gui::InstallWindowEventHandler(parent, &Recorder::Handle, 1, &kCommand, &onParent, nullptr);
    gui::InstallWindowEventHandler(sheet, &Recorder::Handle, 1, &kCommand, &onSheet, nullptr);
    ASSERT_EQ(gui::ShowSheetWindow(sheet, parent), noErr);
    bool loopRanOn = false;
    // Ends a loop that the quit did not end, after many rounds.
    auto watchdog = std::make_shared<int>(0);
    // Each round posts the next one, which keeps the loop busy without blocking it. Reaching 200
    // means that the quit did not end the loop, and the counter then ends it.
    std::function<void()> tick = [watchdog, &tick] {
      // A round may still be queued when the loop ends early. The negative count makes it return
      // here instead of posting itself again, and the shared pointer keeps the counter alive for
      // it.
      if (*watchdog < 0) return;
      if (++*watchdog >= 200) {
        gui::QuitApplicationEventLoop();
        return;
      }
      gui::PostTask(tick);
    };
    gui::PostTask([&] {
      gui::PressQuitShortcut(sheet);
      // Read within the same task that pressed the shortcut. The loop still counts as running in
      // both cases, because it cannot unwind before this task returns.
      loopRanOn = gui::IsApplicationEventLoopRunning();
      tick();
    });
    gui::RunApplicationEventLoop();
    // Has to be read before the counter is set to -1 below, or the comparison would always be
    // false.
    const bool endedByWatchdog = *watchdog >= 200;
    *watchdog = -1;
    EXPECT_EQ(log, (std::vector<std::string>{"sheet", "parent"}));
    EXPECT_TRUE(loopRanOn);
    // With a parent that takes the command only the counter can end the loop. With one that
    // declines, the standard handling must end it before 200 rounds have passed.
    EXPECT_EQ(endedByWatchdog, parentTakesIt);
    // Ending the loop does not close or hide the sheet.
    EXPECT_TRUE(gui::IsWindowVisible(sheet));
    gui::DisposeWindow(parent);
    // Runs a round left over from this pass, so that it does not reach the next one.
    gui::ProcessPendingEvents();
  }
}

// Return goes to the default button, Escape to the cancel button and Space to the one with the
// focus. The presses are arranged so that these roles fall on different buttons.
TEST(WindowSystemTest, KeysPressTheDefaultTheCancelAndTheFocusedButton) {
  WindowRef window = NewWindow();
  ControlRef cancel = NewButton(window, u"Cancel", 10);
  ControlRef ok = NewButton(window, u"OK", 40);
  ControlRef inactive = NewButton(window, u"Inactive", 70);
  gui::DeactivateControl(inactive);
  std::vector<std::string> log;
  Recorder hits{"", &log, nullptr};
  hits.answer = [&](gui::Event& e) {
    // Replaces the empty name that Handle has just logged with the name of the button that was
    // hit.
    log.back() = HitName(e.control, ok, cancel);
    return noErr;
  };
  gui::InstallWindowEventHandler(window, &Recorder::Handle, 1, &kHit, &hits, nullptr);
  ASSERT_EQ(gui::SetWindowDefaultButton(window, ok), noErr);
  ASSERT_EQ(gui::SetWindowCancelButton(window, cancel), noErr);
  // A pointer that never was a control is refused without being used as one, and the cancel button
  // set before stays in place, as the next check shows.
  EXPECT_EQ(gui::SetWindowCancelButton(window, reinterpret_cast<ControlRef>(&log)),
            errInvalidControlRef);
  EXPECT_EQ(gui::GetWindowCancelButton(window), cancel);
  ASSERT_EQ(gui::ShowWindow(window), noErr);
  gui::ProcessPendingEvents();
  // The focus starts on the default button; Tab skips the inactive one.
  EXPECT_EQ(gui::GetKeyboardFocus(window), ok);
  // An inactive button cannot take the focus by request either, not only by Tab.
  EXPECT_EQ(gui::SetKeyboardFocus(window, inactive), errInvalidControlRef);
  // From OK the focus passes over the inactive button and wraps round to Cancel; the next Tab
  // leads back to OK.
  gui::PressKey(window, kVirtualKeyTab, 0, 0);
  EXPECT_EQ(gui::GetKeyboardFocus(window), cancel);
  gui::PressKey(window, kVirtualKeyTab, 0, 0);
  EXPECT_EQ(gui::GetKeyboardFocus(window), ok);
  // Escape hits Cancel while OK has the focus, then Space hits OK.
  gui::PressKey(window, kVirtualKeyEscape, 0, 0);
  gui::PressKey(window, kVirtualKeySpace, 0, 0);
  // With the focus on Cancel, Return still hits the default OK and Space hits Cancel. The whole
  // log therefore reads cancel, ok, ok, cancel.
  ASSERT_EQ(gui::SetKeyboardFocus(window, cancel), noErr);
  gui::PressKey(window, kVirtualKeyReturn, 0, 0);
  gui::PressKey(window, kVirtualKeySpace, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"cancel", "ok", "ok", "cancel"}));
  // Without a cancel button Escape does nothing.
  gui::SetWindowCancelButton(window, nullptr);
  log.clear();
  gui::PressKey(window, kVirtualKeyEscape, 0, 0);
  EXPECT_TRUE(log.empty());
  // An Escape that finds no cancel button must not close the window instead.
  EXPECT_TRUE(gui::IsWindowVisible(window));
  gui::DisposeWindow(window);
}

// Tabs through the window three times with the frame in view and three times with it moved away,
// and compares where the focus lands.
TEST(WindowSystemTest, ATextFrameOutOfSightTakesNoTabStop) {
  WindowRef window = NewWindow();
  ControlRef first = NewButton(window, u"First", 10);
  ControlRef second = NewButton(window, u"Second", 40);
  auto pane = gui::TextPane::Create(window, Rect{70, 10, 150, 280});
  ASSERT_TRUE(pane);
  gui::ShowWindow(window);
  gui::ProcessPendingEvents();
  ASSERT_EQ(gui::SetKeyboardFocus(window, first), noErr);
  std::vector<ControlRef> seen;
  for (int i = 0; i < 3; ++i) {
    gui::PressKey(window, kVirtualKeyTab, 0, 0);
    seen.push_back(gui::GetKeyboardFocus(window));
  }
  // In sight, the frame is a stop of its own (no control has the focus there).
  EXPECT_EQ(seen, (std::vector<ControlRef>{second, nullptr, first}));
  // The frame now ends at the window's top left corner and shows nothing. From the first button,
  // where the last Tab left the focus, the three stops become second, first, second.
  pane->SetFrameBounds(Rect{-1000, -1000, 0, 0});
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    gui::PressKey(window, kVirtualKeyTab, 0, 0);
    seen.push_back(gui::GetKeyboardFocus(window));
  }
  EXPECT_EQ(seen, (std::vector<ControlRef>{second, first, second}));
  pane->SetFrameBounds(Rect{70, 10, 150, 280});
  // Moving the frame back into view is enough to show it again, without any separate call.
  EXPECT_TRUE(pane->Widget()->isVisible());
  gui::DisposeWindow(window);
}

// The alert is requested on the parent, but the parent already shows a sheet, so the alert has to
// attach to that sheet.
TEST(WindowSystemTest, AnAlertOnAWindowThatShowsASheetComesOutOfTheSheet) {
  WindowRef parent = NewWindow();
  gui::ShowWindow(parent);
  WindowRef sheet = NewWindow(kWindowStandardHandlerAttribute, kSheetWindowClass);
  ASSERT_EQ(gui::ShowSheetWindow(sheet, parent), noErr);
  gui::AlertContent content;
  content.title = Str(u"Question");
  content.hasCancelButton = true;
  gui::OpenAlertInfo shown;
  // Queued first, as the alert below waits until this task presses Cancel.
  gui::PostTask([&] {
    gui::GetOpenAlert(&shown);
    gui::PressOpenAlertButton(gui::AlertButton::kCancel);
  });
  gui::AlertButton button = gui::AlertButton::kNone;
  ASSERT_TRUE(gui::RunSheetAlert(parent, content, &button));
  EXPECT_EQ(button, gui::AlertButton::kCancel);
  EXPECT_EQ(shown.parent, sheet);
  EXPECT_TRUE(shown.windowModal);
  EXPECT_FALSE(shown.buttonsHaveIcons);
  // Closing the alert leaves the sheet it came out of open.
  EXPECT_TRUE(gui::IsWindowVisible(sheet));
  gui::DisposeWindow(parent);
}

// The text pane's font size is the yardstick, so no pixel size is fixed here and the test holds
// whatever size the platform's font has.
TEST(WindowSystemTest, TheBigSystemFontIsAboveTheTextSizeAndTheSmallOneBelow) {
  WindowRef window = NewWindow();
  auto pane = gui::TextPane::Create(window, Rect{40, 10, 140, 290});
  ASSERT_NE(pane, nullptr);
  const int text = pane->FontPixelSize();
  ASSERT_GT(text, 0);
  Rect bounds{10, 10, 30, 290};
  ControlRef label = nullptr;
  ASSERT_EQ(gui::CreateStaticTextControl(window, &bounds, Str(u"Label"), nullptr, &label), noErr);
  // Gives the same label one font after another and reads the size back, so only the font differs
  // between the results.
  auto pixelsOf = [&](SInt16 font) {
    // The mask says that only the font field counts; the zeros after it are not a request for size
    // 0.
    ControlFontStyleRec style{kControlUseFontMask, font, 0, 0};
    EXPECT_EQ(gui::SetControlFontStyle(label, &style), noErr);
    return gui::GetControlFontPixelSize(label);
  };
  const int big = pixelsOf(kControlFontBigSystemFont);
  const int small = pixelsOf(kControlFontSmallSystemFont);
  EXPECT_GT(big, text);
  EXPECT_LT(small, text);
  // In whole pixels, one step above and one step below the text size already make two.
  EXPECT_GE(big - small, 2);
  EXPECT_EQ(pixelsOf(kControlFontSmallBoldSystemFont), small);
  EXPECT_EQ(pixelsOf(0), big);  // the system font proper
  EXPECT_EQ(gui::GetControlFontPixelSize(nullptr), 0);
  gui::DisposeWindow(window);
  // The pane object outlives its window and then answers 0 instead of asking a widget that is
  // gone.
  EXPECT_EQ(pane->FontPixelSize(), 0);
}

// Covers an id used twice, an id nobody has, and which controls a window accepts as its default
// button.
TEST(WindowSystemTest, ControlsByIdAndDefaultButtons) {
  WindowRef window = NewWindow();
  ControlRef first = NewButton(window);
  ControlRef second = NewButton(window, u"Second", 40);
  Rect bounds{70, 10, 90, 110};
  ControlRef label = nullptr;
  ASSERT_EQ(gui::CreateStaticTextControl(window, &bounds, Str(u"Label"), nullptr, &label), noErr);
  ControlID id{FourCC("same"), 3};
  gui::SetControlID(first, &id);
  // Both buttons carry the same id on purpose; the lookup must return the first one.
  gui::SetControlID(second, &id);
  ControlRef found = nullptr;
  ASSERT_EQ(gui::GetControlByID(window, &id, &found), noErr);
  EXPECT_EQ(found, first);
  // Differs from the id in use only in its number, so a match on the signature alone would be
  // wrong.
  ControlID missing{FourCC("same"), 4};
  EXPECT_EQ(gui::GetControlByID(window, &missing, &found), errUnknownControl);

  // A label cannot be pressed, so it is no default button. A button of another window is refused
  // with the same error.
  EXPECT_EQ(gui::SetWindowDefaultButton(window, label), errInvalidControlRef);
  WindowRef other = NewWindow();
  EXPECT_EQ(gui::SetWindowDefaultButton(other, first), errInvalidControlRef);
  ASSERT_EQ(gui::SetWindowDefaultButton(window, first), noErr);
  EXPECT_EQ(gui::GetWindowDefaultButton(window), first);
  gui::DisposeControl(first);
  // Disposing of the button clears the window's default, so no dead handle is handed out.
  EXPECT_EQ(gui::GetWindowDefaultButton(window), nullptr);
  gui::DisposeWindow(window);
  gui::DisposeWindow(other);
}

// The value always follows the range, and a limit that crosses the other one pushes it along
// instead of being refused.
TEST(WindowSystemTest, ValuesStayInsideTheirRange) {
  WindowRef window = NewWindow();
  Rect bounds{10, 10, 30, 210};
  ControlRef bar = nullptr;
  // The starting value 150 lies above the maximum 100, so the bar begins at 100.
  ASSERT_EQ(gui::CreateProgressBarControl(window, &bounds, 150, 0, 100, false, &bar), noErr);
  EXPECT_EQ(gui::GetControl32BitValue(bar), 100);
  gui::SetControl32BitMinimum(bar, 300);  // pushes the maximum up
  EXPECT_EQ(gui::GetControl32BitMaximum(bar), 300);
  // The range is now 300 to 300, so the old value of 100 is lifted to 300.
  EXPECT_EQ(gui::GetControl32BitValue(bar), 300);
  gui::SetControl32BitMaximum(bar, -10);  // pulls the minimum down
  EXPECT_EQ(gui::GetControl32BitMinimum(bar), -10);
  EXPECT_EQ(gui::GetControl32BitValue(bar), -10);
  gui::DisposeWindow(window);
}

// Texts must read back unchanged, and calls that do not fit the control or carry no text are
// refused.
TEST(WindowSystemTest, TitlesAndTextsAreShownAsGiven) {
  WindowRef window = NewWindow();
  // In a Qt button label an ampersand marks a shortcut letter, so a title passed on as it stands
  // would not show it.
  ControlRef button = NewButton(window, u"Save & Quit");
  EXPECT_EQ(gui::CopyControlTitleAsCFString(button)->Units(), u"Save & Quit");
  EXPECT_EQ(gui::SetControlTitleWithCFString(button, nullptr), paramErr);
  // A button has a title but no static text, so this call is refused although the button is valid.
  EXPECT_EQ(gui::SetStaticTextText(button, Str(u"x")), paramErr);
  ASSERT_EQ(gui::SetWindowTitleWithCFString(window, Str(u"Setup")), noErr);
  EXPECT_EQ(gui::CopyWindowTitleAsCFString(window)->Units(), u"Setup");
  // 77 is not a background that the window system knows.
  EXPECT_EQ(gui::SetThemeWindowBackground(window, 77, false), paramErr);
  gui::DisposeWindow(window);
}

// Qt's messages quote what came from outside (titles, the application's id, what the
// display server said); none of it reaches the terminal as a command.
TEST(WindowSystemTest, QtMessagesReachTheTerminalThroughTheFilter) {
  // Makes Qt write its messages to standard error even where it would otherwise use the system's
  // log, so that the capture below can see them.
  setenv("QT_FORCE_STDERR_LOGGING", "1", 1);
  WindowRef window = NewWindow();  // the window system is up, with its message handler
  ::testing::internal::CaptureStderr();
  // Carries raw escape and bell characters and U+009B, a single character that terminals can take
  // as the start of a command.
  qWarning("title \x1b]0;owned\x07 \x1b[2J\u009b2Jend");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
  EXPECT_EQ(said.find("\u009b"), std::string::npos) << said;
  // The controls appear in readable form, such as ^[ for escape. The text is searched for as a
  // part, so anything printed round the message does not matter.
  EXPECT_NE(said.find("title ^[]0;owned^G ^[[2J<U+009B>2Jend"), std::string::npos) << said;
  gui::DisposeWindow(window);
}

// Runs in a fresh process of its own, before anything has started the window system.
void CreateWindowWithoutDisplay() {
  // Without this, a platform plugin chosen for the test run could start without any display.
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Rect bounds{0, 0, 100, 100};
  WindowRef window = nullptr;
  OSStatus status = gui::CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window);
  // Neither this call nor the loop below may block or end the process when there is no window
  // system. If the loop did not return, the exit status would never be reached.
  gui::PumpOneEvent();
  gui::RunApplicationEventLoop();
  // The result has to leave the process as its exit status: 3 if the creation failed with the
  // right error and left the window null, 4 otherwise.
  std::exit(status == errWindowSystemUnavailable && window == nullptr ? 3 : 4);
}

TEST(WindowSystemDeathTest, WithoutADisplayNoWindowIsMadeAndNothingEnds) {
  // This style starts the test program anew for the child, so no window system set up by an
  // earlier test is carried into it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CreateWindowWithoutDisplay(), ::testing::ExitedWithCode(3), "");
}

}  // namespace
