/*
 * Plays the part of the user by building Qt events on the stack and sending them straight to the
 * QWindow behind a window handle, from where Qt passes them on to the widgets. Mouse and key input
 * first goes through InputWindow, which refuses windows a user could not reach; close and quit
 * requests skip that test. PostTask is the exception that queues work instead of sending it. Calls
 * that deliver events end in AfterInput, so results that depend on a control are worked out before
 * it.
 */
#include "platform/gui/TestDriver.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPixmap>
#include <QWindow>

#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Control.h"
#include "platform/gui/detail/Window.h"

namespace platform::gui {

namespace {

Qt::KeyboardModifiers QtModifiers(UInt32 bits) {
  Qt::KeyboardModifiers modifiers;
  if (bits & shiftKey) modifiers |= Qt::ShiftModifier;
  if (bits & optionKey) modifiers |= Qt::AltModifier;
#ifdef Q_OS_MACOS
  // On macOS Qt reports the Command key as ControlModifier and the Control key as MetaModifier, so
  // the two bits cross over here; on other systems they map straight.
  if (bits & cmdKey) modifiers |= Qt::ControlModifier;
  if (bits & controlKey) modifiers |= Qt::MetaModifier;
#else
  if (bits & controlKey) modifiers |= Qt::ControlModifier;
  if (bits & cmdKey) modifiers |= Qt::MetaModifier;
#endif
  return modifiers;
}

Qt::MouseButton QtButton(EventMouseButton button) {
  switch (button) {
    case kEventMouseButtonPrimary:
      return Qt::LeftButton;
    case kEventMouseButtonSecondary:
      return Qt::RightButton;
    case kEventMouseButtonTertiary:
      return Qt::MiddleButton;
    default:
      return Qt::ExtraButton1;
  }
}

// True when ancestor is window or one of the windows it is attached to.
bool IsTransientAncestor(const QWindow* ancestor, const QWindow* window) {
  for (const QWindow* w = window; w != nullptr; w = w->transientParent()) {
    if (w == ancestor) return true;
  }
  return false;
}

// Whether a modal window keeps input from reaching target, as the window system
// would: an application-modal window blocks every window not attached to it, a
// window-modal one the windows it is attached to.
bool IsBlockedByModal(const QWindow* target) {
  for (QWindow* other : QGuiApplication::topLevelWindows()) {
    // Hidden windows keep their modality but block nothing, so they are passed over.
    if (other == target || !other->isVisible()) continue;
    // A window attached to the modal one stays reachable: with a sheet on a modal dialog, the
    // dialog is an ancestor of the sheet and does not block it.
    if (other->modality() == Qt::ApplicationModal && !IsTransientAncestor(other, target)) {
      return true;
    }
    if (other->modality() == Qt::WindowModal && IsTransientAncestor(target, other)) return true;
  }
  return false;
}

// The QWindow that input for a live, visible and unblocked window goes to; null when
// a user could not reach the window.
QWindow* InputWindow(Window* window) {
  if (window == nullptr || !window->Widget()->isVisible()) return nullptr;
  // The handle is null until Qt has created the native window.
  QWindow* handle = window->Widget()->windowHandle();
  if (handle == nullptr || IsBlockedByModal(handle)) return nullptr;
  return handle;
}

// The local point also serves as the scene position, because target is the top-level window. The
// buttons argument is the set still held after the event: the button itself on a press, none on a
// release.
void SendMouse(QWindow* target, QEvent::Type type, QPointF local, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  QPointF global = target->mapToGlobal(local.toPoint());
  QMouseEvent event(type, local, local, global, button, buttons, modifiers);
  QCoreApplication::sendEvent(target, &event);
}

// Gives the key number without regard to case: 'q' is upper-cased to 'Q', code point 0x51, which
// is Qt::Key_Q. Where upper-casing yields several characters, the first one counts.
int QtKey(UInt32 keyCode, char32_t character) {
  switch (keyCode) {
    case kVirtualKeyReturn:
      return Qt::Key_Return;
    case kVirtualKeyEnter:
      return Qt::Key_Enter;
    case kVirtualKeyTab:
      return Qt::Key_Tab;
    case kVirtualKeySpace:
      return Qt::Key_Space;
    case kVirtualKeyDelete:
      return Qt::Key_Backspace;
    case kVirtualKeyEscape:
      return Qt::Key_Escape;
    case kVirtualKeyLeftArrow:
      return Qt::Key_Left;
    case kVirtualKeyRightArrow:
      return Qt::Key_Right;
    case kVirtualKeyDownArrow:
      return Qt::Key_Down;
    case kVirtualKeyUpArrow:
      return Qt::Key_Up;
    default:
      // Qt's key numbers for characters are the upper-case code points.
      return QString::fromUcs4(&character, 1).toUpper().toUcs4().value(0);
  }
}

// The text keeps the case it was given, so 'q' travels as Qt::Key_Q with the text "q". Keys that
// fall to the default, such as the arrows, carry no text.
QString KeyText(UInt32 keyCode, char32_t character) {
  switch (keyCode) {
    case kVirtualKeyReturn:
    case kVirtualKeyEnter:
      return QStringLiteral("\r");
    case kVirtualKeyTab:
      return QStringLiteral("\t");
    case kVirtualKeySpace:
      return QStringLiteral(" ");
    case kVirtualKeyOther:
      return character != 0 ? QString::fromUcs4(&character, 1) : QString();
    default:
      return QString();
  }
}

void SendKey(QWindow* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(target, &release);
}

void AfterInput() { DeleteDisposedWidgets(); }

}  // namespace

bool ClickControl(ControlRef control) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return false;
  QWidget* widget = live->Widget();
  if (!widget->isVisible() || !widget->isEnabled()) return false;
  QWindow* target = InputWindow(live->Owner());
  if (target == nullptr) return false;
  // The point is converted to window coordinates because the event goes to the window; Qt then
  // picks the widget under it, which may be another control lying on top.
  QPointF middle = widget->mapTo(live->Owner()->Widget(), widget->rect().center());
  // Comparing this count before and after the click tells whether a push button was really
  // pressed.
  unsigned hitsBefore = live->hits;
  SendMouse(target, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
  SendMouse(target, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton,
            Qt::NoModifier);
  // Worked out before AfterInput deletes disposed widgets, since a handler may have disposed this
  // very control. Other kinds of control count as clicked once both events are sent.
  bool clicked = live->Kind() != kControlKindPushButton || live->hits != hitsBefore;
  AfterInput();
  return clicked;
}

bool SendMouseEvent(WindowRef window, UInt32 kind, Point where, EventMouseButton button,
                    UInt32 modifiers) {
  QWindow* target = InputWindow(Window::FromHandle(window));
  if (target == nullptr) return false;
  QPointF local(where.h, where.v);
  Qt::MouseButton qtButton = QtButton(button);
  switch (kind) {
    case kEventMouseDown:
      SendMouse(target, QEvent::MouseButtonPress, local, qtButton, qtButton,
                QtModifiers(modifiers));
      break;
    case kEventMouseUp:
      SendMouse(target, QEvent::MouseButtonRelease, local, qtButton, Qt::NoButton,
                QtModifiers(modifiers));
      break;
    case kEventMouseMoved:
      // A move is sent with no button held, whatever the button argument says, so it never acts as
      // a drag.
      SendMouse(target, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton,
                QtModifiers(modifiers));
      break;
    default:
      return false;
  }
  AfterInput();
  return true;
}

bool PressKey(WindowRef window, UInt32 keyCode, char32_t character, UInt32 modifiers) {
  QWindow* target = InputWindow(Window::FromHandle(window));
  if (target == nullptr) return false;
  SendKey(target, QtKey(keyCode, character), QtModifiers(modifiers), KeyText(keyCode, character));
  AfterInput();
  return true;
}

bool PressQuitShortcut(WindowRef window) {
  QWindow* target = InputWindow(Window::FromHandle(window));
  if (target == nullptr) return false;
  QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::Quit);
  // Some platforms define no standard Quit shortcut; Ctrl+Q is pressed there. Otherwise the first
  // key combination of the first binding is used.
  QKeyCombination combination =
      bindings.isEmpty() ? QKeyCombination(Qt::CTRL, Qt::Key_Q) : bindings.first()[0];
  SendKey(target, combination.key(), combination.keyboardModifiers(), QString());
  AfterInput();
  return true;
}

// True means only that the request was delivered; a handler may still have refused to close. A
// window without a native handle yet gets the event on its widget instead.
bool SendCloseRequest(WindowRef window) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return false;
  QWidget* widget = live->Widget();
  QCloseEvent event;
  if (QWindow* handle = widget->windowHandle()) {
    QCoreApplication::sendEvent(handle, &event);
  } else {
    QCoreApplication::sendEvent(widget, &event);
  }
  AfterInput();
  return true;
}

void SendQuitRequest() {
  // The event is sent to the application object, which must exist first.
  if (!StartWindowSystem()) return;
  QEvent event(QEvent::Quit);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
  AfterInput();
}

void PostTask(std::function<void()> task) {
  // An empty task is dropped, but the window system has been started by then.
  if (!StartWindowSystem() || !task) return;
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

void ProcessPendingEvents() {
  if (!WindowSystemStarted()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Delivers what is still posted when processEvents returns.
  QCoreApplication::sendPostedEvents();
  AfterInput();
}

bool RenderWindowToPng(WindowRef window, const std::string& path) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return false;
  // grab paints the widget and its children into a pixmap, so the window need not be visible.
  QPixmap picture = live->Widget()->grab();
  return SavePicture(picture, path);
}

}  // namespace platform::gui
