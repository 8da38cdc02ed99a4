// The system queries the windows ask: the version of the system, named entry points of
// the system's Carbon framework, and the font panel behind the show/hide font panel
// command.
#pragma once

#include "platform/MacTypes.h"
#include "strings/SystemStrings.h"

// The system version as four hexadecimal digits read as decimal ones (0x1040 is
// 10.4.0); 0 when the query fails.
SInt32 GetSystemVersion();

// The address of the entry point called name in the framework "com.apple.Carbon";
// null when the framework or the entry point is not found.
void* LookupCarbonFunction(const CFStringRef& name);

// Shows or hides the system font panel; noErr when the system has none. The entry point
// is looked up on the first call only, and its absence is remembered as well.
OSStatus ShowHideFontPanel();

// Whether the font panel is shown; false when the system has none. Looked up once, as
// ShowHideFontPanel.
bool IsFontPanelVisible();
