// The image-well control: a pane with a thin frame that paints the picture it holds
// scaled to its own size, or nothing inside the frame when it holds none. It takes part
// in every ControlManager operation like the other kinds. Free of Qt.
#pragma once

#include "platform/gui/GuiTypes.h"
#include "platform/gui/Picture.h"

namespace platform::gui {

constexpr OSType kControlKindImageWell = FourCC("well");

// A new well without content at bounds (window coordinates), visible and active.
// errInvalidWindowRef for a window that is not alive, paramErr for null arguments.
OSStatus CreateImageWellControl(WindowRef window, const Rect* bounds, ControlRef* outControl);

// Replaces the picture the well shows (null: no content) and repaints it. The well
// keeps its own reference. errInvalidControlRef when well is not a live image well.
OSStatus SetImageWellContent(ControlRef well, const PictureRef& picture);

// The picture the well shows; null when it has none or is not a live image well.
PictureRef GetImageWellContent(ControlRef well);

}  // namespace platform::gui
