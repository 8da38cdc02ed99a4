// The window system's process-wide state, for code inside platform/gui only (it
// includes Qt): the QApplication, created on first use and never before, so that a run
// without windows never needs a display; the system fonts; the widget of a window.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/gui/GuiTypes.h"
#include "platform/text/SystemString.h"

class QAccessibleInterface;

namespace platform::gui {

// Creates the QApplication (with a static argument list) on the first call and sets up
// the routing of window-system input to the windows' handlers. False when there is no
// display that can be used (QtStartup.h); then nothing is created, *reason (when given)
// says why in one line, and a later call tries again. A QApplication made by someone
// else is used as it is.
bool StartWindowSystem(std::string* reason = nullptr);
bool WindowSystemStarted();

// The top-level widget of a live window (a QDialog for a sheet); null otherwise. The
// parent to give to anything shown on top of the window.
QWidget* WidgetOfWindow(WindowRef window);

// The fonts of controls, in the proportions the windows were drawn for: text views at
// 12 points, the big system font at 13 and the small one at 11. The window system's
// standard font is the text size, so kControlFontBigSystemFont is that font at 13/12 of
// its size and kControlFontSmallSystemFont at 11/12; kControlFontSmallBoldSystemFont is
// the small one, bold; any other number is the big one, the system font proper.
QFont SystemFont(SInt16 fontNumber);

// The sizes in pixels (widths) of the icon the top-level widget shows, smallest first.
std::vector<int> WindowIconSizes(const QWidget& widget);

// Puts a sheet where it comes out of its parent window: the top edge of its frame at the
// top of the parent's content, centred across it. Both are top-level widgets.
void PlaceSheet(QWidget* sheet, const QWidget* parent);

// Deletes the widgets of disposed windows and controls that waited for the event they
// were handling to end; does nothing while a widget's own handler is on the stack, where
// they go on waiting. Called after a loop returns, after a disposal and by the test
// driver between inputs.
void DeleteDisposedWidgets();

// Hides the widget of a window or control being disposed and has it deleted once no
// widget's handler is on the stack (at once when none is).
void DisposeWidget(QWidget* widget);

// The dynamic property that gives a widget the role assistive technologies know it by (a
// QAccessible::Role as an int) where its class's own would be wrong: a document window
// is a window rather than a plain pane, a picture a graphic, a heading a heading. The
// factory gives such widgets their interface; the window system installs it at start.
inline constexpr char kAccessibleRoleProperty[] = "installerAccessibleRole";
QAccessibleInterface* AccessibleOfWidget(const QString& className, QObject* object);

// Writes picture as a PNG file whole or not at all: into a temporary file beside it that
// takes its name once written, so that a reader (another test run writing the same
// picture, say) never sees half of one. False for a null picture or a failed write.
bool SavePicture(const QPixmap& picture, const std::string& path);

// Conversions between the system string type and Qt's; a null string gives an empty
// QString.
QString ToQString(const text::StringRef& string);
text::StringRef FromQString(const QString& string);

// Brackets every call from a widget's own event handling into code that may dispose
// windows or controls, so that their widgets are deleted only after the handling ends.
void EnterWidgetHandler();
void LeaveWidgetHandler();
bool InWidgetHandler();

class WidgetHandlerScope {
 public:
  WidgetHandlerScope() { EnterWidgetHandler(); }
  ~WidgetHandlerScope() { LeaveWidgetHandler(); }
  WidgetHandlerScope(const WidgetHandlerScope&) = delete;
  WidgetHandlerScope& operator=(const WidgetHandlerScope&) = delete;
};

}  // namespace platform::gui
