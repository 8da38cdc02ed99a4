/*
 * Start and end calls that keep no state and need no pairing.
 */
#include "platform/gui/TextEngine.h"

namespace platform::gui {

bool InitTextEngine() { return true; }

void TerminateTextEngine() {}

}  // namespace platform::gui
