/*
 * Turns an offscreen buffer into a picture and keeps picture_ in step with what the control shows.
 * Both setters go through Record, which needs a control that Create or attaching has supplied.
 * Clearing goes through ClearPicture, whether for a replacement, on request or at destruction.
 */
#include "media/ImageWell.h"

#include "framework/AppWindow.h"
#include "platform/gui/ControlManager.h"
#include "platform/gui/ImageWellPane.h"

namespace gui = platform::gui;

ImageWell::~ImageWell() { ClearPicture(); }

bool ImageWell::Create(AppWindow* window, UInt32 command, const Rect* bounds, const char* title) {
  if (!AppControl::Create(window, command, bounds, title) || window == nullptr) return false;
  ControlRef control = nullptr;
  OSStatus status = gui::CreateImageWellControl(window->GetWindowRef(), bounds, &control);
  if (status != noErr) {
    SetLastStatus(status);
    return false;
  }
  SetNewControl(control);
  return Attach(window, command);
}

bool ImageWell::OnAttached() {
  picture_ = gui::GetImageWellContent(GetControlRef());
  return true;
}

bool ImageWell::SetPicture(GWorldPtr offscreen) { return Record(offscreen, false); }

bool ImageWell::SetPictureFitted(GWorldPtr offscreen) { return Record(offscreen, true); }

bool ImageWell::Record(GWorldPtr offscreen, bool fitted) {
  // Comes before the checks, so that a failed call empties the well instead of leaving the old
  // picture.
  ClearPicture();
  ControlRef control = GetControlRef();
  if (offscreen == nullptr || control == nullptr) return false;
  PicHandle picture = fitted ? gui::Picture::RecordFitted(*offscreen, GetWidth(), GetHeight())
                             : gui::Picture::Record(*offscreen, GetWidth(), GetHeight());
  if (!picture) return false;
  picture_ = std::move(picture);
  gui::SetImageWellContent(control, picture_);
  gui::Draw1Control(control);
  return true;
}

bool ImageWell::ClearPicture() {
  if (!picture_) return true;
  bool changed = true;
  if (ControlRef control = GetControlRef()) {
    // The control gives up the picture before picture_ does. If it refuses, picture_ is reset all
    // the same and only the result tells.
    changed = gui::SetImageWellContent(control, nullptr) == noErr;
  }
  picture_.reset();
  return changed;
}
