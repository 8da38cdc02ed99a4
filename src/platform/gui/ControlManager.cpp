/*
 * Wraps Qt widgets behind handles and status codes. A creator checks its pointers, resolves the
 * window, builds a widget, ties it to a kind tag through Control::Create, fills in the Control's
 * fields and ends in Finish. Functions that take an existing control resolve its handle through
 * Control::FromHandle before touching it, directly or by way of another function here. State lives
 * in two places: title, range, value, font style and identification are fields of the Control,
 * while geometry, enabled state and visibility are read from the widget itself. A setter for text
 * therefore has to update both sides.
 */
#include "platform/gui/ControlManager.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "platform/gui/TestDriver.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Control.h"
#include "platform/gui/detail/Window.h"

namespace platform::gui {

namespace {

// A button title is plain text: '&' would otherwise mark a shortcut letter.
QString ButtonText(const text::StringRef& title) {
  // "Save & Quit" becomes "Save && Quit", which Qt draws with a single '&'. Only the widget gets
  // the doubled form; Control::title keeps the caller's string.
  return ToQString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The common end of the creators. The font is applied here, so a style has to be in
// control->fontStyle before the call. *outControl is written only on success; after an error the
// caller's variable still holds what it held before.
OSStatus Finish(Control* control, ControlRef* outControl) {
  if (control == nullptr) return errInvalidWindowRef;
  control->ApplyFont();
  *outControl = control;
  return noErr;
}

// Tests the pointer only: a rectangle whose right is less than its left passes and goes on to
// Control::Create.
bool ValidBounds(const Rect* bounds) { return bounds != nullptr; }

// A check box that the whole of its row toggles, not only its box and title.
class RowCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // QAbstractButton asks this whether a mouse position counts as on the button. Both the position
  // and rect() are in the widget's own coordinates, so no mapping is needed.
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

}  // namespace

OSStatus CreatePushButtonControl(WindowRef window, const Rect* bounds, const text::StringRef& title,
                                 ControlRef* outControl) {
  // The creators test their pointers before the window, so a call with null bounds and a dead
  // window answers paramErr. The functions on existing controls go the other way round: handle
  // first, then pointers.
  if (!ValidBounds(bounds) || outControl == nullptr) return paramErr;
  Window* owner = Window::FromHandle(window);
  if (owner == nullptr) return errInvalidWindowRef;
  auto* button = new QPushButton(ButtonText(title));
  // Return presses the window's default button only, never the focused one.
  button->setAutoDefault(false);
  Control* control = Control::Create(owner, kControlKindPushButton, *bounds, button);
  if (control == nullptr) return errInvalidWindowRef;
  // A null title is stored as an empty string, so CopyControlTitleAsCFString hands back a string
  // object for a button created without a title.
  control->title = title ? title : text::MakeString(std::u16string());
  // The button is also the connection's context object, so Qt drops the connection when the button
  // is destroyed and the captured Control pointer is not used through it afterwards.
  QObject::connect(button, &QAbstractButton::clicked, button, [control] {
    WidgetHandlerScope scope;
    control->ReportHit();
  });
  return Finish(control, outControl);
}

OSStatus CreateCheckBoxControl(WindowRef window, const Rect* bounds, const text::StringRef& title,
                               ControlRef* outControl) {
  if (!ValidBounds(bounds) || outControl == nullptr) return paramErr;
  Window* owner = Window::FromHandle(window);
  if (owner == nullptr) return errInvalidWindowRef;
  auto* box = new RowCheckBox(ToQString(title));
  Control* control = Control::Create(owner, kControlKindCheckBox, *bounds, box);
  if (control == nullptr) return errInvalidWindowRef;
  control->title = title ? title : text::MakeString(std::u16string());
  control->minimum = 0;
  control->maximum = 1;
  control->value = 0;
  // clicked comes from the user or from click(), not from setChecked(), so changing the check
  // state in code reports no hit. The value is stored before ReportHit so that a handler reading
  // GetControl32BitValue sees the new state: 1 right after the box is checked.
  QObject::connect(box, &QAbstractButton::clicked, box, [control](bool checked) {
    WidgetHandlerScope scope;
    control->value = checked ? 1 : 0;
    control->ReportHit();
  });
  return Finish(control, outControl);
}

OSStatus CreateStaticTextControl(WindowRef window, const Rect* bounds, const text::StringRef& text,
                                 const ControlFontStyleRec* style, ControlRef* outControl) {
  if (!ValidBounds(bounds) || outControl == nullptr) return paramErr;
  Window* owner = Window::FromHandle(window);
  if (owner == nullptr) return errInvalidWindowRef;
  auto* label = new QLabel;
  // Without this QLabel guesses the format, and text that looks like markup would be rendered as
  // rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText(ToQString(text));
  Control* control = Control::Create(owner, kControlKindStaticText, *bounds, label);
  if (control == nullptr) return errInvalidWindowRef;
  control->title = text ? text : text::MakeString(std::u16string());
  // Has to come before Finish, whose ApplyFont is the only one on this path; set later, the style
  // would be stored but not applied.
  if (style != nullptr) control->fontStyle = *style;
  return Finish(control, outControl);
}

OSStatus CreateProgressBarControl(WindowRef window, const Rect* bounds, SInt32 value,
                                  SInt32 minimum, SInt32 maximum, bool indeterminate,
                                  ControlRef* outControl) {
  if (!ValidBounds(bounds) || outControl == nullptr) return paramErr;
  Window* owner = Window::FromHandle(window);
  if (owner == nullptr) return errInvalidWindowRef;
  auto* bar = new QProgressBar;
  bar->setTextVisible(false);
  bar->setOrientation(Qt::Horizontal);
  Control* control = Control::Create(owner, kControlKindProgressBar, *bounds, bar);
  if (control == nullptr) return errInvalidWindowRef;
  control->minimum = minimum;
  // Crossed limits collapse onto the minimum: 10 and 5 give the range 10 to 10.
  // SetControl32BitMaximum settles the same conflict the other way, by moving the minimum.
  control->maximum = std::max(minimum, maximum);
  control->value = value;
  control->indeterminate = indeterminate;
  // The bar itself gets no range or value in this function, so the four fields are filled in first
  // and handed over by this one call.
  control->ApplyRange();
  return Finish(control, outControl);
}

OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32 features,
                               ControlRef* outControl) {
  if (!ValidBounds(bounds) || outControl == nullptr) return paramErr;
  Window* owner = Window::FromHandle(window);
  if (owner == nullptr) return errInvalidWindowRef;
  Control* control = Control::Create(owner, kControlKindUserPane, *bounds, new QWidget);
  if (control == nullptr) return errInvalidWindowRef;
  control->features = features;
  return Finish(control, outControl);
}

OSStatus DisposeControl(ControlRef control) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  // The handle counts as dead from here on; nothing may use live after this call.
  live->Dispose();
  return noErr;
}

bool IsValidControlHandle(ControlRef control) { return Control::FromHandle(control) != nullptr; }

// The 0 for a dead handle is no error code; IsValidControlHandle gives the plain answer.
OSType GetControlKind(ControlRef control) {
  Control* live = Control::FromHandle(control);
  return live != nullptr ? live->Kind() : 0;
}

WindowRef GetControlOwner(ControlRef control) {
  Control* live = Control::FromHandle(control);
  return live != nullptr ? live->Owner() : nullptr;
}

// The list is returned by value, so a caller may dispose controls while walking it. Handles in it
// can die meanwhile and need checking again before use.
std::vector<ControlRef> GetWindowControls(WindowRef window) {
  Window* live = Window::FromHandle(window);
  return live != nullptr ? live->Controls() : std::vector<ControlRef>();
}

OSStatus SetControlReference(ControlRef control, void* reference) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  live->reference = reference;
  return noErr;
}

// Null means either a dead handle or a reference that is null itself.
void* GetControlReference(ControlRef control) {
  Control* live = Control::FromHandle(control);
  return live != nullptr ? live->reference : nullptr;
}

OSStatus SetControlCommandID(ControlRef control, UInt32 commandID) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  live->commandID = commandID;
  return noErr;
}

OSStatus GetControlCommandID(ControlRef control, UInt32* outCommandID) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (outCommandID == nullptr) return paramErr;
  *outCommandID = live->commandID;
  return noErr;
}

OSStatus SetControlID(ControlRef control, const ControlID* id) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (id == nullptr) return paramErr;
  live->id = *id;
  return noErr;
}

OSStatus GetControlID(ControlRef control, ControlID* outID) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (outID == nullptr) return paramErr;
  *outID = live->id;
  return noErr;
}

// A linear search in which both fields must match: {signature S, id 2} does not find {S, 1}.
// Identifiers are not kept unique by SetControlID, so among duplicates the first in the window's
// list wins. *outControl stays untouched when nothing matches.
OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl) {
  Window* live = Window::FromHandle(window);
  if (live == nullptr) return errInvalidWindowRef;
  if (id == nullptr || outControl == nullptr) return paramErr;
  std::vector<ControlRef> controls = live->Controls();
  for (ControlRef control : controls) {
    // Handles that no longer resolve are passed over, since the next line reads the control's
    // fields directly.
    if (Control::FromHandle(control) == nullptr) continue;
    if (control->id.signature == id->signature && control->id.id == id->id) {
      *outControl = control;
      return noErr;
    }
  }
  return errUnknownControl;
}

OSStatus GetControlBounds(ControlRef control, Rect* outBounds) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (outBounds == nullptr) return paramErr;
  // Bottom and right are built from the size because a Rect's are exclusive, while QRect::bottom()
  // is the last row inside. Top 10 and height 20 give bottom 30, where QRect::bottom() would say
  // 29.
  QRect g = live->Widget()->geometry();
  *outBounds =
      Rect{static_cast<SInt16>(g.top()), static_cast<SInt16>(g.left()),
           static_cast<SInt16>(g.top() + g.height()), static_cast<SInt16>(g.left() + g.width())};
  return noErr;
}

OSStatus SetControlBounds(ControlRef control, const Rect* bounds) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (bounds == nullptr) return paramErr;
  // The 16-bit edges are promoted to int before the subtraction, so it cannot overflow. An
  // inverted rectangle gives an empty control: left 50 and right 40 make width 0, still placed at
  // 50.
  live->Widget()->setGeometry(bounds->left, bounds->top, std::max(0, bounds->right - bounds->left),
                              std::max(0, bounds->bottom - bounds->top));
  return noErr;
}

OSStatus MoveControl(ControlRef control, SInt16 left, SInt16 top) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  live->Widget()->move(left, top);
  return noErr;
}

OSStatus SizeControl(ControlRef control, SInt16 width, SInt16 height) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  // The explicit <int> is needed because the literal 0 and an SInt16 would deduce different types.
  // Negative sizes become 0; the position stays.
  live->Widget()->resize(std::max<int>(0, width), std::max<int>(0, height));
  return noErr;
}

OSStatus Draw1Control(ControlRef control) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  // update() only schedules a paint for the event loop, and Qt merges repeated requests. Nothing
  // has been drawn yet when this returns.
  live->Widget()->update();
  return noErr;
}

OSStatus ActivateControl(ControlRef control) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  live->Widget()->setEnabled(true);
  return noErr;
}

OSStatus DeactivateControl(ControlRef control) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  live->Widget()->setEnabled(false);
  return noErr;
}

bool IsControlActive(ControlRef control) {
  Control* live = Control::FromHandle(control);
  // Qt's isEnabled() also depends on the ancestors: a control inside a disabled parent reports
  // false even after ActivateControl.
  return live != nullptr && live->Widget()->isEnabled();
}

OSStatus ShowControl(ControlRef control) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  live->Widget()->show();
  return noErr;
}

OSStatus HideControl(ControlRef control) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  live->Widget()->hide();
  return noErr;
}

bool IsControlVisible(ControlRef control) {
  Control* live = Control::FromHandle(control);
  // isVisible() would also require every ancestor to be shown; isHidden() does not, which lets a
  // shown control in a hidden window count as visible.
  return live != nullptr && !live->Widget()->isHidden();
}

OSStatus SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (style == nullptr) return paramErr;
  // The stored style is overwritten, not merged, so a caller changing one field should start from
  // GetControlFontStyle.
  live->fontStyle = *style;
  live->ApplyFont();
  return noErr;
}

OSStatus GetControlFontStyle(ControlRef control, ControlFontStyleRec* outStyle) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (outStyle == nullptr) return paramErr;
  *outStyle = live->fontStyle;
  return noErr;
}

double GetControlFontPointSize(ControlRef control) {
  Control* live = Control::FromHandle(control);
  // Qt answers -1 here for a font whose size was set in pixels; GetControlFontPixelSize works for
  // both.
  return live != nullptr ? live->Widget()->font().pointSizeF() : 0;
}

int GetControlFontPixelSize(ControlRef control) {
  Control* live = Control::FromHandle(control);
  // QFontInfo describes the font actually matched, so it has a pixel size even when the size was
  // set in points, where QFont::pixelSize() would give -1.
  return live != nullptr ? QFontInfo(live->Widget()->font()).pixelSize() : 0;
}

// Only measures; the control keeps its size until the caller passes the result to SetControlBounds
// or SizeControl.
OSStatus GetBestControlRect(ControlRef control, Rect* outRect) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (outRect == nullptr) return paramErr;
  QWidget* widget = live->Widget();
  const QRect g = widget->geometry();
  int width = g.width();
  int height = g.height();
  if (live->Kind() == kControlKindPushButton || live->Kind() == kControlKindCheckBox) {
    const QSize hint = widget->sizeHint();
    width = hint.width();
    // The width may shrink to the hint but the height may not: a 200 by 20 button with a hint of
    // 90 by 26 answers 90 by 26, and with a hint of 90 by 18 it answers 90 by 20.
    height = std::max(height, hint.height());
  } else if (live->Kind() == kControlKindStaticText) {
    height = static_cast<QLabel*>(widget)->heightForWidth(width);
  }
  *outRect = Rect{static_cast<SInt16>(g.top()), static_cast<SInt16>(g.left()),
                  static_cast<SInt16>(g.top() + height), static_cast<SInt16>(g.left() + width)};
  return noErr;
}

OSStatus SetControlTitleWithCFString(ControlRef control, const text::StringRef& title) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  if (!title) return paramErr;
  // The casts rely on the kind tag that each creator pairs with its widget class; a new kind with
  // text needs its own branch. The widget is not resized to fit the new text.
  if (live->Kind() == kControlKindPushButton) {
    static_cast<QPushButton*>(live->Widget())->setText(ButtonText(title));
  } else if (live->Kind() == kControlKindStaticText) {
    static_cast<QLabel*>(live->Widget())->setText(ToQString(title));
  } else if (live->Kind() == kControlKindCheckBox) {
    static_cast<QCheckBox*>(live->Widget())->setText(ToQString(title));
  } else {
    return paramErr;
  }
  // Reached only for kinds that show text, so a refused call leaves the stored title as it was.
  live->title = title;
  return noErr;
}

text::StringRef CopyControlTitleAsCFString(ControlRef control) {
  Control* live = Control::FromHandle(control);
  return live != nullptr ? live->title : nullptr;
}

OSStatus SetStaticTextText(ControlRef control, const text::StringRef& text) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  // Narrows the kinds that SetControlTitleWithCFString accepts to static text; a null text is
  // refused there.
  if (live->Kind() != kControlKindStaticText) return paramErr;
  return SetControlTitleWithCFString(control, text);
}

OSStatus SetControl32BitValue(ControlRef control, SInt32 value) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  live->value = value;
  // Every change of value or limits ends in ApplyRange, after the fields are consistent with each
  // other.
  live->ApplyRange();
  return noErr;
}

SInt32 GetControl32BitValue(ControlRef control) {
  Control* live = Control::FromHandle(control);
  return live != nullptr ? live->value : 0;
}

OSStatus SetControl32BitMinimum(ControlRef control, SInt32 minimum) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  live->minimum = minimum;
  // Keeps minimum <= maximum before the range is applied: with 0 to 100, a new minimum of 150
  // gives 150 to 150.
  if (live->maximum < minimum) live->maximum = minimum;
  live->ApplyRange();
  return noErr;
}

SInt32 GetControl32BitMinimum(ControlRef control) {
  Control* live = Control::FromHandle(control);
  return live != nullptr ? live->minimum : 0;
}

OSStatus SetControl32BitMaximum(ControlRef control, SInt32 maximum) {
  Control* live = Control::FromHandle(control);
  if (live == nullptr) return errInvalidControlRef;
  live->maximum = maximum;
  // The mirror case: with 10 to 100, a new maximum of 5 gives 5 to 5.
  if (live->minimum > maximum) live->minimum = maximum;
  live->ApplyRange();
  return noErr;
}

SInt32 GetControl32BitMaximum(ControlRef control) {
  Control* live = Control::FromHandle(control);
  return live != nullptr ? live->maximum : 0;
}

OSStatus SetControlMinimum(ControlRef control, SInt16 minimum) {
  // Widening to 32 bits keeps the sign, so -5 stays -5.
  return SetControl32BitMinimum(control, minimum);
}

OSStatus SetControlMaximum(ControlRef control, SInt16 maximum) {
  return SetControl32BitMaximum(control, maximum);
}

UInt32 GetUserPaneFeatures(ControlRef control) {
  Control* live = Control::FromHandle(control);
  // 0 stands for a dead handle, a control of another kind and a pane created with no features
  // alike.
  return live != nullptr && live->Kind() == kControlKindUserPane ? live->features : 0;
}

}  // namespace platform::gui
