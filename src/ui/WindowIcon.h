// The icon the windows show: the bundle's own (CFBundleIconFile in Info.plist, an icon
// family, as the builder's --icon makes it).
#pragma once

// Gives every window, sheet and alert from now on the PNG images of the bundle's icon
// family, one per size. False, with the windows showing the desktop's default icon, when
// the window system has not started, the bundle names no icon, or the file is not an
// icon family holding a PNG image that decodes (a damaged image is left out).
bool SetBundleWindowIcon();
