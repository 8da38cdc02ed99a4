// What the windows tell assistive technologies (screen readers, through the desktop's
// accessibility bus) beyond what they show: the application's name, the names of
// controls whose content does not say what they are, and which texts are headings.
// Windows are named by their titles. Free of Qt.
#pragma once

#include "platform/gui/GuiTypes.h"
#include "platform/text/SystemString.h"

namespace platform::gui {

// The application's name as the desktop and assistive technologies give it (the
// bundle's name); without it, the executable's. May be called before the window system
// starts.
void SetApplicationName(const text::StringRef& name);

// The name a screen reader speaks for a control: a picture, a progress bar. paramErr for
// a null name; errInvalidControlRef for an invalid control.
OSStatus SetControlAccessibleName(ControlRef control, const text::StringRef& name);

// Makes a static text the heading of its window (a screen reader's heading navigation
// finds it), or a plain text again. paramErr for other kinds of control.
OSStatus SetControlIsHeading(ControlRef control, bool heading);

}  // namespace platform::gui
