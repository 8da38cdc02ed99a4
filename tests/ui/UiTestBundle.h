// Test support for the window tests: a temporary bundle made the main bundle for the
// length of a test, with a strings table, texts and a package description of the test's
// own; and answering the alerts and sheets that open inside a call.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "platform/bundle/MainBundle.h"
#include "platform/bundle/StringsTable.h"
#include "platform/gui/Alert.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/Picture.h"
#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowManager.h"
#include "platform/text/TextEncoding.h"
#include "support/TestEnv.h"

namespace uitest {

// The English strings the tests use; each test changes what it needs.
inline std::map<int, std::string> DefaultStrings() {
  return {
      {1000, "You must agree to the license."},
      {1001, "Click Agree to continue."},
      {1002, "Agree"},
      {1003, "Disagree"},
      {1004, "Quit the installer?"},
      {1005, "Nothing has been installed yet."},
      {1006, "Too old"},
      {1007, "Needs version %.1f or later."},
      {2001, "Read Me"},
      {2002, "License"},
      {2003, "Ready"},
      {2004, "Click Continue"},
      {2005, "Installing"},
      {2006, "Done"},
      {2007, "Continue"},
      {2008, "Go Back"},
      {2009, "Close"},
      {2010, "Installed."},
      {2011, "Stay"},
      {2012, "Quit"},
      {2015, "Quit"},
  };
}

// A bundle in a temporary folder, the main bundle while it lives. Isolates HOME, TMPDIR
// and INSTALLER_ROOT too.
class TestBundle {
 public:
  explicit TestBundle(const std::map<int, std::string>& strings = DefaultStrings()) {
    std::filesystem::create_directories(resources() + "/English.lproj");
    // An identifier, as every bundle the builder makes has, for the receipt.
    WriteResource("../Info.plist",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>org.example.test</string>"
                  "</dict></plist>\n");
    WriteStrings(strings);
    platform::bundle::SetMainBundlePath(app());
  }
  ~TestBundle() { platform::bundle::SetMainBundlePath(""); }
  TestBundle(const TestBundle&) = delete;
  TestBundle& operator=(const TestBundle&) = delete;

  std::string app() const { return dir_ / "Test.app"; }
  std::string resources() const { return app() + "/Contents/Resources"; }
  const testenv::IsolatedEnv& env() const { return env_; }

  void WriteStrings(const std::map<int, std::string>& strings) const {
    std::string table;
    for (const auto& [number, text] : strings) {
      table += "\"" + std::to_string(number) + "\" = \"" + text + "\";\n";
    }
    WriteResource("English.lproj/Localizable.strings", table);
    // Forget the cached table.
    platform::bundle::SetMainBundlePath(app());
  }
  void WriteResource(const std::string& name, const std::string& bytes) const {
    testenv::WriteFile(resources() + "/" + name, bytes);
  }
  void RemoveResource(const std::string& name) const {
    std::filesystem::remove(resources() + "/" + name);
  }

 private:
  testenv::IsolatedEnv env_;
  testenv::TempDir dir_;
};

// True when the screen is scaled to 200 %, as a large screen's desktop has it. A run has
// the one scale it started with (WindowSystemStart.cpp): ui_tests_at_ratio_2 runs the
// tests that need this, those with AtRatio2 in their names, with QT_SCALE_FACTOR=2.
inline bool ScreenAtRatio2() { return platform::gui::Picture::ScreenPixelRatio() == 2; }
inline constexpr char kUnscaled[] = "the screen is unscaled (ui_tests_at_ratio_2 runs this)";

// Runs step inside the next loop that handles events, and again each time until it
// returns true: for waiting inside a modal run for a window or an alert to appear.
// Destroying the returned Waiting stops it, so that nothing waits on into later tests.
class Waiting {
 public:
  explicit Waiting(std::function<bool()> step) : state_(std::make_shared<State>()) {
    state_->step = std::move(step);
    Post(state_);
  }
  ~Waiting() { state_->stopped = true; }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

  bool done() const { return state_->done; }

 private:
  struct State {
    std::function<bool()> step;
    bool stopped = false;
    bool done = false;
  };
  static void Post(std::shared_ptr<State> state) {
    platform::gui::PostTask([state]() {
      if (state->stopped) return;
      if (state->step()) {
        state->done = true;
        return;
      }
      Post(state);
    });
  }
  std::shared_ptr<State> state_;
};

// Answers the next alert that opens with button, storing what it showed in *seen.
inline std::unique_ptr<Waiting> AnswerNextAlert(platform::gui::AlertButton button,
                                                platform::gui::OpenAlertInfo* seen = nullptr) {
  return std::make_unique<Waiting>([button, seen]() {
    platform::gui::OpenAlertInfo info;
    if (!platform::gui::GetOpenAlert(&info)) return false;
    if (seen) *seen = info;
    platform::gui::PressOpenAlertButton(button);
    return true;
  });
}

// The focused (else front-most) window when its content has that size; null otherwise.
inline WindowRef FrontWindowOfSize(int width, int height) {
  WindowRef window = platform::gui::GetUserFocusWindow();
  Rect r;
  if (window == nullptr || platform::gui::GetWindowBounds(window, &r) != noErr) return nullptr;
  return (r.right - r.left == width && r.bottom - r.top == height) ? window : nullptr;
}

// The control of window with that code.
inline ControlRef FindControl(WindowRef window, OSType code) {
  ControlID id{code, 0};
  ControlRef control = nullptr;
  if (platform::gui::GetControlByID(window, &id, &control) != noErr) return nullptr;
  return control;
}

// Clicks the button with code in the front window of that size, once there is one.
inline std::unique_ptr<Waiting> ClickWhenShown(int width, int height, OSType code,
                                               WindowRef* seen = nullptr) {
  return std::make_unique<Waiting>([=]() {
    WindowRef window = FrontWindowOfSize(width, height);
    if (window == nullptr || !platform::gui::IsWindowVisible(window)) return false;
    if (seen) *seen = window;
    return platform::gui::ClickControl(FindControl(window, code));
  });
}

// The text of number in the shipped table of a language folder ("English", "ja" ...) of
// resources/, as UTF-8; "<missing>" when the table lacks it.
inline std::string ShippedText(const std::string& language, int number) {
  std::ifstream in(std::string(TEST_SOURCE_DIR) + "/resources/" + language +
                   ".lproj/Localizable.strings");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::bundle::StringsTable table;
  std::u16string text;
  if (!table.Parse(bytes) ||
      !table.Lookup(platform::text::DecodeMacRoman(std::to_string(number)), &text)) {
    return "<missing>";
  }
  return platform::text::EncodeUtf8(text);
}

// UTF-8 forms of system strings, for comparing.
inline std::string Utf8(const platform::text::StringRef& s) {
  return s ? platform::text::EncodeUtf8(s->Units()) : "<null>";
}
inline std::string ControlText(ControlRef control) {
  return Utf8(platform::gui::CopyControlTitleAsCFString(control));
}

}  // namespace uitest
