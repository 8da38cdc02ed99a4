/*
 * Turns what Qt reports on a top-level widget into events for the window's handlers.
 * WindowWidget's overrides call the Window object, which builds an Event and passes it to
 * Deliver(); that runs the handlers newest first and then the standard handling of close and quit.
 * A handler may dispose the window at such a point, so the code checks alive_ again after calling
 * out. Dispose() empties the object and takes it off the registry's live list, which the lookups
 * from handles, widgets and parents search.
 */
#include "platform/gui/detail/Window.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

#include "platform/gui/EventManager.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Control.h"
#include "platform/gui/detail/EventHandler.h"
#include "platform/gui/detail/HandleRegistry.h"

namespace platform::gui {

namespace {

using Registry = detail::HandleRegistry<Window>;

// Raised before it is handed out, so the first window brought forward gets 1 and 0 marks one that
// never was.
unsigned long g_frontCounter = 0;

// Without a title bar and a shadow, a line round the sheet tells it from the window it
// stands on.
void DrawSheetEdge(QWidget* sheet) {
  QPainter painter(sheet);
  painter.setPen(sheet->palette().color(QPalette::Dark));
  // A one-pixel pen draws a rectangle's right and bottom lines just outside its size: for a 200 by
  // 100 sheet the rectangle is cut to 199 by 99, which puts the last lines on column 199 and row
  // 99, still inside the widget.
  painter.drawRect(sheet->rect().adjusted(0, 0, -1, -1));
}

// The top-level widget of every window: reports what Qt tells it to its window object,
// which outlives it. Base is QWidget, or QDialog for sheets.
template <class Base>
class WindowWidget : public Base {
 public:
  explicit WindowWidget(Window* owner) : owner_(owner) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The window decides through its handlers and standard handling, never Qt.
    event->ignore();
    WidgetHandlerScope scope;
    owner_->OnCloseRequest();
  }

  void keyPressEvent(QKeyEvent* event) override {
    // Qt marks the keypad's Enter with KeypadModifier, so that one modifier is let through;
    // Shift+Return and the like go on to Base.
    bool plain = event->modifiers() == Qt::NoModifier ||
                 (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
      WidgetHandlerScope scope;
      if (owner_->PressDefaultButton()) {
        event->accept();
        return;
      }
    }
    // Escape presses the cancel button; without one, a sheet is not dismissed by it:
    // only its buttons end it.
    if (event->key() == Qt::Key_Escape) {
      WidgetHandlerScope scope;
      if (event->modifiers() == Qt::NoModifier && owner_->PressCancelButton()) {
        event->accept();
      } else {
        event->ignore();
      }
      // Escape must not reach Base: QDialog's own handling would reject the dialog and hide the
      // sheet without its Window knowing.
      return;
    }
    Base::keyPressEvent(event);
  }

  void paintEvent(QPaintEvent* event) override {
    Base::paintEvent(event);
    ++owner_->paintsSinceShown;
    if (owner_->IsSheet()) DrawSheetEdge(this);
    WidgetHandlerScope scope;
    owner_->OnPaint();
  }

  void moveEvent(QMoveEvent* event) override {
    Base::moveEvent(event);
    WidgetHandlerScope scope;
    owner_->OnGeometryChanged();
  }

  void resizeEvent(QResizeEvent* event) override {
    Base::resizeEvent(event);
    WidgetHandlerScope scope;
    owner_->OnGeometryChanged();
  }

  void changeEvent(QEvent* event) override {
    Base::changeEvent(event);
    // Qt sends ActivationChange both when a window gains and when it loses activation; only the
    // gain is passed on.
    if (event->type() == QEvent::ActivationChange && this->isActiveWindow()) {
      WidgetHandlerScope scope;
      owner_->OnActivated();
    }
  }

 private:
  Window* owner_;
};

Qt::WindowFlags FlagsFor(WindowClass windowClass, WindowAttributes attributes) {
  // CustomizeWindowHint switches off Qt's default title bar buttons, so a window gets just those
  // its attributes ask for below.
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  switch (windowClass) {
    case kMovableModalWindowClass:
      flags |= Qt::Dialog;
      break;
    case kSheetWindowClass:
#ifdef Q_OS_MACOS
      flags |= Qt::Sheet;
#else
      // A sheet has no title bar of its own: it hangs from its parent's.
      flags |= Qt::Dialog | Qt::FramelessWindowHint;
#endif
      break;
    case kUtilityWindowClass:
      flags |= Qt::Tool;
      break;
    case kFloatingWindowClass:
      flags |= Qt::Tool | Qt::WindowStaysOnTopHint;
      break;
    default:
      flags |= Qt::Window;
      break;
  }
  if (attributes & kWindowCloseBoxAttribute) flags |= Qt::WindowCloseButtonHint;
  if (attributes & kWindowCollapseBoxAttribute) flags |= Qt::WindowMinimizeButtonHint;
  if (attributes & kWindowResizableAttribute) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

bool SameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Window coordinates are 16 bits wide here: 40000 becomes 32767 instead of wrapping round to a
// negative number.
SInt16 Clamp16(int value) { return static_cast<SInt16>(std::clamp(value, -32768, 32767)); }

}  // namespace

Window* Window::FromHandle(WindowRef handle) {
  if (handle == nullptr) return nullptr;
  return Registry::Of().IsLive(handle) ? handle : nullptr;
}

Window* Window::FromWidget(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  const QWidget* top = widget->window();
  for (Window* window : Registry::Of().Live()) {
    if (window->widget_ == top) return window;
  }
  return nullptr;
}

Window* Window::FromQWindow(const QWindow* qwindow) {
  // windowHandle() is null until Qt has made the native window, so a null argument would otherwise
  // match a window that has not been shown yet.
  if (qwindow == nullptr) return nullptr;
  for (Window* window : Registry::Of().Live()) {
    if (window->widget_ && window->widget_->windowHandle() == qwindow) return window;
  }
  return nullptr;
}

// Returns a copy, so the caller can dispose windows while walking it.
std::vector<Window*> Window::All() { return Registry::Of().Live(); }

Window* Window::Create(WindowClass windowClass, WindowAttributes attributes,
                       const Rect& contentBounds) {
  if (!StartWindowSystem()) return nullptr;
  auto* window = new Window;
  window->class_ = windowClass;
  window->attributes_ = attributes;
  QWidget* widget;
  if (windowClass == kSheetWindowClass) {
    widget = new WindowWidget<QDialog>(window);
  } else {
    widget = new WindowWidget<QWidget>(window);
    widget->setProperty(kAccessibleRoleProperty, static_cast<int>(QAccessible::Window));
  }
  window->widget_ = widget;
  widget->setWindowFlags(FlagsFor(windowClass, attributes));
  // Closing never deletes the widget; its end is left to Dispose().
  widget->setAttribute(Qt::WA_DeleteOnClose, false);
  int width = contentBounds.right - contentBounds.left;
  int height = contentBounds.bottom - contentBounds.top;
  widget->setGeometry(contentBounds.left, contentBounds.top, width, height);
  if (!(attributes & kWindowResizableAttribute)) widget->setFixedSize(width, height);
  // Recorded before the window is listed, so that the geometry events of the first showing are
  // reported only if the bounds differ from these.
  window->knownBounds = window->CurrentBounds();
  Registry::Of().Add(window);
  return window;
}

Rect Window::CurrentBounds() const {
  if (!widget_) return knownBounds;
  QRect g = widget_->geometry();
  // Right and bottom are exclusive: top 100 with height 300 gives bottom 400, where
  // QRect::bottom() would give 399.
  return Rect{Clamp16(g.top()), Clamp16(g.left()), Clamp16(g.top() + g.height()),
              Clamp16(g.left() + g.width())};
}

void Window::BringForward() { frontOrder = ++g_frontCounter; }

Window::Delivery Window::Deliver(Event& event) {
  if (!alive_) return Delivery::kNotHandled;
  WidgetHandlerScope scope;
  if (event.eventClass == kEventClassWindow && event.window == nullptr) event.window = this;
  // Newest first; a handler may install or remove handlers or dispose the window.
  std::vector<EventHandler*> handlers(handlers_.rbegin(), handlers_.rend());
  for (EventHandler* handler : handlers) {
    if (!alive_) return Delivery::kByHandler;
    // The copied list can still hold handlers retired since the walk began. Their objects are
    // never freed, so asking Alive() is enough to skip them; a handler added meanwhile is not in
    // the copy and first hears the next event.
    if (!handler->Alive() || !handler->Wants(event.eventClass, event.eventKind)) continue;
    if (handler->Call(event) != eventNotHandledErr) return Delivery::kByHandler;
  }
  if (!alive_) return Delivery::kNotHandled;
  if (event.eventClass == kEventClassWindow && event.eventKind == kEventWindowClose) {
    // Without the standard handler attribute an unhandled close leaves the window open, and the
    // caller learns that nobody took it.
    if (!(attributes_ & kWindowStandardHandlerAttribute)) return Delivery::kNotHandled;
    if (widget_) widget_->hide();
    Dispose();
    return Delivery::kByStandardHandling;
  }
  if (event.eventClass == kEventClassCommand && event.eventKind == kEventCommandProcess &&
      event.command && event.command->commandID == kHICommandQuit) {
    // A sheet belongs to the window it comes out of: that window decides about quitting,
    // so that the question its page requires is asked and nothing ends behind the sheet.
    if (Window* parent = IsSheet() ? FromHandle(sheetParent) : nullptr) {
      return parent->Deliver(event) == Delivery::kNotHandled ? Delivery::kByStandardHandling
                                                             : Delivery::kByHandler;
    }
    // Reached by windows that are not sheets, and by a sheet whose parent is unset or no longer
    // live.
    QuitApplicationEventLoop();
    return Delivery::kByStandardHandling;
  }
  return Delivery::kNotHandled;
}

void Window::Dispose() {
  if (!alive_) return;
  // Sheets first: their widgets are children of this window's widget.
  std::vector<Window*> sheets;
  // Collected first, because each sheet's Dispose() removes it from the live list being walked
  // here. A sheet disposes its own sheets in the same way.
  for (Window* other : Registry::Of().Live()) {
    if (other->sheetParent == this) sheets.push_back(other);
  }
  for (Window* sheet : sheets) sheet->Dispose();
  // Set before the teardown, so that events or a second Dispose() arriving during it return at
  // once.
  alive_ = false;
  Registry::Of().Retire(this);
  // exit() only asks the loop to end; the code that runs it goes on later and finds the window
  // disposed.
  if (modalLoop != nullptr) modalLoop->exit();
  for (ControlRef control : controls_) control->Forget();
  controls_.clear();
  for (EventHandler* handler : handlers_) handler->Retire();
  handlers_.clear();
  defaultButton = nullptr;
  cancelButton = nullptr;
  sheetParent = nullptr;
  QWidget* widget = widget_;
  // Cleared before the widget is disposed, so that lookups and Widget() no longer give it out.
  widget_ = nullptr;
  DisposeWidget(widget);
}

EventHandler* Window::AddHandler(EventHandlerUPP proc, std::vector<EventTypeSpec> types,
                                 void* userData) {
  auto* handler = new EventHandler(this, proc, std::move(types), userData);
  EventHandler::Register(handler);
  // Added at the end, which Deliver() reads first: the newest handler can take an event before the
  // older ones see it.
  handlers_.push_back(handler);
  return handler;
}

void Window::RemoveHandler(EventHandler* handler) {
  // Retiring comes first so that a Deliver() under way skips the handler; erasing alone would not
  // touch its copy of the list. The handler must not be null.
  handler->Retire();
  handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
}

void Window::RemoveControl(ControlRef control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  // A removed control must not stay the target of Return or Escape.
  if (defaultButton == control) defaultButton = nullptr;
  if (cancelButton == control) cancelButton = nullptr;
}

Window* Window::TopSheet() {
  Window* top = this;
  // Climbs one sheet at a time and scans again after each step: with B visible on A and C visible
  // on B, it goes from A to B to C, then finds nothing more and returns C. A hidden sheet ends the
  // climb.
  for (bool found = true; found;) {
    found = false;
    for (Window* other : Registry::Of().Live()) {
      if (other->sheetParent == top && other->widget_ && other->widget_->isVisible()) {
        top = other;
        found = true;
        break;
      }
    }
  }
  return top;
}

void Window::FocusDefaultButton() {
  if (!widget_) return;
  widget_->setAttribute(Qt::WA_KeyboardFocusChange);
  Control* button = Control::FromHandle(defaultButton);
  // isHidden() is true only for a button hidden explicitly, so the focus can be set before the
  // window itself is shown; isVisible() would refuse that.
  if (button == nullptr || button->Widget() == nullptr || button->Widget()->isHidden() ||
      !button->Widget()->isEnabled()) {
    return;
  }
  button->Widget()->setFocus(Qt::OtherFocusReason);
}

void Window::DeliverWindowEvent(UInt32 kind) {
  Event event;
  event.eventClass = kEventClassWindow;
  event.eventKind = kind;
  Deliver(event);
}

void Window::OnCloseRequest() {
  if (!alive_) return;
  // A window without a close box cannot be closed by the window manager either.
  if (!(attributes_ & kWindowCloseBoxAttribute)) return;
  DeliverWindowEvent(kEventWindowClose);
}

void Window::OnGeometryChanged() {
  if (!alive_) return;
  // Open sheets move along with the window they hang from, step by step. Their own
  // handlers hear of the move and may dispose windows meanwhile.
  std::vector<Window*> windows = Registry::Of().Live();
  for (Window* sheet : windows) {
    if (!alive_) return;
    // The list is a copy, so a sheet disposed by an earlier handler may still be in it; the lookup
    // drops it before its fields are used. Sheets are moved even while holdBoundsReports is set.
    if (FromHandle(sheet) == sheet && sheet->sheetParent == this && sheet->widget_ &&
        sheet->widget_->isVisible()) {
      PlaceSheet(sheet->widget_, widget_);
    }
  }
  if (holdBoundsReports) return;
  ReportBounds(CurrentBounds());
}

void Window::ReportBounds(const Rect& now) {
  if (!alive_ || SameRect(now, knownBounds)) return;
  Rect before = knownBounds;
  // Recorded before the handlers run, so a handler that moves the window again starts a nested
  // report from these bounds instead of repeating this one.
  knownBounds = now;
  // Both events are sent after the change has happened: for a window moved from left 50 to left
  // 80, each carries 50 as original and previous and 80 as current.
  for (UInt32 kind : {kEventWindowBoundsChanging, kEventWindowBoundsChanged}) {
    if (!alive_) return;
    Event event;
    event.eventClass = kEventClassWindow;
    event.eventKind = kind;
    event.originalBounds = before;
    event.previousBounds = before;
    event.currentBounds = now;
    Deliver(event);
  }
}

void Window::OnPaint() {
  if (!alive_) return;
  DeliverWindowEvent(kEventWindowDrawContent);
}

void Window::OnActivated() {
  if (!alive_) return;
  // Done before the event goes out, so that handlers already find this window front-most in the
  // order.
  BringForward();
  DeliverWindowEvent(kEventWindowActivated);
}

namespace {

// Presses a button for its key. An inactive button takes the key and does nothing, as a
// dialog's does; false when there is no visible button to take it.
bool PressForKey(ControlRef handle) {
  Control* button = Control::FromHandle(handle);
  if (button == nullptr || button->Widget() == nullptr || !button->Widget()->isVisible()) {
    return false;
  }
  // The cast requires that default and cancel buttons have a QPushButton as their widget. click()
  // runs the button's handlers before it returns, and they may dispose the window, so nothing of
  // the button is used afterwards.
  if (button->Widget()->isEnabled()) static_cast<QPushButton*>(button->Widget())->click();
  return true;
}

}  // namespace

bool Window::PressDefaultButton() { return PressForKey(defaultButton); }

// False for an unset or hidden cancel button, upon which keyPressEvent() ignores the Escape.
bool Window::PressCancelButton() { return PressForKey(cancelButton); }

}  // namespace platform::gui
