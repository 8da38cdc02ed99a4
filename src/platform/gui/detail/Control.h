// The object behind a ControlRef, for code inside platform/gui only (it includes Qt):
// the control's widget, kind, identification, value range and font style.
//
// Code of this layer that builds its own kinds of control (a read-only text pane, an
// image well) either fills the plain widget of a user pane (CreateUserPaneControl,
// then Widget(): give it a layout or child widgets), or hands a widget of its own to
// Create(), which places it in the window like any other control. Either way the
// control takes part in the ControlManager operations (bounds, visibility, activation,
// identification, disposal with its window) and the widget is deleted with it.
//
// Objects are never freed during the run: a disposed control keeps its (empty)
// object, so a stale ControlRef stays a harmless address that FromHandle() rejects.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/gui/GuiTypes.h"
#include "platform/text/SystemString.h"

namespace platform::gui {

class Window;

class Control {
 public:
  // The live control behind a handle; null for null, disposed or unknown handles.
  static Control* FromHandle(ControlRef handle);

  // Places widget, which the control takes over, in the window's content at bounds
  // (window coordinates), visible and enabled, as a control of the given kind. Null
  // when the window is not alive; the widget is then deleted.
  static Control* Create(Window* window, OSType kind, const Rect& bounds, QWidget* widget);

  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlRef Handle() { return this; }
  bool Alive() const { return alive_; }
  OSType Kind() const { return kind_; }
  Window* Owner() const { return owner_; }
  // Null once disposed.
  QWidget* Widget() const { return widget_; }

  // Removes the control from its window and deletes its widget (later, when the
  // widget is in the middle of handling an event).
  void Dispose();
  // Called by the owner window's disposal, which deletes the widgets itself.
  void Forget();

  // Sends the control-hit event to the owner window.
  void ReportHit();

  void* reference = nullptr;
  UInt32 commandID = 0;
  ControlID id;
  ControlFontStyleRec fontStyle;
  UInt32 features = 0;
  SInt32 value = 0;
  SInt32 minimum = 0;
  SInt32 maximum = 0;
  bool indeterminate = false;
  // The title or text as given, before any escaping the widget needs.
  text::StringRef title;
  // Number of clicks reported, so that a test driver can tell a click took effect.
  unsigned hits = 0;

  // Keeps value inside [minimum, maximum] and shows it on a progress bar.
  void ApplyRange();
  // Applies fontStyle to the widget.
  void ApplyFont();

 private:
  Control() = default;

  bool alive_ = true;
  OSType kind_ = 0;
  Window* owner_ = nullptr;
  QPointer<QWidget> widget_;
};

}  // namespace platform::gui
