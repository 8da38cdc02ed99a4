// The bundle's icon on the windows: every window, the splash window and alerts among
// them, shows the PNG images of the bundle's icon family; a bundle without a usable
// family leaves the desktop's default icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestBundle.h"
#include "support/IconFamilyWriter.h"
#include "ui/Alerts.h"
#include "ui/SplashWindow.h"
#include "ui/WindowIcon.h"

namespace gui = platform::gui;

namespace {

// An empty iconFile leaves the CFBundleIconFile key out altogether instead of writing an empty
// value. The name goes in unescaped, so it must hold no XML markup characters.
std::string InfoPlist(const std::string& iconFile) {
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>org.example.test</string>" +
         (iconFile.empty() ? "" : "<key>CFBundleIconFile</key><string>" + iconFile + "</string>") +
         "</dict></plist>\n";
}

// The first 40 bytes hold the 8-byte PNG signature and the 25-byte IHDR chunk and end inside the
// next chunk: the size can still be read, but there is no image to decode.
const std::string kDamagedPng = iconfixture::SquarePng(64).substr(0, 40);

TEST(WindowIconTest, EveryWindowShowsTheBundlesIcon) {
  uitest::TestBundle bundle;
  bundle.WriteResource("../Info.plist", InfoPlist("installer"));  // .icns is understood
  // Of these five entries two sizes are expected: is32 holds no PNG, icp6 is damaged, and ic11
  // repeats the 16 pixels of icp4 without adding a second 16.
  bundle.WriteResource("installer.icns",
                       iconfixture::Family({{"is32", "run-length pixels"},
                                            {"icp4", iconfixture::SquarePng(16)},
                                            {"icp6", kDamagedPng},
                                            {"ic07", iconfixture::SquarePng(128)},
                                            {"ic11", iconfixture::SquarePng(16)}}));
  SplashWindow splash;  // starts the window system
  ASSERT_TRUE(splash.Open());
  // The splash window is already open here and the alert below opens later, so both orders are
  // covered.
  ASSERT_TRUE(SetBundleWindowIcon());
  const std::vector<int> sizes{16, 128};
  EXPECT_EQ(gui::GetWindowIconSizes(splash.GetWindowRef()), sizes);

  gui::OpenAlertInfo seen;
  // Set up before AskByNumber opens the alert; seen is read once that call has returned.
  auto answer = uitest::AnswerNextAlert(gui::AlertButton::kDefault, &seen);
  AskByNumber(nullptr, kAlertFlagNote, 1004, 1005);
  EXPECT_EQ(seen.windowIconSizes, sizes);

  // A bundle that names no icon it has takes the icon away again.
  bundle.WriteResource("../Info.plist", InfoPlist("gone.icns"));
  platform::bundle::SetMainBundlePath(bundle.app());
  // The installer.icns written above is still in the bundle, but it does not stand in for the
  // missing gone.icns.
  EXPECT_FALSE(SetBundleWindowIcon());
  EXPECT_TRUE(gui::GetWindowIconSizes(splash.GetWindowRef()).empty());
}

TEST(WindowIconTest, NoUsableFamilyLeavesTheDefaultIcon) {
  // An empty family means no icon file at all. The one cut to 60 bytes keeps two 8-byte headers
  // and 44 bytes of PNG, less than its headers announce.
  const struct {
    const char* what;
    std::string iconFile;
    std::string family;
  } cases[] = {
      {"no icon named", "", ""},
      {"named but missing", "installer.icns", ""},
      {"not a family", "installer.icns", iconfixture::SquarePng(32).substr(0, 100)},
      {"cut short", "installer.icns",
       iconfixture::Family({{"icp5", iconfixture::SquarePng(32)}}).substr(0, 60)},
      {"only older formats", "installer.icns", iconfixture::Family({{"il32", "pixels"}})},
      {"only a damaged PNG", "installer.icns", iconfixture::Family({{"icp6", kDamagedPng}})},
  };
  uitest::TestBundle bundle;
  SplashWindow splash;
  ASSERT_TRUE(splash.Open());
  for (const auto& c : cases) {
    bundle.WriteResource("../Info.plist", InfoPlist(c.iconFile));
    // The cases share one bundle, so a file left by an earlier case has to go.
    if (c.family.empty()) {
      bundle.RemoveResource("installer.icns");
    } else {
      bundle.WriteResource("installer.icns", c.family);
    }
    platform::bundle::SetMainBundlePath(bundle.app());
    EXPECT_FALSE(SetBundleWindowIcon()) << c.what;
    EXPECT_TRUE(gui::GetWindowIconSizes(splash.GetWindowRef()).empty()) << c.what;
  }
}

}  // namespace
