// Pictures recorded from offscreen buffers, and the image well that shows them.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "framework/AppWindow.h"
#include "media/ImageWell.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/ImageWellPane.h"
#include "platform/gui/Picture.h"
#include "platform/gui/TestDriver.h"
#include "support/TestEnv.h"

namespace gui = platform::gui;

namespace {

constexpr UInt32 kWellCode = FourCC("pBgp");

Rect Bounds(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  Rect r;
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
  return r;
}

// A buffer split into four quadrants of different colours, with alpha bytes that a
// picture must ignore.
GWorldPtr Quadrants(int width, int height) {
  GWorldPtr world = nullptr;
  if (!NewOffscreen(&world, width, height, 32)) return nullptr;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Steps by RowBytes, which may be larger than width * 4. Each pixel is alpha, red, green,
      // blue in memory.
      UInt8* p = world->BaseAddress() + y * world->RowBytes() + x * 4;
      bool right = x >= width / 2, bottom = y >= height / 2;
      p[0] = 0;  // fully transparent: must not matter
      p[1] = right ? 0xFF : 0x00;
      p[2] = bottom ? 0xFF : 0x00;
      p[3] = (right != bottom) ? 0x80 : 0x20;
    }
  }
  return world;
}

UInt32 QuadrantColour(bool right, bool bottom) {
  // Must match the bytes Quadrants writes, as 0xRRGGBB without alpha: 0x000020 top left, 0xFF0080
  // top right, 0x00FF80 bottom left and 0xFFFF20 bottom right.
  return (right ? 0xFF0000u : 0) | (bottom ? 0x00FF00u : 0) | ((right != bottom) ? 0x80u : 0x20u);
}

// Disposes the buffer on each way out of a test, also when an ASSERT returns early. A null world
// is fine, and a copy would dispose the same buffer twice.
struct OwnedOffscreen {
  explicit OwnedOffscreen(GWorldPtr w) : world(w) {}
  ~OwnedOffscreen() { DisposeOffscreen(&world); }
  GWorldPtr world;
};

TEST(PictureTest, RecordsColoursAtTheGivenSize) {
  struct Case {
    const char* name;
    int sourceWidth, sourceHeight, width, height;
  };
  const Case cases[] = {
      {"same size", 300, 200, 300, 200},
      {"scaled by one half", 600, 400, 300, 200},
      {"scaled up", 30, 20, 300, 200},
      {"odd sizes", 7, 5, 13, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedOffscreen source(Quadrants(c.sourceWidth, c.sourceHeight));
    ASSERT_NE(source.world, nullptr);
    gui::PictureRef picture = gui::Picture::Record(*source.world, c.width, c.height);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), c.width);
    EXPECT_EQ(picture->Height(), c.height);
    // Well inside each quadrant the colour is the quadrant's, whatever the scaling.
    for (bool right : {false, true}) {
      for (bool bottom : {false, true}) {
        // Quarter points stay clear of the edges, where rounding could pick either side: 300 wide
        // gives 75 and 225, 13 wide gives 3 and 9.
        int x = right ? c.width * 3 / 4 : c.width / 4;
        int y = bottom ? c.height * 3 / 4 : c.height / 4;
        EXPECT_EQ(picture->ColorAt(x, y), QuadrantColour(right, bottom)) << x << "," << y;
      }
    }
    EXPECT_EQ(picture->ColorAt(c.width, 0), 0u);
  }
}

TEST(PictureTest, HalfScaleKeepsEveryOtherPixel) {
  // Stripes one pixel wide come out as one colour each when halved: every second
  // source column is taken, none is blended with its neighbour.
  OwnedOffscreen source(nullptr);
  ASSERT_TRUE(NewOffscreen(&source.world, 600, 400, 32));
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 600; ++x) {
      UInt8* p = source.world->BaseAddress() + y * source.world->RowBytes() + x * 4;
      // Even columns are black and odd ones white, so blending two neighbours would give a grey.
      p[1] = p[2] = p[3] = (x % 2 == 0) ? 0x00 : 0xFF;
    }
  }
  gui::PictureRef picture = gui::Picture::Record(*source.world, 300, 200);
  ASSERT_NE(picture, nullptr);
  UInt32 first = picture->ColorAt(0, 0);
  // Taking the even or the odd columns is equally right, so black and white both pass; a grey does
  // not.
  EXPECT_TRUE(first == 0 || first == 0xFFFFFF);
  // Steps of 37 visit even and odd columns, so a pattern that alternates would be caught.
  for (int x = 0; x < 300; x += 37) EXPECT_EQ(picture->ColorAt(x, 100), first) << x;
}

TEST(PictureTest, RefusesAnEmptySize) {
  OwnedOffscreen source(Quadrants(10, 10));
  EXPECT_EQ(gui::Picture::Record(*source.world, 0, 10), nullptr);
  EXPECT_EQ(gui::Picture::Record(*source.world, 10, -1), nullptr);
}

class ImageWellTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Create(50, 50, 340, 260, kAppWindowShowOnCreate, nullptr));
  }

  testenv::IsolatedEnv env_;
  AppWindow window_;
  // The well is 300 by 200, the size that pictures in it are expected to have.
  Rect bounds_ = Bounds(20, 20, 320, 220);
};

TEST_F(ImageWellTest, SetPictureShowsACopyScaledToTheWell) {
  ImageWell well;
  ASSERT_TRUE(well.Create(&window_, kWellCode, &bounds_, "ignored"));
  EXPECT_EQ(gui::GetControlKind(well.GetControlRef()), gui::kControlKindImageWell);
  EXPECT_EQ(well.GetPicture(), nullptr);
  EXPECT_EQ(gui::GetImageWellContent(well.GetControlRef()), nullptr);

  OwnedOffscreen source(Quadrants(600, 400));
  ASSERT_TRUE(well.SetPicture(source.world));
  ASSERT_NE(well.GetPicture(), nullptr);
  EXPECT_EQ(gui::GetImageWellContent(well.GetControlRef()), well.GetPicture());
  EXPECT_EQ(well.GetPicture()->Width(), 300);
  EXPECT_EQ(well.GetPicture()->Height(), 200);

  // The picture is a copy: changing the buffer afterwards changes nothing shown.
  source.world->Fill(0xFF, 0, 0, 0);
  // The point lies in the top left quadrant: 0x000020 if the picture kept its own pixels, 0 if it
  // still read the blackened buffer.
  EXPECT_EQ(well.GetPicture()->ColorAt(10, 10), QuadrantColour(false, false));

  // On screen, inside the frame, the well shows the picture.
  std::string path = env_.dir() / "well.png";
  ASSERT_TRUE(gui::RenderWindowToPng(window_.GetWindowRef(), path));
  QImage shot(QString::fromStdString(path));
  ASSERT_FALSE(shot.isNull());
  // The well starts at 20, 20 in the window, and 75, 50 is a quarter of its size, so the two
  // points fall in the middle of opposite quadrants. The mask drops the alpha of Qt's pixel.
  EXPECT_EQ(shot.pixel(20 + 75, 20 + 50) & 0xFFFFFF, QuadrantColour(false, false));
  EXPECT_EQ(shot.pixel(20 + 225, 20 + 150) & 0xFFFFFF, QuadrantColour(true, true));

  // A new picture replaces the old one.
  gui::PictureRef first = well.GetPicture();
  ASSERT_TRUE(well.SetPicture(source.world));
  // first still holds the old picture, so the new one cannot reuse its address and the comparison
  // means something.
  EXPECT_NE(well.GetPicture(), first);
  EXPECT_EQ(well.GetPicture()->ColorAt(10, 10), 0u);
}

TEST_F(ImageWellTest, ClearPictureAndRefusedPictures) {
  ImageWell well;
  ASSERT_TRUE(well.Create(&window_, kWellCode, &bounds_, nullptr));
  EXPECT_TRUE(well.ClearPicture());  // nothing to clear
  OwnedOffscreen source(Quadrants(300, 200));
  ASSERT_TRUE(well.SetPicture(source.world));
  EXPECT_TRUE(well.ClearPicture());
  EXPECT_EQ(well.GetPicture(), nullptr);
  EXPECT_EQ(gui::GetImageWellContent(well.GetControlRef()), nullptr);

  ASSERT_TRUE(well.SetPicture(source.world));
  EXPECT_FALSE(well.SetPicture(nullptr));  // and the old picture is gone
  EXPECT_EQ(well.GetPicture(), nullptr);
  EXPECT_EQ(gui::GetImageWellContent(well.GetControlRef()), nullptr);

  // A well without a control refuses a picture, while clearing it succeeds as there is nothing to
  // do.
  ImageWell empty;
  EXPECT_FALSE(empty.SetPicture(source.world));
  EXPECT_TRUE(empty.ClearPicture());
  EXPECT_FALSE(empty.Create(nullptr, kWellCode, &bounds_, nullptr));
}

TEST_F(ImageWellTest, AWellWhoseWindowWentAwayLetsItsPictureGo) {
  OwnedOffscreen source(Quadrants(300, 200));
  ImageWell well;
  ASSERT_TRUE(well.Create(&window_, kWellCode, &bounds_, nullptr));
  ASSERT_TRUE(well.SetPicture(source.world));
  // A weak reference does not keep the picture alive, so it can show that the last owner let go.
  std::weak_ptr<const gui::Picture> picture = well.GetPicture();
  window_.Dispose();
  // Runs what disposal may have queued before the well is looked at.
  gui::ProcessPendingEvents();
  EXPECT_EQ(well.GetControlRef(), nullptr);
  // Clearing succeeds without a control too; after it neither the well nor the window may still
  // hold the picture.
  EXPECT_TRUE(well.ClearPicture());
  EXPECT_TRUE(picture.expired());
}

TEST_F(ImageWellTest, AttachByIdAdoptsThePictureAlreadyShown) {
  OwnedOffscreen source(Quadrants(300, 200));
  ImageWell owner;
  ASSERT_TRUE(owner.Create(&window_, kWellCode, &bounds_, nullptr));
  ASSERT_TRUE(owner.SetPicture(source.world));
  WindowRef ref = window_.GetWindowRef();
  {
    ImageWell found;
    ASSERT_TRUE(found.AttachByID(kWellCode, &ref, 0));
    // The same object, not an equal copy: attaching takes over what the control shows.
    EXPECT_EQ(found.GetPicture(), owner.GetPicture());
    // found must not own the control, or its destructor at the end of this block would take away
    // the one owner still uses.
    EXPECT_FALSE(found.OwnsControl());
  }
  EXPECT_TRUE(gui::IsValidControlHandle(owner.GetControlRef()));
}

}  // namespace
