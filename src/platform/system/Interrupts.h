// The requests to stop that a long job gets from its user or the system (SIGINT,
// SIGTERM, SIGHUP), turned into a flag the job polls, so that it can finish or undo
// what it is making before it ends. Nothing is cleaned up inside a signal handler; the
// first signal that arrives is the one kept.
#pragma once

#include <functional>
#include <thread>

namespace platform::system {

// From now on the three signals set the flag instead of ending the process. Reads and
// writes that a signal interrupts carry on (SA_RESTART).
void CatchInterrupts();
// The signal that asked to stop, or 0. Safe from any thread.
int InterruptSignal();
// Ends the process the way the signal would have ended it without CatchInterrupts,
// so that a shell sees the same status (128 + the signal's number).
[[noreturn]] void EndByInterrupt(int signal);

// The signals caught for a while, the time the catalog is being changed: made, the
// guard clears the flag and catches the signals (one that was ignored stays ignored);
// gone, it puts their own handling back and delivers the signal that arrived again,
// so the process ends as that signal ends it. Not copyable.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// A thread that runs work with the three signals blocked, so that they always reach
// the thread that polls the flag.
std::thread StartThreadWithoutInterrupts(std::function<void()> work);

}  // namespace platform::system
