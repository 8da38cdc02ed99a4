// The requests to stop that a long command-line job gets from its user or the system
// (SIGINT, SIGTERM, SIGHUP), turned into a flag the job polls so that it can remove
// what it made before it ends. Nothing is cleaned up inside a signal handler.
#pragma once

namespace platform::system {

// From now on the three signals set the flag instead of ending the process. Reads and
// writes that a signal interrupts carry on (SA_RESTART).
void CatchInterrupts();
// The signal that asked to stop, or 0. Safe from any thread.
int InterruptSignal();
// Ends the process the way the signal would have ended it without CatchInterrupts,
// so that a shell sees the same status (128 + the signal's number).
[[noreturn]] void EndByInterrupt(int signal);

}  // namespace platform::system
