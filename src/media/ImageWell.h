// A framed control that shows one picture: a copy of a whole offscreen buffer, scaled
// to the well's size when it is set. The well owns its picture and lets it go when the
// picture is replaced or cleared, or the well is destroyed.
#pragma once

#include "framework/AppControl.h"
#include "media/OffscreenBuffer.h"
#include "platform/gui/Picture.h"

using PicHandle = platform::gui::PictureRef;

class ImageWell : public AppControl {
 public:
  ImageWell() = default;
  ~ImageWell() override;

  // A well with no content; the title is not used. False when the object already has a
  // control, or the window system refused the well (its status is kept).
  bool Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* title) override;
  // Adopts the picture the found well already shows.
  bool OnAttached() override;

  // Replaces the picture with one of the whole buffer scaled to the well's current size,
  // and redraws the well. False, with the well left empty, for a null buffer or an
  // empty object.
  bool SetPicture(GWorldPtr offscreen);
  // The same with the whole buffer fitted into the well (platform/gui/Picture.h's
  // RecordFitted): smoothly scaled, its proportions kept, at the screen's pixel ratio.
  bool SetPictureFitted(GWorldPtr offscreen);
  // Takes the picture off the well and frees it. True when there was none; otherwise
  // whether the well's content could be changed (true when its control is gone).
  bool ClearPicture();

  // Null when the well shows nothing.
  const PicHandle& GetPicture() const { return picture_; }

 private:
  bool Record(GWorldPtr offscreen, bool fitted);

  PicHandle picture_;
};
