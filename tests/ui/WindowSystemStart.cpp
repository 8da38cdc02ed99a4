// The window system of a whole run of ui_tests, started before its first test. Qt starts
// once a process and keeps the screen's scale it found then; fontconfig takes the
// languages it matches fonts for from the locale of the first font matched, and keeps
// them. Started by whichever test came first, inside that test's settings (a scaled
// screen, a Japanese locale, in which the system font is a CJK one with taller lines),
// the window system would give every later test those, and a test would pass or fail by
// the order it ran in. Started here, it sees the environment the run was given
// (QT_SCALE_FACTOR and LANG included), with a home and a temporary folder of its own for
// what starting may write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <memory>

#include "platform/gui/WindowManager.h"
#include "support/TestEnv.h"

namespace {

class WindowSystemStart : public ::testing::Environment {
 public:
  void SetUp() override {
    env_ = std::make_unique<testenv::IsolatedEnv>();
    // A run without a display fails in the tests that need one, each saying so.
    Rect bounds{0, 0, 10, 10};
    WindowRef window = nullptr;
    if (platform::gui::CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window) == noErr) {
      platform::gui::DisposeWindow(window);
      QFontInfo(QApplication::font()).family();
    }
  }
  void TearDown() override { env_.reset(); }

 private:
  std::unique_ptr<testenv::IsolatedEnv> env_;
};

const ::testing::Environment* const kStart =
    ::testing::AddGlobalTestEnvironment(new WindowSystemStart);

}  // namespace
