/*
 * Gives the process number as a plain int through getpid.
 */
#include "platform/system/Processes.h"

#include <unistd.h>

namespace platform::system {

int CurrentProcessId() { return static_cast<int>(getpid()); }

}  // namespace platform::system
