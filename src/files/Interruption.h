// SIGTERM, SIGINT and SIGHUP while an installation changes the disk: noted instead of
// ending the process at once, so that the object being written is finished or undone
// first (see platform/system/Interrupts.h). Not copyable.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace platform::system {
class InterruptGuard;
}  // namespace platform::system

class StopSignalGuard {
 public:
  // From here on the signals are noted.
  StopSignalGuard();
  // Puts the signals' own handling back and, when one was noted, delivers it again.
  ~StopSignalGuard();
  StopSignalGuard(const StopSignalGuard&) = delete;
  StopSignalGuard& operator=(const StopSignalGuard&) = delete;

 private:
  std::unique_ptr<platform::system::InterruptGuard> signals_;
};

// Whether one of the signals arrived while a guard was in place: the walk stops.
bool StopRequested();

// A helper thread of the installation: the signals never reach it, only the writer.
std::thread StartQuietThread(std::function<void()> work);

// How many helper threads of one kind an installation starts by default: one fewer
// than the processors, so that the writer keeps one, and at most most.
int HelpersBesideTheWriter(int most);
