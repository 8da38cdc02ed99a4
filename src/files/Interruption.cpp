/*
 * Connects the installation's stop signals and helper threads to the platform's interrupt layer.
 */
#include "files/Interruption.h"

#include <algorithm>
#include <utility>

#include "platform/system/Interrupts.h"

namespace sys = platform::system;

StopSignalGuard::StopSignalGuard() : signals_(std::make_unique<sys::InterruptGuard>()) {}

StopSignalGuard::~StopSignalGuard() = default;

bool StopRequested() { return sys::InterruptSignal() != 0; }

std::thread StartQuietThread(std::function<void()> work) {
  return sys::StartThreadWithoutInterrupts(std::move(work));
}

int HelpersBesideTheWriter(int most) {
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, and the resulting -1 is raised to 0. With 8 processors and
  // most 4, the answer is 4.
  return std::clamp(processors - 1, 0, most);
}
