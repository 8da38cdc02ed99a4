#include "platform/gui/Alert.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowManager.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Window.h"

namespace platform::gui {
namespace {

// A message box that, given a parent, is that window's sheet: it hangs from the top of
// the parent's content, centred across it, follows the parent when it moves and has no
// title bar of its own.
class AlertBox : public QMessageBox {
 public:
  explicit AlertBox(QWidget* sheetParent) : QMessageBox(sheetParent) {
    if (sheetParent == nullptr) return;
#ifdef Q_OS_MACOS
    setWindowFlags(Qt::Sheet);
#else
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
#endif
    sheetParent->installEventFilter(this);
  }

 protected:
  // The box takes its final size as it is shown. Without a parent it stands in the
  // middle of the screen: Qt's own placement guesses at a frame and a size the box does
  // not end up with.
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    // The focus, on the default button, is seen from the start.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (parentWidget() != nullptr) {
      PlaceSheet(this, parentWidget());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect area = screen->availableGeometry();
      QRect frame = frameGeometry();
      move(area.left() + (area.width() - frame.width()) / 2,
           area.top() + (area.height() - frame.height()) / 2);
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
      PlaceSheet(this, parentWidget());
    }
    return QMessageBox::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent* event) override {
    QMessageBox::paintEvent(event);
    if (parentWidget() == nullptr) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// An alert while it is open, so that it can be described and answered from outside.
struct OpenAlert {
  QPointer<QMessageBox> box;
  QString message;
  QPointer<QAbstractButton> defaultButton;
  QPointer<QAbstractButton> cancelButton;
  AlertKind kind = AlertKind::kPlain;
  WindowRef parent = nullptr;
};

// Alerts can open inside alerts (a handler running under a sheet), so the open ones
// form a stack; the last is the topmost.
std::vector<OpenAlert>& OpenAlerts() {
  static std::vector<OpenAlert> alerts;
  return alerts;
}

QString ToQString(const text::StringRef& s) {
  if (!s) return QString();
  return QString::fromUtf16(s->Units().data(), static_cast<qsizetype>(s->Units().size()));
}

// The icon of an alert's kind, drawn at side x side on a screen of the given pixel ratio:
// a triangle with an exclamation mark for a caution, a circle with a cross for a stop, with
// an "i" for a note. Shapes only, so that it is sharp at any scale and needs no font.
QPixmap DrawnIcon(AlertKind kind, int side, qreal ratio) {
  QPixmap pixmap(QSize(side, side) * ratio);
  pixmap.fill(Qt::transparent);
  pixmap.setDevicePixelRatio(ratio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = side;
  painter.setPen(Qt::NoPen);
  if (kind == AlertKind::kCaution) {
    painter.setBrush(QColor(0xF5, 0xB8, 0x00));
    const QPointF corners[] = {{s / 2, s * 0.06}, {s * 0.97, s * 0.92}, {s * 0.03, s * 0.92}};
    painter.drawPolygon(corners, 3);
    painter.setBrush(QColor(0x22, 0x22, 0x22));
    painter.drawRoundedRect(QRectF(s * 0.45, s * 0.33, s * 0.10, s * 0.34), s * 0.04, s * 0.04);
    painter.drawEllipse(QRectF(s * 0.445, s * 0.73, s * 0.11, s * 0.11));
    return pixmap;
  }
  painter.setBrush(kind == AlertKind::kStop ? QColor(0xD3, 0x2F, 0x2F) : QColor(0x1E, 0x6F, 0xD9));
  painter.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
  painter.setBrush(Qt::white);
  if (kind == AlertKind::kStop) {
    painter.translate(s / 2, s / 2);
    for (int turn : {45, 90}) {
      painter.rotate(turn);
      painter.drawRoundedRect(QRectF(-s * 0.27, -s * 0.06, s * 0.54, s * 0.12), s * 0.04, s * 0.04);
    }
  } else {
    painter.drawEllipse(QRectF(s * 0.435, s * 0.2, s * 0.13, s * 0.13));
    painter.drawRoundedRect(QRectF(s * 0.44, s * 0.4, s * 0.12, s * 0.4), s * 0.04, s * 0.04);
  }
  return pixmap;
}

// The icon of the alert's kind at the screen's scale: the desktop's icon theme's, else
// the style's, when either has it in enough pixels; drawn otherwise, since a smaller one
// would be shown blurred. Null for a plain alert.
QPixmap IconOf(AlertKind kind, const QWidget& box) {
  const char* themeName = nullptr;
  QStyle::StandardPixmap standard = QStyle::SP_MessageBoxInformation;
  switch (kind) {
    case AlertKind::kStop:
      themeName = "dialog-error";
      standard = QStyle::SP_MessageBoxCritical;
      break;
    case AlertKind::kNote:
      themeName = "dialog-information";
      break;
    case AlertKind::kCaution:
      themeName = "dialog-warning";
      standard = QStyle::SP_MessageBoxWarning;
      break;
    case AlertKind::kPlain:
      return QPixmap();
  }
  const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
  const qreal ratio = std::max<qreal>(1, box.devicePixelRatioF());
  const int pixels = static_cast<int>(std::ceil(side * ratio));
  for (const QIcon& icon : {QIcon::fromTheme(QString::fromLatin1(themeName)),
                            box.style()->standardIcon(standard, nullptr, &box)}) {
    if (icon.isNull()) continue;
    QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
    if (!pixmap.isNull() && pixmap.width() >= pixels && pixmap.height() >= pixels) return pixmap;
  }
  return DrawnIcon(kind, side, ratio);
}

// Shows the alert and waits for its answer. Every other event is dispatched meanwhile,
// so windows underneath keep drawing and their handlers keep running.
AlertButton Run(QMessageBox& box, const AlertContent& content, WindowRef parent) {
  const QPixmap icon = IconOf(content.kind, box);
  if (!icon.isNull()) box.setIconPixmap(icon);
  box.setTextFormat(Qt::PlainText);
  // The title leads the alert's own text, in bold, with the message under it: a sheet
  // has no title bar to show it, and a window manager may give none either.
  QString title = ToQString(content.title);
  QString message = ToQString(content.message);
  box.setWindowTitle(title);
  if (title.isEmpty()) {
    box.setText(message);
  } else {
    box.setText(title);
    box.setInformativeText(message);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      QFont bold = SystemFont(kControlFontBigSystemFont);
      bold.setBold(true);
      label->setFont(bold);
    }
    // The box is as wide as its first line asks; a short title would squeeze the message
    // into a narrow column.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
      label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 45);
    }
  }

  QString def = ToQString(content.defaultTitle);
  QAbstractButton* ok =
      def.isEmpty() ? box.addButton(QMessageBox::Ok) : box.addButton(def, QMessageBox::AcceptRole);
  QAbstractButton* cancel = nullptr;
  if (content.hasCancelButton) {
    QString title = ToQString(content.cancelTitle);
    cancel = title.isEmpty() ? box.addButton(QMessageBox::Cancel)
                             : box.addButton(title, QMessageBox::RejectRole);
  }
  // Buttons read as every other button of the program: a title and no icon, whatever the
  // style gives the standard ones. Return presses the default button wherever the focus
  // is, Space the focused one, Escape the cancel one (the only one when it is alone).
  for (QAbstractButton* button : box.buttons()) {
    button->setIcon(QIcon());
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
  }
  if (auto* push = qobject_cast<QPushButton*>(ok)) box.setDefaultButton(push);
  box.setEscapeButton(cancel ? cancel : ok);

  OpenAlerts().push_back({&box, message, ok, cancel, content.kind, parent});
  box.exec();
  OpenAlerts().pop_back();

  QAbstractButton* hit = box.clickedButton();
  if (hit != nullptr && hit == ok) return AlertButton::kDefault;
  if (hit != nullptr && hit == cancel) return AlertButton::kCancel;
  return AlertButton::kNone;
}

}  // namespace

bool RunAlert(const AlertContent& content, AlertButton* button) {
  if (!StartWindowSystem()) return false;
  AlertBox box(nullptr);
  box.setWindowModality(Qt::ApplicationModal);
  AlertButton hit = Run(box, content, nullptr);
  if (button) *button = hit;
  return true;
}

bool RunSheetAlert(WindowRef parent, const AlertContent& content, AlertButton* button) {
  if (parent == nullptr) parent = GetUserFocusWindow();
  Window* live = Window::FromHandle(parent);
  if (live == nullptr || live->Widget() == nullptr) return false;
  // A window that shows a sheet is answered through it: the alert comes out of that
  // sheet, which keeps both the sheet and the window from input until it is answered.
  live = live->TopSheet();
  parent = live->Handle();
  QWidget* parentWidget = live->Widget();
  AlertBox box(parentWidget);
  box.setWindowModality(Qt::WindowModal);
  AlertButton hit = Run(box, content, parent);
  if (button) *button = hit;
  return true;
}

bool GetOpenAlert(OpenAlertInfo* info) {
  auto& alerts = OpenAlerts();
  if (alerts.empty() || alerts.back().box.isNull()) return false;
  const OpenAlert& top = alerts.back();
  if (info == nullptr) return true;
  info->kind = top.kind;
  info->title = top.box->windowTitle().toStdString();
  info->message = top.message.toStdString();
  info->shownText = top.box->text().toStdString();
  if (!top.box->informativeText().isEmpty()) {
    info->shownText += "\n" + top.box->informativeText().toStdString();
  }
  info->buttons.clear();
  if (top.defaultButton) info->buttons.push_back(top.defaultButton->text().toStdString());
  if (top.cancelButton) info->buttons.push_back(top.cancelButton->text().toStdString());
  info->buttonsHaveIcons = false;
  const QPixmap icon = top.box->iconPixmap();
  info->iconSide =
      icon.isNull() ? 0 : static_cast<int>(std::lround(icon.deviceIndependentSize().width()));
  info->iconDevicePixels = icon.isNull() ? 0 : icon.width();
  info->windowIconSizes = WindowIconSizes(*top.box);
  info->focusedButton.clear();
  for (QAbstractButton* b : top.box->buttons()) {
    if (!b->icon().isNull()) info->buttonsHaveIcons = true;
    if (b == top.box->focusWidget()) info->focusedButton = b->text().toStdString();
  }
  info->focusShown = top.box->testAttribute(Qt::WA_KeyboardFocusChange);
  info->windowModal = top.box->windowModality() == Qt::WindowModal;
  info->parent = top.parent;
  QRect frame = top.box->frameGeometry();
  info->bounds =
      Rect{static_cast<SInt16>(frame.top()), static_cast<SInt16>(frame.left()),
           static_cast<SInt16>(frame.bottom() + 1), static_cast<SInt16>(frame.right() + 1)};
  return true;
}

bool RenderOpenAlertToPng(const std::string& path) {
  auto& alerts = OpenAlerts();
  if (alerts.empty() || alerts.back().box.isNull()) return false;
  QPixmap picture = alerts.back().box->grab();
  return SavePicture(picture, path);
}

bool PressOpenAlertButton(AlertButton button) {
  auto& alerts = OpenAlerts();
  if (alerts.empty() || alerts.back().box.isNull()) return false;
  const OpenAlert& top = alerts.back();
  QAbstractButton* target = button == AlertButton::kDefault  ? top.defaultButton.data()
                            : button == AlertButton::kCancel ? top.cancelButton.data()
                                                             : nullptr;
  if (target == nullptr) return false;
  target->click();
  return true;
}

}  // namespace platform::gui
