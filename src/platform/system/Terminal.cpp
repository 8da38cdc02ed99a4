/*
 * Asks isatty about the standard error descriptor at each call.
 */
#include "platform/system/Terminal.h"

#include <unistd.h>

namespace platform::system {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace platform::system
