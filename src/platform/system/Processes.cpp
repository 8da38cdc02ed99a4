#include "platform/system/Processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform::system {

int CurrentProcessId() { return static_cast<int>(getpid()); }

bool ProcessIsAlive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH); }

}  // namespace platform::system
