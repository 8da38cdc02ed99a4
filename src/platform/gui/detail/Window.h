// The object behind a WindowRef, for code inside platform/gui only (it includes Qt):
// the top-level widget, the window's class and attributes, its event handlers, the
// controls in it, its modal loop. Code of this layer that shows things of its own on a
// window (standard alerts, sheets of its own) takes the widget from here.
//
// Objects are never freed during the run: a disposed window keeps its (empty) object,
// so a stale WindowRef stays a harmless address that FromHandle() rejects.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/gui/GuiTypes.h"

class QEventLoop;
class QWindow;

namespace platform::gui {

class EventHandler;

class Window {
 public:
  // The live window behind a handle; null for null, disposed or unknown handles.
  static Window* FromHandle(WindowRef handle);
  // The live window whose top-level widget is widget->window(); null when none.
  static Window* FromWidget(const QWidget* widget);
  // Every live window, in order of creation.
  static std::vector<Window*> All();
  // The live window whose top-level widget's QWindow is window; null when none.
  static Window* FromQWindow(const QWindow* window);

  // Starts the window system when needed. Null when it cannot be started.
  static Window* Create(WindowClass windowClass, WindowAttributes attributes,
                        const Rect& contentBounds);

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowRef Handle() { return this; }
  bool Alive() const { return alive_; }
  WindowClass Class() const { return class_; }
  WindowAttributes Attributes() const { return attributes_; }
  bool IsSheet() const { return class_ == kSheetWindowClass; }

  // The top-level widget (a QDialog for a sheet); controls are its children. Null once
  // disposed.
  QWidget* Widget() const { return widget_; }

  // The outcome of delivering one event.
  enum class Delivery { kByHandler, kByStandardHandling, kNotHandled };
  // Hands the event to the handlers, then to the standard handling. The window may be
  // disposed when this returns.
  Delivery Deliver(Event& event);

  void Dispose();

  // Handlers, most recently installed last.
  EventHandler* AddHandler(EventHandlerUPP proc, std::vector<EventTypeSpec> types, void* userData);
  void RemoveHandler(EventHandler* handler);

  // Controls register themselves here when made and leave when disposed.
  void AddControl(ControlRef control) { controls_.push_back(control); }
  void RemoveControl(ControlRef control);
  const std::vector<ControlRef>& Controls() const { return controls_; }

  ControlRef defaultButton = nullptr;
  ControlRef cancelButton = nullptr;
  ThemeBrush background = 0;
  WindowRef sheetParent = nullptr;
  // The loop of RunAppModalLoopForWindow while it runs.
  QEventLoop* modalLoop = nullptr;
  // Grows each time the window is shown, raised or activated: the largest visible one
  // is the front-most window.
  unsigned long frontOrder = 0;
  void BringForward();
  // Paints of the content since the window was last shown from hidden.
  unsigned long paintsSinceShown = 0;
  // The sheet shown on top of this window's sheets, or this window when it shows none:
  // where something that comes out of the window goes while a sheet covers it.
  Window* TopSheet();
  // Puts the keyboard focus on the default button when it can take it, and lets the
  // focus be seen from the start, not only after the first Tab.
  void FocusDefaultButton();

  // What the window widget reports from Qt.
  void OnCloseRequest();
  void OnGeometryChanged();
  void OnPaint();
  void OnActivated();
  // Return or Enter pressed and not taken by a control: true when the default button
  // was pressed.
  bool PressDefaultButton();
  // Escape pressed and not taken by a control: true when the cancel button was pressed.
  bool PressCancelButton();

  // Content bounds in global coordinates as the handlers last saw them.
  Rect knownBounds;
  // Set while the layer changes the bounds in steps, so that the handlers hear of the
  // change once, as a whole.
  bool holdBoundsReports = false;
  // Sends bounds-changing and bounds-changed events when the bounds differ from
  // knownBounds, and records them.
  void ReportBounds(const Rect& now);
  Rect CurrentBounds() const;

 private:
  Window() = default;
  // Delivers a 'wind' event of kind with nothing more in it.
  void DeliverWindowEvent(UInt32 kind);

  bool alive_ = true;
  WindowClass class_ = 0;
  WindowAttributes attributes_ = 0;
  QPointer<QWidget> widget_;
  std::vector<EventHandler*> handlers_;
  std::vector<ControlRef> controls_;
};

}  // namespace platform::gui
