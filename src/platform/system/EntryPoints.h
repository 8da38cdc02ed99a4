// Named entry points of the system's frameworks, looked up at run time. Only the entry
// points this layer really implements are found; the font panel functions
// (FPShowHideFontPanel, FPIsFontPanelVisible) are not provided on this platform, so
// callers take their "not available" way.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace platform::system {

// The address of the entry point called name in the framework bundle with the given
// identifier; null when either is unknown.
void* LookupEntryPoint(const std::string& bundleIdentifier, const std::string& name);

// The one entry point provided: the system query "Gestalt" of the framework
// "com.apple.Carbon", answering the selector 'sysv' with GetSystemVersion. Any other
// selector, or a failed version query, gives -5551 (no such selector) or -5550.
extern "C" OSErr PlatformGestalt(OSType selector, SInt32* response);

}  // namespace platform::system
