// The closing step of a successful installation whose package asks for it: brings
// System Preferences forward on the Desktop & Screen Saver pane and clicks the pane's
// second tab. Fails quietly when the host cannot run it.
#pragma once

// The text of the closing script: eleven lines, each ended by a line feed.
extern const char kClosingScript[];

// Compiles and runs the closing script; reports nothing.
void RunClosingScript();
