#include "platform/gui/Alert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include "platform/gui/WindowManager.h"
#include "platform/gui/WindowSystem.h"

namespace platform::gui {
namespace {

// An alert while it is open, so that it can be described and answered from outside.
struct OpenAlert {
  QPointer<QMessageBox> box;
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

QMessageBox::Icon IconOf(AlertKind kind) {
  switch (kind) {
    case AlertKind::kStop:
      return QMessageBox::Critical;
    case AlertKind::kNote:
      return QMessageBox::Information;
    case AlertKind::kCaution:
      return QMessageBox::Warning;
    case AlertKind::kPlain:
      break;
  }
  return QMessageBox::NoIcon;
}

// Shows the alert and waits for its answer. Every other event is dispatched meanwhile,
// so windows underneath keep drawing and their handlers keep running.
AlertButton Run(QMessageBox& box, const AlertContent& content, WindowRef parent) {
  box.setIcon(IconOf(content.kind));
  box.setWindowTitle(ToQString(content.title));
  box.setText(ToQString(content.message));
  box.setTextFormat(Qt::PlainText);

  QString def = ToQString(content.defaultTitle);
  QAbstractButton* ok =
      def.isEmpty() ? box.addButton(QMessageBox::Ok) : box.addButton(def, QMessageBox::AcceptRole);
  QAbstractButton* cancel = nullptr;
  if (content.hasCancelButton) {
    QString title = ToQString(content.cancelTitle);
    cancel = title.isEmpty() ? box.addButton(QMessageBox::Cancel)
                             : box.addButton(title, QMessageBox::RejectRole);
  }
  if (auto* push = qobject_cast<QPushButton*>(ok)) box.setDefaultButton(push);
  box.setEscapeButton(cancel ? cancel : ok);

  OpenAlerts().push_back({&box, ok, cancel, content.kind, parent});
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
  QMessageBox box;
  box.setWindowModality(Qt::ApplicationModal);
  AlertButton hit = Run(box, content, nullptr);
  if (button) *button = hit;
  return true;
}

bool RunSheetAlert(WindowRef parent, const AlertContent& content, AlertButton* button) {
  if (parent == nullptr) parent = GetUserFocusWindow();
  QWidget* parentWidget = WidgetOfWindow(parent);
  if (parentWidget == nullptr) return false;
  QMessageBox box(parentWidget);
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
  info->message = top.box->text().toStdString();
  info->buttons.clear();
  if (top.defaultButton) info->buttons.push_back(top.defaultButton->text().toStdString());
  if (top.cancelButton) info->buttons.push_back(top.cancelButton->text().toStdString());
  info->windowModal = top.box->windowModality() == Qt::WindowModal;
  info->parent = top.parent;
  return true;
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
