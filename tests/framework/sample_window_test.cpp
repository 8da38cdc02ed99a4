// Renders a window with every standard control into a picture kept among the test
// artifacts, for a person to look at; it is checked for being a picture of the window's
// size, not compared pixel by pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/AppWindow.h"
#include "framework/ProgressBar.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowManager.h"

namespace gui = platform::gui;

namespace {

// Create calls Build once the window ref exists, and Build fills the window with its controls.
// They are members, so they live as long as the window object and are destroyed before its base
// part.
class SampleWindow : public AppWindow {
 public:
  bool Build() override {
    gui::SetThemeWindowBackground(GetWindowRef(), kThemeBrushModelessDialogBackgroundActive, true);
    // Rects list top, left, bottom, right within a content area of 560 x 344. This one runs from
    // 20 to 540 and so leaves 20 on either side.
    Rect headingBounds{20, 20, 36, 540};
    heading.Create(this, FourCC("sHed"), &headingBounds, "Installing Sample Screen Saver");
    Rect bodyBounds{50, 20, 110, 540};
    body.Create(this, FourCC("sInf"), &bodyBounds,
                "The installer places the screen saver in the Library folder you choose. "
                "Texts wrap at the right edge of their control and keep Mac OS Roman "
                "characters such as caf\x8E and 5 \xDB.");
    Rect statusBounds{132, 65, 148, 480};
    status.Create(this, FourCC("sPrg"), &statusBounds, "Copying files\xC9");
    Rect barBounds{155, 64, 174, 484};
    bar.Create(this, FourCC("bPrg"), &barBounds, nullptr);
    bar.SetRange(0, 10, false);
    // With a range of 0 to 10, a value of 4 shows the bar two fifths full.
    bar.SetValue(4, true);
    Rect backBounds{304, 368, 324, 448};
    back.Create(this, FourCC("bBak"), &backBounds, "Go Back");
    Rect okBounds{304, 460, 324, 540};
    ok.Create(this, FourCC("ok  "), &okBounds, "Continue");
    // The styles come after the Create calls, since these give their controls the small system
    // font and would undo an earlier choice. The body text is left small.
    ControlFontStyleRec big{kControlUseFontMask, kControlFontBigSystemFont, 0, 0};
    gui::SetControlFontStyle(heading.GetControlRef(), &big);
    gui::SetControlFontStyle(status.GetControlRef(), &big);
    gui::SetControlFontStyle(back.GetControlRef(), &big);
    gui::SetControlFontStyle(ok.GetControlRef(), &big);
    // Needs the control's ref, so it has to follow ok.Create.
    gui::SetWindowDefaultButton(GetWindowRef(), ok.GetControlRef());
    back.Deactivate();
    return true;
  }

  StaticText heading;
  StaticText body;
  StaticText status;
  ProgressBar bar;
  PushButton back;
  PushButton ok;
};

TEST(SampleWindowTest, RendersEveryControlIntoAnArtifact) {
  SampleWindow window;
  ASSERT_TRUE(window.Create(0, 0, 560, 344, 0x4, nullptr));
  window.Center(nullptr);
  window.Show(true);
  // Lets events still waiting after Show be handled before the picture is taken.
  gui::ProcessPendingEvents();

  std::filesystem::path folder = std::filesystem::path(TEST_BINARY_DIR) / "artifacts";
  std::filesystem::create_directories(folder);
  std::filesystem::path file = folder / "framework_sample_window.png";
  // A picture left by an earlier run has to go, or the checks below could pass on it although
  // nothing new was written.
  std::filesystem::remove(file);
  ASSERT_TRUE(gui::RenderWindowToPng(window.GetWindowRef(), file.string()));

  // A PNG whose header gives the window's content size.
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  ASSERT_EQ(in.gcount(), 24);
  EXPECT_EQ(header[1], 'P');
  EXPECT_EQ(header[2], 'N');
  EXPECT_EQ(header[3], 'G');
  // The sizes are stored with the highest byte first: 560 comes as 0, 0, 2, 48, and 2 * 256 + 48 =
  // 560. The height starts four bytes later: 1 * 256 + 88 = 344.
  unsigned width = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
  unsigned height = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
  EXPECT_EQ(width, 560u);
  EXPECT_EQ(height, 344u);
}

TEST(SampleWindowTest, RenderingAWindowThatIsGoneFails) {
  SampleWindow window;
  ASSERT_TRUE(window.Create(0, 0, 560, 344, 0, nullptr));
  // Kept past Dispose so that the renderer is given a ref whose window is gone; it has to answer
  // false.
  WindowRef ref = window.GetWindowRef();
  window.Dispose();
  EXPECT_FALSE(gui::RenderWindowToPng(ref, ::testing::TempDir() + "/gone.png"));
}

}  // namespace
