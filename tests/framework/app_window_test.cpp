// The window base: creation from the flag word, the life cycle, disposal and the base
// behaviour of the hooks.
#include <gtest/gtest.h>

#include "ProbeWindow.h"
#include "framework/AppWindow.h"
#include "framework/PushButton.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/EventManager.h"
#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowManager.h"

namespace gui = platform::gui;

namespace {

// One row of the flag table: the flag word handed to Create, and the class, attributes and
// visibility the system window must then have. The name becomes part of the test's name, so it has
// to be unique in the table and keep to letters, digits and underscores.
struct FlagCase {
  const char* name;
  UInt32 flags;
  WindowClass windowClass;
  WindowAttributes attributes;
  bool visible;
};

class WindowFlagsTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(WindowFlagsTest, ChoosesClassAndAttributes) {
  const FlagCase& c = GetParam();
  // Declared before the child, the parent is destroyed after it, so the ref the child was given
  // stays valid for as long as the child exists.
  ProbeWindow parent;
  ASSERT_TRUE(parent.Create(0, 0, 300, 200, 0, nullptr));
  ProbeWindow window;
  ASSERT_TRUE(window.Create(10, 20, 200, 100, c.flags, parent.GetWindowRef()));
  WindowRef ref = window.GetWindowRef();
  EXPECT_EQ(gui::GetWindowClass(ref), c.windowClass);
  EXPECT_EQ(gui::GetWindowAttributes(ref), c.attributes);
  EXPECT_EQ(gui::IsWindowVisible(ref), c.visible);
  // The flag word and the parent come back as given, even where one flag lost to another: 0x1 |
  // 0x200000 is returned whole although it gave the movable modal class.
  EXPECT_EQ(window.WindowFlags(), c.flags);
  EXPECT_EQ(window.ParentWindow(), parent.GetWindowRef());
  // A sheet gets the sheet background; other windows keep the default one.
  EXPECT_EQ(gui::GetThemeWindowBackground(ref),
            c.windowClass == kSheetWindowClass ? kThemeBrushSheetBackgroundOpaque : 0);
}

// Every row expects this attribute, even the one with no flags at all, so Create adds it by itself
// and the flags can just add to it.
constexpr WindowAttributes kStd = kWindowStandardHandlerAttribute;

// Rows with a single flag fix what that flag does. The "Wins" rows fix the order of choice when
// two class flags are set: 0x1 goes before 0x200000, that before 0x800000, and that before
// 0x400000. For example, 0x800000 | 0x400000 gives kFloatingWindowClass. The last row shows that
// 0x2, 0x4 and 0x10 add up and leave the class alone.
INSTANTIATE_TEST_SUITE_P(
    Flags, WindowFlagsTest,
    ::testing::Values(
        FlagCase{"none", 0, kDocumentWindowClass, kStd, false},
        FlagCase{"shown", 0x2, kDocumentWindowClass, kStd, true},
        FlagCase{"closeBox", 0x4, kDocumentWindowClass, kStd | kWindowCloseBoxAttribute, false},
        FlagCase{"resizable", 0x10, kDocumentWindowClass, kStd | kWindowResizableAttribute, false},
        FlagCase{"movableModal", 0x1, kMovableModalWindowClass, kStd, false},
        FlagCase{"modalWinsOverSheet", 0x1 | 0x200000, kMovableModalWindowClass, kStd, false},
        FlagCase{"sheet", 0x200000, kSheetWindowClass, kStd, false},
        FlagCase{"sheetWinsOverFloating", 0x200000 | 0x800000, kSheetWindowClass, kStd, false},
        FlagCase{"utility", 0x400000, kUtilityWindowClass, kStd, false},
        FlagCase{"floating", 0x800000, kFloatingWindowClass, kStd, false},
        FlagCase{"floatingWinsOverUtility", 0x800000 | 0x400000, kFloatingWindowClass, kStd, false},
        FlagCase{"allBoxesShown", 0x2 | 0x4 | 0x10, kDocumentWindowClass,
                 kStd | kWindowCloseBoxAttribute | kWindowResizableAttribute, true}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST(AppWindowTest, CreateGivesTheContentTheBoundsAskedFor) {
  ProbeWindow window;
  ASSERT_TRUE(window.Create(30, 40, 250, 120, 0, nullptr));
  Rect bounds;
  ASSERT_EQ(gui::GetWindowBounds(window.GetWindowRef(), &bounds), noErr);
  EXPECT_EQ(bounds.left, 30);
  EXPECT_EQ(bounds.top, 40);
  // Create takes a width and a height while Rect holds edges, so the right edge is 30 + 250 = 280
  // and the bottom 40 + 120 = 160.
  EXPECT_EQ(bounds.right, 280);
  EXPECT_EQ(bounds.bottom, 160);
}

TEST(AppWindowTest, BuildRunsOnceWithTheHandlerInPlaceAndItsResultDoesNotCount) {
  ProbeWindow window;
  bool handlerSeen = false;
  // The lambda runs while Create is still under way. Sending an event from here needs the window
  // ref stored and the handler installed, so the test fixes the order of Create's steps: window,
  // ref, handler, Build.
  window.onBuild = [&] {
    // A control hit sent now reaches the window: the handler is installed before Build.
    gui::Event hit;
    hit.eventClass = kEventClassControl;
    hit.eventKind = kEventControlHit;
    // The send has to stand on the left, because the recorded calls may be looked at just after
    // it. A status other than errInvalidWindowRef does not prove that a handler ran; the recorded
    // Command call does.
    handlerSeen = gui::SendEventToWindow(window.GetWindowRef(), &hit) != errInvalidWindowRef &&
                  !window.CallsOf("Command").empty();
    return false;
  };
  EXPECT_TRUE(window.Create(0, 0, 100, 100, 0, nullptr));
  EXPECT_TRUE(handlerSeen);
  EXPECT_EQ(window.CallsOf("Build").size(), 1u);
}

TEST(AppWindowTest, DisposeOnlyOnceAndTheDestructorDisposes) {
  ProbeWindow never;
  // Dispose answers whether it took a window down: false before any Create, true once, then false
  // again.
  EXPECT_FALSE(never.Dispose());

  WindowRef ref = nullptr;
  {
    ProbeWindow window;
    ASSERT_TRUE(window.Create(0, 0, 100, 100, 0x2, nullptr));
    // Taken before Dispose, because afterwards the object answers null and the old ref could no
    // longer be checked.
    ref = window.GetWindowRef();
    EXPECT_TRUE(window.Dispose());
    EXPECT_EQ(window.GetWindowRef(), nullptr);
    EXPECT_FALSE(gui::IsValidWindowRef(ref));
    EXPECT_FALSE(window.Dispose());

    // The object may create a window again; destruction takes that one.
    ASSERT_TRUE(window.Create(0, 0, 100, 100, 0, nullptr));
    ref = window.GetWindowRef();
  }
  EXPECT_FALSE(gui::IsValidWindowRef(ref));
}

TEST(AppWindowTest, SecondCreateKeepsTheFirstWindow) {
  ProbeWindow window;
  ASSERT_TRUE(window.Create(0, 0, 100, 100, 0, nullptr));
  WindowRef first = window.GetWindowRef();
  // If this call replaced the ref, no object would be left to dispose the first window.
  EXPECT_FALSE(window.Create(0, 0, 100, 100, 0, nullptr));
  EXPECT_EQ(window.GetWindowRef(), first);
  EXPECT_TRUE(gui::IsValidWindowRef(first));
}

TEST(AppWindowTest, ShowHideAndCenter) {
  ProbeWindow window;
  ASSERT_TRUE(window.Create(0, 0, 200, 100, 0, nullptr));
  EXPECT_TRUE(window.Show(true));
  EXPECT_TRUE(gui::IsWindowVisible(window.GetWindowRef()));
  EXPECT_TRUE(window.Show(false));
  EXPECT_FALSE(gui::IsWindowVisible(window.GetWindowRef()));

  EXPECT_TRUE(window.Center(nullptr));
  Rect bounds;
  ASSERT_EQ(gui::GetWindowBounds(window.GetWindowRef(), &bounds), noErr);
  // The size stays; the window sits in the middle of the screen.
  EXPECT_EQ(bounds.right - bounds.left, 200);
  EXPECT_EQ(bounds.bottom - bounds.top, 100);
  // The window was created at (0, 0), so positive edges prove that it moved. The exact place
  // depends on the size of the screen and is left open.
  EXPECT_GT(bounds.left, 0);
  EXPECT_GT(bounds.top, 0);
  // Both coordinates change in one move, so there is a single call. The count also shows that
  // Create and Show reported no move.
  EXPECT_EQ(window.CallsOf("Moved").size(), 1u);
}

TEST(AppWindowTest, OwnCreationFollowedByInstallHandlerAndBuild) {
  // The wizard's way: the derived window makes the system window itself.
  class OwnWindow : public ProbeWindow {
   public:
    bool Open() {
      WindowRef window = nullptr;
      // Rect lists top, left, bottom, right, so this is 560 wide and 344 high.
      Rect bounds{0, 0, 344, 560};
      if (gui::CreateNewWindow(kDocumentWindowClass, 0x2000009, &bounds, &window) != noErr) {
        return false;
      }
      // Neither InstallHandler nor Build is given the window, so the ref must be stored before
      // they run. Build is skipped if the handler cannot be installed.
      SetWindowRef(window);
      return InstallHandler() && Build();
    }
  };
  OwnWindow window;
  // Create ignores Build's answer, but Open returns it, so the probe has to answer true here for
  // Open to succeed.
  window.answers["Build"] = true;
  ASSERT_TRUE(window.Open());
  EXPECT_EQ(gui::GetWindowAttributes(window.GetWindowRef()), 0x2000009u);
  EXPECT_TRUE(window.Show(true));
  ASSERT_TRUE(gui::SendCloseRequest(window.GetWindowRef()));
  EXPECT_EQ(window.CallsOf("Close").size(), 1u);
  EXPECT_EQ(window.GetWindowRef(), nullptr);
}

TEST(AppWindowTest, BaseHooksDeclineAndBaseCloseDisposes) {
  // A plain AppWindow, so that the answers below come from the base hooks and not from the probe's
  // overrides.
  AppWindow window;
  ASSERT_TRUE(window.Create(0, 0, 100, 100, 0x2, nullptr));
  EventRef event = nullptr;
  Rect bounds{};
  // False means that the hook did not take the event. The null event shows that the base answers
  // do not depend on what an event holds.
  EXPECT_FALSE(window.PreHandleEvent(event));
  EXPECT_FALSE(window.Build());
  EXPECT_FALSE(window.Draw());
  EXPECT_FALSE(window.Command(FourCC("ok  "), event));
  EXPECT_FALSE(window.Resized(1, 2));
  EXPECT_FALSE(window.BoundsChanging(&bounds, 0));
  EXPECT_FALSE(window.Moved(1, 2));
  EXPECT_FALSE(window.LeftMouseDown(1, 2, 0));
  EXPECT_FALSE(window.LeftMouseUp(1, 2, 0));
  EXPECT_FALSE(window.RightMouseDown(1, 2, 0));
  EXPECT_FALSE(window.RightMouseUp(1, 2, 0));
  EXPECT_FALSE(window.MouseMoved(1, 2, 0));
  EXPECT_FALSE(window.KeyDown(event));
  EXPECT_FALSE(window.KeyUp(event));
  EXPECT_FALSE(window.OtherEvent(0, 0, event));
  EXPECT_FALSE(window.ControlFocusChanged(nullptr, nullptr));

  WindowRef ref = window.GetWindowRef();
  // Close is the exception among the base hooks: it answers true, because it has dealt with the
  // request by disposing the window.
  EXPECT_TRUE(window.Close());
  EXPECT_FALSE(gui::IsValidWindowRef(ref));
  EXPECT_EQ(window.GetWindowRef(), nullptr);
}

TEST(AppWindowTest, DisposingEmptiesTheWindowsControlObjects) {
  ProbeWindow window;
  ASSERT_TRUE(window.Create(0, 0, 200, 100, 0, nullptr));
  PushButton first;
  PushButton second;
  Rect r1{10, 10, 30, 90};
  Rect r2{40, 10, 60, 90};
  ASSERT_TRUE(first.Create(&window, FourCC("bOne"), &r1, "One"));
  ASSERT_TRUE(second.Create(&window, FourCC("bTwo"), &r2, "Two"));
  ControlRef firstRef = first.GetControlRef();
  EXPECT_TRUE(window.Dispose());
  EXPECT_EQ(first.GetControlRef(), nullptr);
  EXPECT_EQ(second.GetControlRef(), nullptr);
  // Ownership has to go together with the ref, because the control was already destroyed along
  // with its window and must not be disposed a second time.
  EXPECT_FALSE(first.OwnsControl());
  EXPECT_FALSE(gui::IsValidControlHandle(firstRef));
  // An emptied control can be made again, in a new window.
  ASSERT_TRUE(window.Create(0, 0, 200, 100, 0, nullptr));
  EXPECT_TRUE(first.Create(&window, FourCC("bOne"), &r1, "One"));
}

}  // namespace
