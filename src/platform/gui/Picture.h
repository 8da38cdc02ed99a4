// A picture: an immutable image recorded once from an offscreen surface at the size it
// is meant to be shown at. Pictures are shared by reference between their owner and
// the controls that show them; the last holder frees it. Free of Qt in its interface.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gui/Offscreen.h"

class QImage;

namespace platform::gui {

class Picture;
using PictureRef = std::shared_ptr<const Picture>;

class Picture {
 public:
  // Records the whole of source, scaled to width x height by taking the nearest source
  // pixel (a plain copy when the sizes agree). Only the colours are taken; the alpha
  // bytes play no part. Null when a side is below 1 or memory runs out.
  static PictureRef Record(const Offscreen& source, int width, int height);

  // Records the whole of source to be shown at width x height: smoothly scaled to fit,
  // keeping its proportions, centred on the desktop's base colour, and at the primary
  // screen's pixel ratio, so that on a screen scaled to 200 % a source twice that size is
  // shown pixel for pixel. Width() and Height() are width and height. Null as Record.
  static PictureRef RecordFitted(const Offscreen& source, int width, int height);

  // The primary screen's device pixel ratio (2 on a screen scaled to 200 %); 1 before
  // the window system starts.
  static double ScreenPixelRatio();

  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int Width() const;
  int Height() const;
  // The colour at (x, y) as 0xRRGGBB (of the first device pixel there); 0 outside the
  // picture.
  uint32_t ColorAt(int x, int y) const;
  // For the widgets of this layer that paint it.
  const QImage& Image() const { return *image_; }

 private:
  explicit Picture(std::unique_ptr<QImage> image);

  std::unique_ptr<QImage> image_;
};

}  // namespace platform::gui
