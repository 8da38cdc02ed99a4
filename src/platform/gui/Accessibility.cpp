/*
 * Carries accessible names and the heading role from the program's controls to Qt. The control
 * setters find the live Control behind a handle and store the name or the role on its widget. When
 * AccessibleOfWidget is asked for an interface, it reads the role back from
 * kAccessibleRoleProperty, which is how SetControlIsHeading reaches it.
 */
#include "platform/gui/Accessibility.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>

#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Control.h"

namespace platform::gui {

namespace {

// A heading: a label that says what it shows, under the heading role.
class HeadingAccessible : public QAccessibleWidget {
 public:
  explicit HeadingAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      // A name set through SetControlAccessibleName wins over the label's own text.
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? static_cast<QLabel*>(widget())->text() : name;
    }
    return QAccessibleWidget::text(kind);
  }
};

}  // namespace

QAccessibleInterface* AccessibleOfWidget(const QString& /*className*/, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  const QVariant role = widget->property(kAccessibleRoleProperty);
  // Null leaves the widget to Qt's other accessibility factories.
  if (!role.isValid()) return nullptr;
  const auto accessibleRole = static_cast<QAccessible::Role>(role.toInt());
  if (accessibleRole == QAccessible::Heading) {
    // HeadingAccessible casts its widget to QLabel without asking, so other widgets must be
    // stopped here.
    auto* label = qobject_cast<QLabel*>(widget);
    return label != nullptr ? new HeadingAccessible(label) : nullptr;
  }
  return new QAccessibleWidget(widget, accessibleRole);
}

void SetApplicationName(const text::StringRef& name) {
  if (name) QCoreApplication::setApplicationName(ToQString(name));
}

OSStatus SetControlAccessibleName(ControlRef control, const text::StringRef& name) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (!name) return paramErr;
  live->Widget()->setAccessibleName(ToQString(name));
  return noErr;
}

OSStatus SetControlIsHeading(ControlRef control, bool heading) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (live->Kind() != kControlKindStaticText) return paramErr;
  // An invalid QVariant removes the property, so that role.isValid() fails in AccessibleOfWidget
  // and the text is plain again.
  live->Widget()->setProperty(
      kAccessibleRoleProperty,
      heading ? QVariant(static_cast<int>(QAccessible::Heading)) : QVariant());
  return noErr;
}

}  // namespace platform::gui
