// The control services: push buttons, static texts, progress bars and user panes inside
// a window, their identification (command ID, ControlID, reference), geometry, state and
// content. Free of Qt; each control is a Qt widget in its window.
//
// Controls live in the content of their window, at bounds given in window coordinates
// (top-left of the content is 0, 0). A new control is visible and active. Disposing the
// window disposes its controls. Every operation does nothing on a handle that is null,
// disposed or was never a control, and answers errInvalidControlRef (or false, 0, null)
// for it; likewise creation in an invalid window answers errInvalidWindowRef.
//
// What each kind is on this platform: a push button is a QPushButton; a static text a
// word-wrapped QLabel aligned top-left; a progress bar a determinate QProgressBar that
// shows no text; a user pane a plain widget that code of this layer can fill or
// replace (see Control.h) and that paints nothing itself.
#pragma once

#include <vector>

#include "platform/gui/GuiTypes.h"
#include "platform/text/SystemString.h"

namespace platform::gui {

// A null title or text gives an empty one.
OSStatus CreatePushButtonControl(WindowRef window, const Rect* bounds, const text::StringRef& title,
                                 ControlRef* outControl);
// A null style leaves the default font.
OSStatus CreateStaticTextControl(WindowRef window, const Rect* bounds, const text::StringRef& text,
                                 const ControlFontStyleRec* style, ControlRef* outControl);
// A determinate bar with the given value and range (the value is kept inside the range).
OSStatus CreateProgressBarControl(WindowRef window, const Rect* bounds, SInt32 value,
                                  SInt32 minimum, SInt32 maximum, bool indeterminate,
                                  ControlRef* outControl);
// A check box, unchecked: its value is 1 when checked, 0 when not (a click toggles it,
// then reports the hit as a push button's does).
OSStatus CreateCheckBoxControl(WindowRef window, const Rect* bounds, const text::StringRef& title,
                               ControlRef* outControl);
// features are stored and reported back; the pane behaves the same whatever they are.
OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32 features,
                               ControlRef* outControl);

OSStatus DisposeControl(ControlRef control);
bool IsValidControlHandle(ControlRef control);

WindowRef GetControlOwner(ControlRef control);
// Every live control of the window, in order of creation; empty for an invalid window.
std::vector<ControlRef> GetWindowControls(WindowRef window);

// Identification. The reference is the owner's own pointer, never looked at here.
OSStatus SetControlReference(ControlRef control, void* reference);
void* GetControlReference(ControlRef control);
OSStatus SetControlCommandID(ControlRef control, UInt32 commandID);
OSStatus SetControlID(ControlRef control, const ControlID* id);
OSStatus GetControlID(ControlRef control, ControlID* outID);
// The first control of the window (in order of creation) whose ControlID has both the
// signature and the id; errUnknownControl when there is none.
OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl);

// Geometry in window coordinates.
OSStatus GetControlBounds(ControlRef control, Rect* outBounds);
OSStatus SetControlBounds(ControlRef control, const Rect* bounds);
OSStatus MoveControl(ControlRef control, SInt16 left, SInt16 top);
OSStatus SizeControl(ControlRef control, SInt16 width, SInt16 height);

// Drawing, state and visibility. Visibility is the control's own flag: a visible
// control of a hidden window reports true.
OSStatus Draw1Control(ControlRef control);
OSStatus ActivateControl(ControlRef control);
OSStatus DeactivateControl(ControlRef control);
bool IsControlActive(ControlRef control);
OSStatus ShowControl(ControlRef control);
OSStatus HideControl(ControlRef control);
bool IsControlVisible(ControlRef control);

// Fonts: replaces the whole style. The window system's standard font is the size of the
// text in text views; kControlFontBigSystemFont is a size above it (13 to 12),
// kControlFontSmallSystemFont a size below (11 to 12).
OSStatus SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style);

// The rectangle (at the control's own top-left corner) a control needs to show all of
// its content in its current font: a push button's or check box's title on one line with
// the style's margins (and the box), at least the control's current height; a static
// text wrapped at its current width, which stays. Other kinds answer their current
// bounds.
OSStatus GetBestControlRect(ControlRef control, Rect* outRect);

// Content. The title of a push button; the text of a static text (SetControlTitle on a
// static text sets its text). paramErr for a null title or a control without text.
OSStatus SetControlTitleWithCFString(ControlRef control, const text::StringRef& title);
// The text of a static text; paramErr for other kinds or a null text.
OSStatus SetStaticTextText(ControlRef control, const text::StringRef& text);

// Values. The value always stays inside the range: setting a limit moves the other
// limit when they would cross, then the value is brought inside. The 16-bit forms
// set the same limits. A progress bar shows the value; other kinds only keep it.
OSStatus SetControl32BitValue(ControlRef control, SInt32 value);
SInt32 GetControl32BitValue(ControlRef control);
SInt32 GetControl32BitMinimum(ControlRef control);
SInt32 GetControl32BitMaximum(ControlRef control);
OSStatus SetControlMinimum(ControlRef control, SInt16 minimum);
OSStatus SetControlMaximum(ControlRef control, SInt16 maximum);

}  // namespace platform::gui
