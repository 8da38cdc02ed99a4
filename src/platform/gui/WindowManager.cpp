/*
 * Carries out the window calls on top of Window objects and their Qt widgets. A handle is first
 * resolved with Window::FromHandle; one that names no live window gives errInvalidWindowRef, or an
 * empty value from the calls that return their answer directly. Moving, sizing and centring all
 * end in SetWindowBounds, the one place here that reports new bounds to the handlers. The sheet
 * parent and the default and cancel buttons are kept in the Window and resolved again when read,
 * so one disposed in the meantime reads as null.
 */
#include "platform/gui/WindowManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Control.h"
#include "platform/gui/detail/Window.h"

namespace platform::gui {

namespace {

bool KnownClass(WindowClass windowClass) {
  switch (windowClass) {
    case kMovableModalWindowClass:
    case kFloatingWindowClass:
    case kDocumentWindowClass:
    case kUtilityWindowClass:
    case kSheetWindowClass:
      return true;
    default:
      return false;
  }
}

// For the window's default and cancel buttons: null, or a live push button of the window
// (then in *out); false for anything else.
bool PushButtonOf(Window* window, ControlRef button, Control** out) {
  *out = Control::FromHandle(button);
  // Null is a valid choice and lets the setters clear the button they hold.
  if (button == nullptr) return true;
  // The kind is checked because SetWindowDefaultButton casts the widget to QPushButton on the
  // strength of it.
  return *out != nullptr && (*out)->Owner() == window && (*out)->Kind() == kControlKindPushButton;
}

}  // namespace

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes,
                         const Rect* contentBounds, WindowRef* outWindow) {
  if (outWindow == nullptr || contentBounds == nullptr || !KnownClass(windowClass)) {
    return paramErr;
  }
  // Empty and inverted rectangles are refused: left 100 with right 100 is a width of 0. outWindow
  // is written only on success.
  if (contentBounds->right <= contentBounds->left || contentBounds->bottom <= contentBounds->top) {
    return paramErr;
  }
  Window* window = Window::Create(windowClass, attributes, *contentBounds);
  if (window == nullptr) return errWindowSystemUnavailable;
  *outWindow = window;
  return noErr;
}

// The handle stops resolving once its window is disposed, so later calls with it answer
// errInvalidWindowRef.
OSStatus DisposeWindow(WindowRef window) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  live->Dispose();
  return noErr;
}

bool IsValidWindowRef(WindowRef window) { return Window::FromHandle(window) != nullptr; }

WindowClass GetWindowClass(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr ? live->Class() : 0;
}

// Unlike the overload that returns the class, this one tells an invalid window apart by its
// status.
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  if (outClass == nullptr) return paramErr;
  *outClass = live->Class();
  return noErr;
}

WindowAttributes GetWindowAttributes(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr ? live->Attributes() : 0;
}

OSStatus ShowWindow(WindowRef window) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  live->BringForward();
  // Tested before show, after which the widget no longer counts as hidden. Showing a window that
  // is already up leaves its paint count alone.
  if (live->Widget()->isHidden()) live->paintsSinceShown = 0;
  live->Widget()->show();
  live->FocusDefaultButton();
  return noErr;
}

// Only the widget is hidden; the window stays alive and ShowWindow can bring it back.
OSStatus HideWindow(WindowRef window) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  live->Widget()->hide();
  return noErr;
}

bool IsWindowVisible(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr && live->Widget()->isVisible();
}

OSStatus SelectWindow(WindowRef window) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  live->BringForward();
  live->Widget()->raise();
  // Activation asks for the keyboard as well; this is what sets the call apart from BringToFront,
  // which only raises.
  live->Widget()->activateWindow();
  return noErr;
}

OSStatus BringToFront(WindowRef window) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  live->BringForward();
  live->Widget()->raise();
  return noErr;
}

OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent) {
  Window* liveSheet = Window::FromHandle(sheet);
  Window* liveParent = Window::FromHandle(parent);
  if (liveSheet == nullptr || liveParent == nullptr || liveSheet == liveParent) {
    return errInvalidWindowRef;
  }
  if (!liveSheet->IsSheet()) return paramErr;
  QWidget* widget = liveSheet->Widget();
  // setParent hides the widget, so a sheet already attached to this parent is left as it is and
  // does not flicker.
  if (widget->parentWidget() != liveParent->Widget()) {
    // Equal minimum and maximum sizes mark a window of fixed size. Both facts are read before
    // reparenting so that the size can be pinned again afterwards.
    bool fixed = widget->minimumSize() == widget->maximumSize();
    QSize size = widget->size();
    // Reparenting keeps the window flags only when they are given again.
    widget->setParent(liveParent->Widget(), widget->windowFlags());
    if (fixed) widget->setFixedSize(size);
  }
  // Qt applies a change of modality only when the widget is next shown, so this comes before show.
  widget->setWindowModality(Qt::WindowModal);
  liveSheet->sheetParent = liveParent;
  liveSheet->BringForward();
  // Placed before it is shown, so that the sheet first appears in position.
  PlaceSheet(widget, liveParent->Widget());
  if (widget->isHidden()) liveSheet->paintsSinceShown = 0;
  widget->show();
  widget->raise();
  liveSheet->FocusDefaultButton();
  return noErr;
}

// The sheet keeps its parent, both in Qt and in sheetParent, so GetSheetWindowParent still answers
// after hiding.
OSStatus HideSheetWindow(WindowRef sheet) {
  Window* live = Window::FromHandle(sheet);
  if (live == nullptr) return errInvalidWindowRef;
  if (!live->IsSheet()) return paramErr;
  live->Widget()->hide();
  return noErr;
}

WindowRef GetSheetWindowParent(WindowRef sheet) {
  Window* live = Window::FromHandle(sheet);
  return live != nullptr ? Window::FromHandle(live->sheetParent) : nullptr;
}

OSStatus GetWindowBounds(WindowRef window, Rect* outBounds) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  if (outBounds == nullptr) return paramErr;
  *outBounds = live->CurrentBounds();
  return noErr;
}

OSStatus SetWindowBounds(WindowRef window, const Rect* bounds) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  if (bounds == nullptr || bounds->right <= bounds->left || bounds->bottom <= bounds->top) {
    return paramErr;
  }
  QWidget* widget = live->Widget();
  int width = bounds->right - bounds->left;
  int height = bounds->bottom - bounds->top;
  // setFixedSize and setGeometry can each raise resize and move events. Reports are held while
  // both run, so that the handlers get the finished bounds from the single report below and not a
  // half-made change.
  live->holdBoundsReports = true;
  // A window that cannot be resized has its size pinned, and setGeometry would be clamped to the
  // old size unless the pin moves first.
  if (!(live->Attributes() & kWindowResizableAttribute)) widget->setFixedSize(width, height);
  widget->setGeometry(bounds->left, bounds->top, width, height);
  live->holdBoundsReports = false;
  // The handlers learn of the change now, not when Qt gets round to reporting it.
  WidgetHandlerScope scope;
  // The bounds are read back from the window, since Qt may have settled on others than those asked
  // for.
  live->ReportBounds(live->CurrentBounds());
  return noErr;
}

OSStatus MoveWindow(WindowRef window, SInt16 left, SInt16 top) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  Rect now = live->CurrentBounds();
  // Rect lists top, left, bottom, right. A window at top 50, left 100, bottom 250, right 400 moved
  // to left 10, top 20 gets bottom 20 + 200 = 220 and right 10 + 300 = 310.
  Rect moved{top, left, static_cast<SInt16>(top + (now.bottom - now.top)),
             static_cast<SInt16>(left + (now.right - now.left))};
  return SetWindowBounds(window, &moved);
}

OSStatus SizeWindow(WindowRef window, SInt16 width, SInt16 height) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  Rect now = live->CurrentBounds();
  // The top left corner stays put. A width or height of 0 or less gives an empty rectangle, which
  // SetWindowBounds refuses with paramErr.
  Rect sized{now.top, now.left, static_cast<SInt16>(now.top + height),
             static_cast<SInt16>(now.left + width)};
  return SetWindowBounds(window, &sized);
}

OSStatus RepositionWindow(WindowRef window, WindowRef /*parent*/, WindowPositionMethod method) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  // Centring on the main screen is the one method supported; the parent plays no part.
  if (method != kWindowCenterOnMainScreen) return paramErr;
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the window stays where it is, and that is not an error.
  if (screen == nullptr) return noErr;
  QRect area = screen->availableGeometry();
  Rect now = live->CurrentBounds();
  int width = now.right - now.left;
  int height = now.bottom - now.top;
  // Centred in the area left free by panels and menu bars: with area left 0 and width 1920, a
  // window 600 wide goes to (1920 - 600) / 2 = 660.
  int left = area.left() + (area.width() - width) / 2;
  int top = area.top() + (area.height() - height) / 2;
  return MoveWindow(window, static_cast<SInt16>(left), static_cast<SInt16>(top));
}

OSStatus GetAvailableWindowPositioningBounds(Rect* outBounds) {
  if (outBounds == nullptr) return paramErr;
  QScreen* screen = WindowSystemStarted() ? QGuiApplication::primaryScreen() : nullptr;
  if (screen == nullptr) return errWindowSystemUnavailable;
  // QRect's own right() and bottom() lie one pixel inside the edge, so the far edges are computed
  // from the position plus the size.
  QRect area = screen->availableGeometry();
  *outBounds = Rect{static_cast<SInt16>(area.top()), static_cast<SInt16>(area.left()),
                    static_cast<SInt16>(area.top() + area.height()),
                    static_cast<SInt16>(area.left() + area.width())};
  return noErr;
}

OSStatus SetWindowTitleWithCFString(WindowRef window, const text::StringRef& title) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  live->Widget()->setWindowTitle(ToQString(title));
  return noErr;
}

text::StringRef CopyWindowTitleAsCFString(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr ? FromQString(live->Widget()->windowTitle()) : nullptr;
}

bool SetApplicationIcon(const std::vector<const Offscreen*>& images) {
  // Pixmaps need a running GUI application.
  if (!WindowSystemStarted()) return false;
  QIcon icon;
  for (const Offscreen* image : images) {
    if (image == nullptr) continue;
    // A size Qt cannot make an image of gives a null image, which is skipped like a null entry.
    QImage copy(image->Width(), image->Height(), QImage::Format_ARGB32);
    if (copy.isNull()) continue;
    for (int y = 0; y < image->Height(); ++y) {
      // Rows are stepped by RowBytes, which need not equal four times the width.
      const uint8_t* in = image->BaseAddress() + static_cast<size_t>(y) * image->RowBytes();
      auto* out = reinterpret_cast<QRgb*>(copy.scanLine(y));
      // Source pixels are alpha, red, green, blue bytes, while qRgba takes alpha last: FF 12 34 56
      // becomes 0xFF123456.
      for (int x = 0; x < image->Width(); ++x, in += 4) out[x] = qRgba(in[1], in[2], in[3], in[0]);
    }
    icon.addPixmap(QPixmap::fromImage(std::move(copy)));
  }
  // The icon is set even when no image was usable; an empty one then replaces the earlier icon and
  // the answer is false.
  QApplication::setWindowIcon(icon);
  return !icon.isNull();
}

std::vector<int> GetWindowIconSizes(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr ? WindowIconSizes(*live->Widget()) : std::vector<int>();
}

OSStatus SetThemeWindowBackground(WindowRef window, ThemeBrush brush, bool redraw) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  // Starting from the application's palette, not the widget's, keeps repeated calls from
  // lightening a sheet further each time.
  QColor color = QApplication::palette().color(QPalette::Window);
  switch (brush) {
    case kThemeBrushModelessDialogBackgroundActive:
      break;
    // A factor of 104 raises the colour's brightness by 4 %, so a grey of 200 becomes about 208.
    case kThemeBrushSheetBackgroundOpaque:
      // Sheets are a shade lighter than the window they come out of.
      color = color.lighter(104);
      break;
    default:
      return paramErr;
  }
  QWidget* widget = live->Widget();
  // A copy of the widget's palette is changed, so its other colours stay as they were.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
  live->background = brush;
  if (redraw) widget->update();
  return noErr;
}

ThemeBrush GetThemeWindowBackground(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr ? live->background : 0;
}

OSStatus SetWindowDefaultButton(WindowRef window, ControlRef button) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  Control* liveButton = nullptr;
  if (!PushButtonOf(live, button, &liveButton)) return errInvalidControlRef;
  // The old button is cleared before the new one is set. In the other order, choosing the same
  // button again would leave it without its default state.
  if (Control* previous = Control::FromHandle(live->defaultButton)) {
    static_cast<QPushButton*>(previous->Widget())->setDefault(false);
  }
  live->defaultButton = liveButton;
  if (liveButton != nullptr) static_cast<QPushButton*>(liveButton->Widget())->setDefault(true);
  return noErr;
}

ControlRef GetWindowDefaultButton(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr ? Control::FromHandle(live->defaultButton) : nullptr;
}

OSStatus SetWindowCancelButton(WindowRef window, ControlRef button) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  Control* liveButton = nullptr;
  if (!PushButtonOf(live, button, &liveButton)) return errInvalidControlRef;
  // Qt's push buttons have no cancel state, so the choice is only recorded here.
  live->cancelButton = liveButton;
  return noErr;
}

ControlRef GetWindowCancelButton(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr ? Control::FromHandle(live->cancelButton) : nullptr;
}

OSStatus SetKeyboardFocus(WindowRef window, ControlRef control) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  if (control == nullptr) {
    // A null control takes the focus away from whichever widget of the window holds it, control or
    // not.
    if (QWidget* focused = live->Widget()->focusWidget()) focused->clearFocus();
    return noErr;
  }
  Control* liveControl = Control::FromHandle(control);
  if (liveControl == nullptr || liveControl->Owner() != live) return errInvalidControlRef;
  QWidget* widget = liveControl->Widget();
  // isHidden is asked instead of isVisible, so a control can be given the focus before its window
  // is shown.
  if (widget->isHidden() || !widget->isEnabled() || widget->focusPolicy() == Qt::NoFocus) {
    return errInvalidControlRef;
  }
  widget->setFocus(Qt::OtherFocusReason);
  return noErr;
}

ControlRef GetKeyboardFocus(WindowRef window) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return nullptr;
  // Qt remembers this widget for each window even while the window is inactive, so the answer does
  // not depend on which window is in front.
  QWidget* focused = live->Widget()->focusWidget();
  if (focused == nullptr) return nullptr;
  for (ControlRef control : live->Controls()) {
    Control* liveControl = Control::FromHandle(control);
    if (liveControl != nullptr && liveControl->Widget() == focused) return control;
  }
  return nullptr;
}

WindowRef GetUserFocusWindow() {
  if (!WindowSystemStarted()) return nullptr;
  // There may be no active window, for instance while another application is in front, or it may
  // not be one of ours. The visible window with the highest frontOrder then stands in: of 3, 7 and
  // 5 with 7 hidden, the answer is 5.
  if (Window* active = Window::FromWidget(QApplication::activeWindow())) return active;
  Window* front = nullptr;
  for (Window* window : Window::All()) {
    if (!window->Widget()->isVisible()) continue;
    if (front == nullptr || window->frontOrder > front->frontOrder) front = window;
  }
  return front;
}

}  // namespace platform::gui
