// What must hold before Qt's application object exists, for code inside platform/gui
// only: Qt takes its plugins from the bundle's own Contents/PlugIns (or, outside a
// bundle, from its own installation) and never from folders the user's environment
// names, and a display that cannot be used is found out here, with a reason, instead of
// inside Qt, which would end the process.
#pragma once

#include <string>

namespace platform::gui {

// Sets the plugin folders, clears the environment variables through which Qt would
// load plugins from elsewhere (QT_PLUGIN_PATH, QT_QPA_PLATFORM_PLUGIN_PATH, platform
// themes, style overrides, generic plugins), picks a platform plugin the bundle carries
// (Wayland when WAYLAND_DISPLAY answers, else X11 when DISPLAY is set, unless
// QT_QPA_PLATFORM names a carried one), and checks that it can be used: that its display
// accepts a connection and that the plugin loads. False, with a one-line reason in
// *reason, when windows cannot be shown here.
bool PrepareQtStart(std::string* reason);

// From here on a fatal message of Qt, which would end the process with an abort (a
// platform plugin that cannot start, a display gone since it was checked), ends the run
// the way a display that cannot be used does: one line on standard error and exit status
// 0. The other messages Qt gives until QtStartDone are held back, and given then, so
// that a start-up that fails says that one line only.
void GuardQtStart();
void QtStartDone();

}  // namespace platform::gui
