#include "platform/gui/WindowSystem.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSaveFile>
#include <QStyleOption>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/gui/Alert.h"
#include "platform/gui/EventManager.h"
#include "platform/gui/WindowManager.h"
#include "platform/gui/detail/QtStartup.h"
#include "platform/gui/detail/Window.h"

namespace platform::gui {

namespace {

int g_handlerDepth = 0;

// The QApplication keeps pointers to its arguments for its whole life.
int g_argc = 1;
char g_programName[] = "Installer";
char* g_argv[] = {g_programName, nullptr};

UInt32 ModifiersOf(Qt::KeyboardModifiers modifiers) {
  UInt32 bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= shiftKey;
  if (modifiers & Qt::AltModifier) bits |= optionKey;
#ifdef Q_OS_MACOS
  // Qt names the Command key Control on macOS.
  if (modifiers & Qt::ControlModifier) bits |= cmdKey;
  if (modifiers & Qt::MetaModifier) bits |= controlKey;
#else
  if (modifiers & Qt::ControlModifier) bits |= controlKey;
  if (modifiers & Qt::MetaModifier) bits |= cmdKey;
#endif
  return bits;
}

EventMouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return kEventMouseButtonPrimary;
    case Qt::RightButton:
      return kEventMouseButtonSecondary;
    case Qt::MiddleButton:
      return kEventMouseButtonTertiary;
    default:
      return 4;
  }
}

UInt32 KeyCodeOf(int key) {
  switch (key) {
    case Qt::Key_Return:
      return kVirtualKeyReturn;
    case Qt::Key_Enter:
      return kVirtualKeyEnter;
    case Qt::Key_Tab:
      return kVirtualKeyTab;
    case Qt::Key_Space:
      return kVirtualKeySpace;
    case Qt::Key_Backspace:
      return kVirtualKeyDelete;
    case Qt::Key_Escape:
      return kVirtualKeyEscape;
    case Qt::Key_Left:
      return kVirtualKeyLeftArrow;
    case Qt::Key_Right:
      return kVirtualKeyRightArrow;
    case Qt::Key_Down:
      return kVirtualKeyDownArrow;
    case Qt::Key_Up:
      return kVirtualKeyUpArrow;
    default:
      return kVirtualKeyOther;
  }
}

bool IsQuitShortcut(QKeyEvent* key) {
  if (!QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()) {
    return key->matches(QKeySequence::Quit);
  }
  return key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier;
}

void SendQuitCommand(Window* window) {
  // An open alert is answered first: it asks something the run depends on (or is the
  // quit question itself), and a quit behind it would end the run without that answer.
  if (GetOpenAlert(nullptr)) return;
  Event quit;
  quit.eventClass = kEventClassCommand;
  quit.eventKind = kEventCommandProcess;
  quit.command = HICommand{0, kHICommandQuit};
  window->Deliver(quit);
}

// Marks the push button with the keyboard focus with a ring of its own: the styles draw
// the default button and the focused one alike, so that with the focus away from the
// default button nobody could tell which one Space would press.
class FocusRingStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus)) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 3, 3);
    painter->restore();
  }
};

// Turns window-system input into events for the windows' handlers before Qt hands it
// to the widgets. Input arrives at a window's QWindow once, whichever widget it is
// meant for, so each input reaches the handlers once; what a handler takes never
// reaches the controls.
class InputRouter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
      WidgetHandlerScope scope;
      // The desktop's quit request goes to the focused window first.
      if (Window* window = Window::FromHandle(GetUserFocusWindow())) {
        SendQuitCommand(window);
      } else if (!GetOpenAlert(nullptr)) {
        QuitApplicationEventLoop();
      }
      return true;
    }
    if (!watched->isWindowType()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        break;
      default:
        return false;
    }
    Window* window = Window::FromQWindow(static_cast<QWindow*>(watched));
    if (window == nullptr) return false;
    WidgetHandlerScope scope;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      return RouteKey(window, static_cast<QKeyEvent*>(event));
    }
    return RouteMouse(window, static_cast<QMouseEvent*>(event));
  }

 private:
  static bool RouteKey(Window* window, QKeyEvent* key) {
    if (key->type() == QEvent::KeyPress && IsQuitShortcut(key)) {
      SendQuitCommand(window);
      return true;
    }
    // A held key repeats as presses; its releases in between are not real.
    if (key->type() == QEvent::KeyRelease && key->isAutoRepeat()) return false;
    Event event;
    event.eventClass = kEventClassKeyboard;
    if (key->type() == QEvent::KeyRelease) {
      event.eventKind = kEventRawKeyUp;
    } else {
      event.eventKind = key->isAutoRepeat() ? kEventRawKeyRepeat : kEventRawKeyDown;
    }
    event.keyModifiers = ModifiersOf(key->modifiers());
    event.keyCode = KeyCodeOf(key->key());
    QString text = key->text();
    if (!text.isEmpty()) event.keyCharacter = text.toUcs4().value(0);
    return window->Deliver(event) == Window::Delivery::kByHandler;
  }

  static bool RouteMouse(Window* window, QMouseEvent* mouse) {
    Event event;
    event.eventClass = kEventClassMouse;
    switch (mouse->type()) {
      case QEvent::MouseButtonPress:
        event.eventKind = kEventMouseDown;
        event.clickCount = 1;
        break;
      case QEvent::MouseButtonDblClick:
        event.eventKind = kEventMouseDown;
        event.clickCount = 2;
        break;
      case QEvent::MouseButtonRelease:
        event.eventKind = kEventMouseUp;
        break;
      default:
        event.eventKind = kEventMouseMoved;
        break;
    }
    QPoint global = mouse->globalPosition().toPoint();
    event.mouseLocation = Point{static_cast<SInt16>(global.y()), static_cast<SInt16>(global.x())};
    event.keyModifiers = ModifiersOf(mouse->modifiers());
    if (event.eventKind != kEventMouseMoved) event.mouseButton = ButtonOf(mouse->button());
    return window->Deliver(event) == Window::Delivery::kByHandler;
  }
};

}  // namespace

bool StartWindowSystem(std::string* reason) {
  static bool routed = false;
  if (QCoreApplication::instance() == nullptr) {
    std::string why;
    if (!PrepareQtStart(&why)) {
      if (reason != nullptr) *reason = why;
      return false;
    }
    // Lives for the rest of the run: widgets may be handed back to it until the end.
    GuardQtStart();
    new QApplication(g_argc, g_argv);
    QtStartDone();
  }
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) return false;
  if (!routed) {
    routed = true;
    // Windows end only through their handlers and the standard handling.
    app->setQuitOnLastWindowClosed(false);
    app->setStyle(new FocusRingStyle(app->style()->name()));
    app->installEventFilter(new InputRouter);
    QAccessible::installFactory(AccessibleOfWidget);
  }
  return true;
}

bool WindowSystemStarted() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QWidget* WidgetOfWindow(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr ? live->Widget() : nullptr;
}

QFont SystemFont(SInt16 fontNumber) {
  QFont font = QApplication::font();
  bool small =
      fontNumber == kControlFontSmallSystemFont || fontNumber == kControlFontSmallBoldSystemFont;
  const double scale = small ? 11.0 / 12.0 : 13.0 / 12.0;
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * scale);
  } else if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
  }
  if (fontNumber == kControlFontSmallBoldSystemFont) font.setBold(true);
  return font;
}

std::vector<int> WindowIconSizes(const QWidget& widget) {
  std::vector<int> sizes;
  for (const QSize& size : widget.windowIcon().availableSizes()) sizes.push_back(size.width());
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

void PlaceSheet(QWidget* sheet, const QWidget* parent) {
  if (sheet == nullptr || parent == nullptr) return;
  QRect content = parent->geometry();
  QRect frame = sheet->frameGeometry();
  sheet->move(content.left() + (content.width() - frame.width()) / 2, content.top());
}

void DeleteDisposedWidgets() {
  if (!WindowSystemStarted() || InWidgetHandler()) return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DisposeWidget(QWidget* widget) {
  if (widget != nullptr) {
    widget->hide();
    widget->deleteLater();
  }
  DeleteDisposedWidgets();
}

bool SavePicture(const QPixmap& picture, const std::string& path) {
  QSaveFile file(QString::fromStdString(path));
  return !picture.isNull() && file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") &&
         file.commit();
}

QString ToQString(const text::StringRef& string) {
  if (!string) return QString();
  const std::u16string& units = string->Units();
  return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

text::StringRef FromQString(const QString& string) {
  return text::MakeString(std::u16string(reinterpret_cast<const char16_t*>(string.utf16()),
                                         static_cast<size_t>(string.size())));
}

void EnterWidgetHandler() { ++g_handlerDepth; }
void LeaveWidgetHandler() { --g_handlerDepth; }
bool InWidgetHandler() { return g_handlerDepth > 0; }

}  // namespace platform::gui
