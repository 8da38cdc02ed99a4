// SIGTERM, SIGINT and SIGHUP while the catalog is being changed: instead of ending the
// process at once, which would leave the object being written half made, a signal is
// noted, the writer finishes or undoes that object, looks at StopRequested() before
// the next one and stops. When the guard goes, the signal's own handling is put back
// and the signal delivered again, so the process ends as that signal ends it. A signal
// that was ignored when the guard was made stays ignored. Not copyable.
#pragma once

#include <functional>
#include <thread>

namespace platform::fs {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// Whether one of the signals has arrived while a guard was in place.
bool StopRequested();

// A thread that runs work with the three signals blocked, so that they always reach
// the thread that writes and can finish or undo its object.
std::thread StartThreadWithoutStopSignals(std::function<void()> work);

}  // namespace platform::fs
