// Process numbers, so that a program can name what it leaves on disk after itself and
// tell, later, whether the one that left something is still running.
#pragma once

namespace platform::system {

int CurrentProcessId();
// False only when no process of that number exists.
bool ProcessIsAlive(int pid);

}  // namespace platform::system
