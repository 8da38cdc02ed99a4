/*
 * Keeps a control's handle, its Qt widget and its window's list of controls in step. Create enters
 * a control in the registry and the window, Dispose and Forget retire it, and FromHandle turns a
 * handle back into a usable object. ApplyRange and ApplyFont push the public fields into the
 * widget; setting a field alone does not touch it.
 */
#include "platform/gui/detail/Control.h"

#include <QCheckBox>
#include <QProgressBar>
#include <algorithm>
#include <vector>

#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/HandleRegistry.h"
#include "platform/gui/detail/Window.h"

namespace platform::gui {

namespace {

using Registry = detail::HandleRegistry<Control>;

}  // namespace

Control* Control::FromHandle(ControlRef handle) {
  if (handle == nullptr) return nullptr;
  if (!Registry::Of().IsLive(handle)) return nullptr;
  // A widget deleted behind the layer's back leaves nothing to work on.
  if (!handle->widget_) {
    handle->Dispose();
    return nullptr;
  }
  return handle;
}

Control* Control::Create(Window* window, OSType kind, const Rect& bounds, QWidget* widget) {
  if (widget == nullptr) return nullptr;
  if (window == nullptr || !window->Alive() || window->Widget() == nullptr) {
    delete widget;
    return nullptr;
  }
  auto* control = new Control;
  control->kind_ = kind;
  control->owner_ = window;
  control->widget_ = widget;
  widget->setParent(window->Widget());
  // Inverted bounds give an empty widget: left 30 and right 10 make width 0, not -20.
  widget->setGeometry(bounds.left, bounds.top, std::max(0, bounds.right - bounds.left),
                      std::max(0, bounds.bottom - bounds.top));
  // Needed even for a widget shown earlier, because setParent hides it.
  widget->show();
  Registry::Of().Add(control);
  window->AddControl(control);
  return control;
}

void Control::Dispose() {
  if (!alive_) return;
  // Cleared first, so that a nested call returns at the guard above.
  alive_ = false;
  Registry::Of().Retire(this);
  if (owner_ != nullptr) owner_->RemoveControl(this);
  QWidget* widget = widget_;
  widget_ = nullptr;
  DisposeWidget(widget);
}

void Control::Forget() {
  alive_ = false;
  Registry::Of().Retire(this);
  widget_ = nullptr;
}

void Control::ReportHit() {
  if (!alive_ || owner_ == nullptr) return;
  ++hits;
  Event event;
  event.eventClass = kEventClassControl;
  event.eventKind = kEventControlHit;
  event.control = this;
  // Comes last because a handler may dispose this control.
  owner_->Deliver(event);
}

void Control::ApplyRange() {
  // std::clamp needs ordered limits: minimum 5, maximum 2 and value 9 end as 5, 5 and 5.
  if (maximum < minimum) maximum = minimum;
  value = std::clamp(value, minimum, maximum);
  if (kind_ == kControlKindCheckBox && widget_) {
    static_cast<QCheckBox*>(widget_.data())->setChecked(value != 0);
    return;
  }
  auto* bar =
      kind_ == kControlKindProgressBar ? static_cast<QProgressBar*>(widget_.data()) : nullptr;
  if (bar == nullptr) return;
  if (indeterminate) {
    // Qt draws the range 0 to 0 as a busy bar.
    bar->setRange(0, 0);
  } else if (minimum == maximum) {
    // Qt would draw an equal range as a busy bar; an empty range shows nothing.
    bar->setRange(0, 1);
    bar->setValue(0);
  } else {
    bar->setRange(minimum, maximum);
    bar->setValue(value);
  }
}

void Control::ApplyFont() {
  if (!widget_) return;
  QFont font = SystemFont((fontStyle.flags & kControlUseFontMask) ? fontStyle.font
                                                                  : kControlFontBigSystemFont);
  if ((fontStyle.flags & kControlUseSizeMask) && fontStyle.size > 0) {
    font.setPointSize(fontStyle.size);
  }
  if (fontStyle.flags & kControlUseFaceMask) {
    // Without the bold bit this also clears the bold of kControlFontSmallBoldSystemFont.
    font.setBold(fontStyle.style & kControlStyleBold);
    font.setItalic(fontStyle.style & kControlStyleItalic);
  }
  widget_->setFont(font);
}

}  // namespace platform::gui
