// Start and end of the text engine behind the read-only text views. The views stand on
// the window system's own text widgets, which need no engine of their own, so both
// calls do nothing; they stay as the points where a run brings text display up and
// down, and they never start the window system.
#pragma once

namespace platform::gui {

// Called before any window exists. Always true.
bool InitTextEngine();

// Called once the last text view is no longer shown.
void TerminateTextEngine();

}  // namespace platform::gui
