/*
 * Implements a control whose widget paints a picture and a frame around it. Creation hands a new
 * widget to Control::Create under the image well kind; setting and getting the content lead from
 * the handle back to that widget through WellWidget, which turns away stale handles and other
 * kinds of control.
 */
#include "platform/gui/ImageWellPane.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Control.h"
#include "platform/gui/detail/Window.h"

namespace platform::gui {

namespace {

class ImageWellWidget : public QWidget {
 public:
  PictureRef picture;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The picture is stretched to the whole widget without keeping its proportions: 100 x 50 in a
    // 60 x 60 well is painted 60 x 60.
    if (picture) painter.drawImage(rect(), picture->Image());
    // The frame is drawn over the picture's outermost pixels so that the picture keeps
    // the well's full size.
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's size, so a 40 x 30 well passes
    // 39 x 29 to keep the right and bottom lines inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

ImageWellWidget* WellWidget(ControlRef well) {
  Control* control = Control::FromHandle(well);
  // The static_cast below relies on this kind check, as nothing else tells what class the widget
  // has.
  if (control == nullptr || control->Kind() != kControlKindImageWell) return nullptr;
  return static_cast<ImageWellWidget*>(control->Widget());
}

}  // namespace

OSStatus CreateImageWellControl(WindowRef window, const Rect* bounds, ControlRef* outControl) {
  if (bounds == nullptr || outControl == nullptr) return paramErr;
  Window* owner = Window::FromHandle(window);
  if (owner == nullptr) return errInvalidWindowRef;
  auto* widget = new ImageWellWidget;
  widget->setProperty(kAccessibleRoleProperty, static_cast<int>(QAccessible::Graphic));
  Control* control = Control::Create(owner, kControlKindImageWell, *bounds, widget);
  if (control == nullptr) return errInvalidWindowRef;
  *outControl = control->Handle();
  return noErr;
}

OSStatus SetImageWellContent(ControlRef well, const PictureRef& picture) {
  ImageWellWidget* widget = WellWidget(well);
  if (widget == nullptr) return errInvalidControlRef;
  widget->picture = picture;
  // Only schedules the repaint; the new picture appears once events are handled.
  widget->update();
  return noErr;
}

PictureRef GetImageWellContent(ControlRef well) {
  ImageWellWidget* widget = WellWidget(well);
  return widget != nullptr ? widget->picture : nullptr;
}

}  // namespace platform::gui
