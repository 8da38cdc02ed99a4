// The windows in the desktop's colours: with a dark palette set as a dark desktop sets
// it, every page, the license sheet, the splash window and the quit question are dark,
// and every text on them keeps a contrast of at least 4.5:1 with what is behind it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "WizardFixture.h"
#include "platform/gui/TestDriver.h"
#include "ui/SplashWindow.h"

namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;
using uitest::TestWizard;
using uitest::Waiting;

double Luminance(QRgb pixel) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
         0.0722 * channel(qBlue(pixel));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a region of a picture shows: its background is its most common colour, its text
// the colour that stands out most from it.
struct Look {
  QRgb background = 0;
  double contrast = 1;
};

Look LookOf(const QImage& picture, const QRect& region) {
  std::map<QRgb, int> counts;
  const QRect inside = region.intersected(picture.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x)
      ++counts[picture.pixel(x, y) | 0xFF000000];
  }
  Look look;
  int most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) {
      most = count;
      look.background = colour;
    }
  }
  for (const auto& entry : counts) {
    look.contrast = std::max(look.contrast, Contrast(entry.first, look.background));
  }
  return look;
}

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// A palette as a dark desktop gives it: light texts on dark window, base and buttons.
QPalette DarkPalette() {
  QPalette dark(QColor(0xE6, 0xE6, 0xE6), QColor(0x3A, 0x3A, 0x3A), QColor(0x50, 0x50, 0x50),
                QColor(0x1A, 0x1A, 0x1A), QColor(0x2A, 0x2A, 0x2A), QColor(0xEE, 0xEE, 0xEE),
                Qt::white, QColor(0x1E, 0x1E, 0x1E), QColor(0x2B, 0x2B, 0x2B));
  dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

class DarkDesktopTest : public uitest::WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    bundle_.WriteResource("ReadMe.txt", "Read me first, in the colours of the desktop.\n");
    previous_ = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    fs::create_directories(shots_);
  }
  void TearDown() override { QApplication::setPalette(previous_); }

  // Every visible text of window (its active controls' texts and the text pane) stands
  // out from what is behind it by 4.5:1, and all but the buttons (whose faces the style
  // may tint with the highlight) are on a dark background.
  void ExpectDarkAndReadable(WindowRef window, const std::string& where,
                             const Rect* textPane = nullptr) {
    const std::string file = shots_ + "/" + where + ".png";
    ASSERT_TRUE(gui::RenderWindowToPng(window, file)) << where;
    const QImage picture(QString::fromStdString(file));
    struct Region {
      QRect rect;
      bool dark;
    };
    std::map<std::string, Region> regions;
    for (ControlRef control : gui::GetWindowControls(window)) {
      const OSType kind = gui::GetControlKind(control);
      if (!gui::IsControlVisible(control) || !gui::IsControlActive(control) ||
          (kind != kControlKindPushButton && kind != kControlKindStaticText) ||
          uitest::ControlText(control).empty()) {
        continue;
      }
      Rect bounds;
      gui::GetControlBounds(control, &bounds);
      regions[uitest::ControlText(control)] = {ToQRect(bounds), kind == kControlKindStaticText};
    }
    if (textPane != nullptr) regions["the text pane"] = {ToQRect(*textPane), true};
    regions["the window"] = {picture.rect(), true};
    for (const auto& [text, region] : regions) {
      const Look look = LookOf(picture, region.rect);
      if (region.dark) {
        EXPECT_LT(Luminance(look.background), 0.2) << where << ": " << text;
      }
      EXPECT_GE(look.contrast, 4.5) << where << ": " << text;
    }
  }

  QPalette previous_;
  std::string shots_ = (fs::path(TEST_BINARY_DIR) / "artifacts" / "dark").string();
};

TEST_F(DarkDesktopTest, EveryWindowIsDarkWithReadableTexts) {
  {
    SplashWindow splash;
    ASSERT_TRUE(splash.Open());
    ExpectDarkAndReadable(splash.GetWindowRef(), "splash");
  }

  LoadPackage(0x7E);
  TestWizard wizard(&package_);
  ASSERT_TRUE(wizard.Open());
  WindowRef window = wizard.GetWindowRef();
  gui::ShowWindow(window);
  const Rect pane = wizard.textView().GetSavedBounds();
  ExpectDarkAndReadable(window, "readme", &pane);
  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  ExpectDarkAndReadable(window, "license", &pane);

  Waiting sheet([&]() {
    WindowRef front = uitest::FrontWindowOfSize(506, 165);
    if (front == nullptr || !gui::IsWindowVisible(front)) return false;
    ExpectDarkAndReadable(front, "license-sheet");
    return gui::ClickControl(uitest::FindControl(front, FourCC("bLok")));
  });
  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  EXPECT_TRUE(sheet.done());
  ExpectDarkAndReadable(window, "first-message");

  Waiting question([&]() {
    if (!gui::GetOpenAlert(nullptr)) return false;
    const std::string file = shots_ + "/quit-question.png";
    EXPECT_TRUE(gui::RenderOpenAlertToPng(file));
    const QImage picture(QString::fromStdString(file));
    const Look look = LookOf(picture, picture.rect());
    EXPECT_LT(Luminance(look.background), 0.2);
    EXPECT_GE(look.contrast, 4.5);
    return gui::PressOpenAlertButton(gui::AlertButton::kCancel);
  });
  gui::PressQuitShortcut(window);
  EXPECT_TRUE(question.done());

  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  ExpectDarkAndReadable(window, "second-message");
  ASSERT_TRUE(gui::ClickControl(wizard.continueButton().GetControlRef()));
  ExpectDarkAndReadable(window, "finish");
}

}  // namespace
