// The splash window: its answers, its layout, the picture from the bundle (cropped,
// smaller, missing, unreadable) and screenshots of it as test artifacts.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "UiTestBundle.h"
#include "platform/gui/ImageWellPane.h"
#include "support/PngWriter.h"
#include "ui/SplashWindow.h"

namespace gui = platform::gui;

namespace {

// Left, top, right, bottom, as an array so that a rectangle can be compared in one expectation.
std::array<int, 4> Edges(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

std::array<int, 4> BoundsOf(ControlRef control) {
  Rect r;
  gui::GetControlBounds(control, &r);
  return Edges(r);
}

// An RGB picture whose pixel (x, y) is (x, y, 0x40) for x, y below 256.
std::string PatternPng(uint32_t width, uint32_t height) {
  pngfixture::Spec s;
  s.width = width;
  s.height = height;
  // The 3 is the number of channels. The casts to a byte wrap from 256 on, so column 299 has red
  // 43.
  s.rows = pngfixture::Rows(width, height, 3, [](uint32_t x, uint32_t y) {
    return std::array<uint8_t, 3>{uint8_t(x), uint8_t(y), 0x40};
  });
  return pngfixture::Write(s);
}

// A friendlier picture for the screenshots: a sky-to-sea gradient with a sun.
std::string ScenePng(uint32_t width, uint32_t height) {
  pngfixture::Spec s;
  s.width = width;
  s.height = height;
  s.rows = pngfixture::Rows(width, height, 3, [&](uint32_t x, uint32_t y) {
    // Converted to int first, because unsigned differences would wrap left of and above the sun.
    // For 300 x 200 its centre is (200, 66), and 900 is the square of its radius of 30.
    int dx = int(x) - int(width) * 2 / 3, dy = int(y) - int(height) / 3;
    if (dx * dx + dy * dy < 900) return std::array<uint8_t, 3>{255, 210, 60};
    // Tested after the sun, so the sun would cover the sea where they met. At height 200 the sea
    // starts below row 133.
    if (y > height * 2 / 3) return std::array<uint8_t, 3>{20, uint8_t(80 + y / 4), 140};
    return std::array<uint8_t, 3>{uint8_t(90 + y / 2), uint8_t(150 + y / 4), 235};
  });
  return pngfixture::Write(s);
}

std::string ArtifactPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(TEST_BINARY_DIR) / "artifacts";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// Runs the splash window; inside its modal run, once it is shown, calls act with it.
SInt32 RunAndThen(SplashWindow& splash, std::function<void(SplashWindow&)> act) {
  // Must exist before Run, which blocks until the window is answered. The window stays hidden
  // until the run shows it, so visibility tells that the run has begun. The action has to end the
  // run itself, by a button, a key or a quit request, or Run does not return.
  uitest::Waiting waiting([&]() {
    if (!gui::IsWindowVisible(splash.GetWindowRef())) return false;
    act(splash);
    return true;
  });
  SInt32 result = splash.Run();
  // Proves that the action took place and the run did not end on its own.
  EXPECT_TRUE(waiting.done());
  return result;
}

TEST(SplashWindowTest, AnswersWithTheButtonThatEndedIt) {
  struct Case {
    const char* name;
    std::function<void(SplashWindow&)> act;
    SInt32 answer;
  };
  const Case cases[] = {
      {"Continue", [](SplashWindow& s) { gui::ClickControl(s.ContinueButton().GetControlRef()); },
       SplashWindow::kContinue},
      {"Return presses Continue",
       [](SplashWindow& s) { gui::PressKey(s.GetWindowRef(), kVirtualKeyReturn, 0, 0); },
       SplashWindow::kContinue},
      {"Quit", [](SplashWindow& s) { gui::ClickControl(s.QuitButton().GetControlRef()); },
       SplashWindow::kQuit},
      // The focus starts on Continue, so Space presses it, not the first button made.
      {"Space presses the focused Continue",
       [](SplashWindow& s) {
         // Checked before the key, since Space ends the run and the window with it.
         EXPECT_EQ(gui::GetKeyboardFocus(s.GetWindowRef()), s.ContinueButton().GetControlRef());
         gui::PressKey(s.GetWindowRef(), kVirtualKeySpace, 0, 0);
       },
       SplashWindow::kContinue},
      {"Tab then Space presses Quit",
       [](SplashWindow& s) {
         // One Tab takes the focus from Continue to Quit; Space then presses Quit although
         // Continue is still the default button.
         gui::PressKey(s.GetWindowRef(), kVirtualKeyTab, 0, 0);
         EXPECT_EQ(gui::GetKeyboardFocus(s.GetWindowRef()), s.QuitButton().GetControlRef());
         gui::PressKey(s.GetWindowRef(), kVirtualKeySpace, 0, 0);
       },
       SplashWindow::kQuit},
      {"Escape presses Quit",
       [](SplashWindow& s) { gui::PressKey(s.GetWindowRef(), kVirtualKeyEscape, 0, 0); },
       SplashWindow::kQuit},
      // Nothing is installed yet: quitting needs no question, and must not wait for a
      // click on one of the buttons.
      {"the Quit shortcut", [](SplashWindow& s) { gui::PressQuitShortcut(s.GetWindowRef()); },
       SplashWindow::kQuit},
      {"the desktop's quit request", [](SplashWindow&) { gui::SendQuitRequest(); },
       SplashWindow::kQuit},
  };
  uitest::TestBundle bundle;
  bundle.WriteResource("splash.png", PatternPng(300, 200));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case, because a run disposes the one it used.
    SplashWindow splash;
    EXPECT_EQ(RunAndThen(splash, c.act), c.answer);
    EXPECT_EQ(splash.GetWindowRef(), nullptr);  // the run disposed the window
  }
  // The answers have the same values as the control codes under which the buttons are found in the
  // window.
  EXPECT_EQ(SplashWindow::kContinue, static_cast<SInt32>(FourCC("ok  ")));
  EXPECT_EQ(SplashWindow::kQuit, static_cast<SInt32>(FourCC("not!")));
}

TEST(SplashWindowTest, TheCloseRequestCannotEndIt) {
  uitest::TestBundle bundle;
  SplashWindow splash;
  SInt32 result = RunAndThen(splash, [](SplashWindow& s) {
    // The window has to be still visible after the request. Quit is then clicked to let the run
    // return, so the answer alone would not show that the close request was ignored.
    gui::SendCloseRequest(s.GetWindowRef());
    EXPECT_TRUE(gui::IsWindowVisible(s.GetWindowRef()));
    gui::ClickControl(s.QuitButton().GetControlRef());
  });
  EXPECT_EQ(result, SplashWindow::kQuit);
}

TEST(SplashWindowTest, LayoutOfTheWindow) {
  uitest::TestBundle bundle;
  SplashWindow splash;
  // Open without Run builds the window but leaves it hidden, so its layout can be read with no
  // modal loop and no Waiting.
  ASSERT_TRUE(splash.Open());
  WindowRef window = splash.GetWindowRef();
  EXPECT_EQ(gui::GetWindowClass(window), kDocumentWindowClass);
  EXPECT_EQ(gui::GetWindowAttributes(window), kWindowStandardHandlerAttribute);
  EXPECT_EQ(gui::GetThemeWindowBackground(window), kThemeBrushModelessDialogBackgroundActive);
  EXPECT_FALSE(gui::IsWindowVisible(window));  // shown only by the run

  Rect bounds;
  ASSERT_EQ(gui::GetWindowBounds(window, &bounds), noErr);
  EXPECT_EQ(bounds.right - bounds.left, 340);
  EXPECT_EQ(bounds.bottom - bounds.top, 332);
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  // One unit of tolerance is for whole-number halving: QRect's centre of a 1920 wide screen at 0
  // is 959, while a window centred on it may have its middle at 960.
  EXPECT_NEAR((bounds.left + bounds.right) / 2, screen.center().x(), 1);
  EXPECT_NEAR((bounds.top + bounds.bottom) / 2, screen.center().y(), 1);

  ControlRef well = splash.PictureWell().GetControlRef();
  ControlRef quit = splash.QuitButton().GetControlRef();
  ControlRef next = splash.ContinueButton().GetControlRef();
  EXPECT_EQ(BoundsOf(well), (std::array<int, 4>{20, 20, 320, 220}));
  // The buttons are 88 x 20 each with a gap of 10. Together they span 77 to 263, and as 77 + 263 =
  // 340 they are centred in the window.
  EXPECT_EQ(BoundsOf(quit), (std::array<int, 4>{77, 292, 165, 312}));
  EXPECT_EQ(BoundsOf(next), (std::array<int, 4>{175, 292, 263, 312}));
  EXPECT_EQ(uitest::FindControl(window, SplashWindow::kPictureWell), well);
  EXPECT_EQ(uitest::FindControl(window, FourCC("not!")), quit);
  EXPECT_EQ(uitest::FindControl(window, FourCC("ok  ")), next);
  EXPECT_EQ(gui::GetWindowDefaultButton(window), next);
  EXPECT_EQ(uitest::ControlText(next), "Continue");
  EXPECT_EQ(uitest::ControlText(quit), "Quit");
  for (ControlRef button : {next, quit}) {
    ControlFontStyleRec style;
    gui::GetControlFontStyle(button, &style);
    // The font is the only style field the buttons set; the mask must have no other flag.
    EXPECT_EQ(style.flags, kControlUseFontMask);
    EXPECT_EQ(style.font, kControlFontBigSystemFont);
  }
  // The controls are visible in their own right even though their window is not shown yet.
  for (ControlRef control : {well, quit, next}) EXPECT_TRUE(gui::IsControlVisible(control));

  // Without a splash picture the well shows nothing.
  EXPECT_EQ(splash.Offscreen(), nullptr);
  EXPECT_EQ(splash.PictureWell().GetPicture(), nullptr);
}

TEST(SplashWindowTest, ButtonTitlesComeFromTheStringsTable) {
  // Starts from the full default table and replaces two entries, 2007 for Continue and 2015 for
  // Quit. The bundle has to be in place before Open, which reads the titles.
  auto strings = uitest::DefaultStrings();
  strings[2007] = "Weiter";
  strings[2015] = "Beenden";
  uitest::TestBundle bundle(strings);
  SplashWindow splash;
  ASSERT_TRUE(splash.Open());
  EXPECT_EQ(uitest::ControlText(splash.ContinueButton().GetControlRef()), "Weiter");
  EXPECT_EQ(uitest::ControlText(splash.QuitButton().GetControlRef()), "Beenden");
}

// A picture of four solid quarters: red, green / blue, yellow.
uint32_t QuarterColour(bool right, bool bottom) {
  // Colours are 0xRRGGBB without alpha, the form in which ColorAt's results are compared.
  return bottom ? (right ? 0xFFFF00u : 0x0000FFu) : (right ? 0x00FF00u : 0xFF0000u);
}

std::string QuartersPng(uint32_t width, uint32_t height) {
  pngfixture::Spec s;
  s.width = width;
  s.height = height;
  s.rows = pngfixture::Rows(width, height, 3, [=](uint32_t x, uint32_t y) {
    // The right and bottom quarters begin exactly at half the size, so even sizes give four equal
    // parts.
    const uint32_t c = QuarterColour(x >= width / 2, y >= height / 2);
    return std::array<uint8_t, 3>{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  });
  return pngfixture::Write(s);
}

TEST(SplashWindowTest, PictureIsFittedWholeIntoTheWell) {
  struct Case {
    const char* name;
    uint32_t width, height;
    // The scale is the smaller of the two ratios, and the rest is split evenly. 400 x 100 shrinks
    // by 3/4 to 300 x 75, leaving 125 rows, so it starts at 62 after rounding down. 100 x 200
    // already fills the height and starts at (300 - 100) / 2 = 100.
    QRect shown;  // where the picture lies in the 300 x 200 well
  };
  const Case cases[] = {
      {"exact size", 300, 200, QRect(0, 0, 300, 200)},
      {"twice the size is halved, not cropped", 600, 400, QRect(0, 0, 300, 200)},
      {"a small picture grows", 150, 100, QRect(0, 0, 300, 200)},
      {"a wide one keeps its proportions", 400, 100, QRect(0, 62, 300, 75)},
      {"a tall one too", 100, 200, QRect(100, 0, 100, 200)},
  };
  uitest::TestBundle bundle;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before Open, which loads the picture; the shared bundle then holds this case's file
    // in place of the last one.
    bundle.WriteResource("splash.png", QuartersPng(c.width, c.height));
    SplashWindow splash;
    ASSERT_TRUE(splash.Open());
    const PicHandle& picture = splash.PictureWell().GetPicture();
    ASSERT_NE(picture, nullptr);
    // The picture in the well has the well's size whatever the file's size, because the margins
    // are part of it.
    ASSERT_EQ(picture->Width(), 300);
    ASSERT_EQ(picture->Height(), 200);
    // The middle of each quarter shows it; around the picture, the desktop's base colour.
    for (bool right : {false, true}) {
      for (bool bottom : {false, true}) {
        // Takes points at one and three quarters of the shown area, far from the edges that
        // scaling may blend. For the wide picture the rows are 62 + 18 = 80 and 62 + 56 = 118.
        // Multiplying before dividing keeps the 3/4 from becoming 0.
        const int x = c.shown.left() + c.shown.width() * (right ? 3 : 1) / 4;
        const int y = c.shown.top() + c.shown.height() * (bottom ? 3 : 1) / 4;
        EXPECT_EQ(picture->ColorAt(x, y), QuarterColour(right, bottom)) << x << "," << y;
      }
    }
    // Read from the palette instead of fixed to white, so the check follows the desktop's colours;
    // the mask drops the alpha byte.
    const uint32_t base = QGuiApplication::palette().color(QPalette::Base).rgb() & 0xFFFFFF;
    // Halfway into the margin, row 31 for the wide picture. Without a margin there is no base
    // colour to look for.
    if (c.shown.top() > 0) {
      EXPECT_EQ(picture->ColorAt(150, c.shown.top() / 2), base);
    }
    if (c.shown.left() > 0) {
      EXPECT_EQ(picture->ColorAt(c.shown.left() / 2, 100), base);
    }
  }
}

// On a screen scaled to 200 % the well's 300 x 200 points are 600 x 400 pixels: a
// splash@2x.png of that size fills them pixel for pixel, and without one splash.png is
// scaled up to them.
TEST(SplashWindowTest, AtRatio2ThePictureTwiceTheSizeIsShownUnscaled) {
  // The expected pixel sizes hold only at ratio 2, so on other screens the test is skipped, not
  // failed.
  if (!uitest::ScreenAtRatio2()) GTEST_SKIP() << uitest::kUnscaled;
  uitest::TestBundle bundle;
  // The two files have different patterns, so the pixels tell which of them was loaded.
  bundle.WriteResource("splash.png", QuartersPng(300, 200));
  bundle.WriteResource("splash@2x.png", PatternPng(600, 400));
  {
    SplashWindow splash;
    ASSERT_TRUE(splash.Open());
    const PicHandle& picture = splash.PictureWell().GetPicture();
    ASSERT_NE(picture, nullptr);
    // The size in points stays that of the well; only the image behind it has twice as many pixels
    // each way.
    EXPECT_EQ(picture->Width(), 300);
    EXPECT_EQ(picture->Height(), 200);
    const QImage& pixels = picture->Image();
    ASSERT_EQ(pixels.size(), QSize(600, 400));
    EXPECT_EQ(pixels.devicePixelRatio(), 2);
    for (QPoint at :
         {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(255, 199), QPoint(599, 399)}) {
      // Exact equality shows that nothing was resampled: neighbours differ by just one in red or
      // green, which smoothing would disturb. The pattern wraps at 256, so (599, 399) has red 87
      // and green 143.
      EXPECT_EQ(pixels.pixel(at) & 0xFFFFFFu, (at.x() & 0xFF) << 16 | (at.y() & 0xFF) << 8 | 0x40)
          << at.x() << "," << at.y();
    }
  }
  // The first window is closed by the end of its block; the new one must find only splash.png.
  bundle.RemoveResource("splash@2x.png");
  SplashWindow splash;
  ASSERT_TRUE(splash.Open());
  const PicHandle& picture = splash.PictureWell().GetPicture();
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->Image().size(), QSize(600, 400));
  // These are device pixels, so (150, 100) is the middle of the top left quarter of 600 x 400 and
  // (450, 300) that of the bottom right.
  EXPECT_EQ(picture->Image().pixel(150, 100) & 0xFFFFFFu, QuarterColour(false, false));
  EXPECT_EQ(picture->Image().pixel(450, 300) & 0xFFFFFFu, QuarterColour(true, true));
}

TEST(SplashWindowTest, APictureThatDoesNotLoadLeavesTheWellEmpty) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: no splash.png at all
  };
  pngfixture::Spec huge;
  // One pixel over the limit, to test the boundary itself. At one bit per pixel the row takes only
  // (16385 + 7) / 8 = 2049 bytes.
  huge.width = 16385;
  huge.bitDepth = 1;
  huge.colorType = PNG_COLOR_TYPE_GRAY;
  huge.rows.assign((huge.width + 7) / 8, 0);
  const Case cases[] = {
      {"missing", ""},
      {"not a PNG", "GIF89a and so on, not a PNG"},
      {"truncated", PatternPng(300, 200).substr(0, 200)},
      {"wider than 16384 pixels", pngfixture::Write(huge)},
  };
  uitest::TestBundle bundle;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty bytes mean that the file is absent, which is a different case from a file of length
    // zero.
    if (c.bytes.empty()) {
      bundle.RemoveResource("splash.png");
    } else {
      bundle.WriteResource("splash.png", c.bytes);
    }
    SplashWindow splash;
    SInt32 result = RunAndThen(splash, [](SplashWindow& s) {
      // Checked inside the run, because the controls go with the window when it ends. Both the
      // pane and the control itself must be without a picture, and Continue must still work.
      EXPECT_EQ(s.PictureWell().GetPicture(), nullptr);
      EXPECT_EQ(gui::GetImageWellContent(s.PictureWell().GetControlRef()), nullptr);
      EXPECT_TRUE(gui::IsControlVisible(s.ContinueButton().GetControlRef()));
      gui::ClickControl(s.ContinueButton().GetControlRef());
    });
    EXPECT_EQ(result, SplashWindow::kContinue);
  }
}

// Screenshots for a person to look at; each is also checked where the picture lies.
TEST(SplashWindowTest, Screenshots) {
  struct Case {
    const char* file;
    std::string png;  // empty: no picture
    // Both colours are 0 when the pixels are not to be checked. For the 100 x 50 picture, scaled
    // by 3 and starting at row 25, (10, 10) lies in the margin above it, and (250, 150) in its
    // right half and below its middle at row 100, so it is yellow.
    uint32_t expectedAt10x10;
    uint32_t expectedAt250x150;
  };
  const Case cases[] = {
      {"splash_with_picture.png", ScenePng(300, 200), 0, 0},
      // Fitted: 300 x 150 in the middle of the well, the base colour above it.
      {"splash_small_picture.png", QuartersPng(100, 50), 0xFFFFFF, QuarterColour(true, true)},
      {"splash_without_picture.png", "", 0, 0},
  };
  uitest::TestBundle bundle;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.png.empty()) {
      bundle.RemoveResource("splash.png");
    } else {
      bundle.WriteResource("splash.png", c.png);
    }
    std::string path = ArtifactPath(c.file);
    SplashWindow splash;
    RunAndThen(splash, [&](SplashWindow& s) {
      // Rendered before the click, which ends the run and disposes the window.
      EXPECT_TRUE(gui::RenderWindowToPng(s.GetWindowRef(), path));
      gui::ClickControl(s.QuitButton().GetControlRef());
    });
    QImage shot(QString::fromStdString(path));
    // Stops here if the file cannot be read, since the size and pixel checks below need a loaded
    // image.
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 340);
    EXPECT_EQ(shot.height(), 332);
    if (c.expectedAt10x10 != 0) {
      // The well begins at (20, 20) in the window, so that offset is added to points given within
      // the well.
      EXPECT_EQ(shot.pixel(20 + 10, 20 + 10) & 0xFFFFFF, c.expectedAt10x10);
      EXPECT_EQ(shot.pixel(20 + 250, 20 + 150) & 0xFFFFFF, c.expectedAt250x150);
    }
  }
}

}  // namespace
