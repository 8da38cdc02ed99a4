#include "files/Interruption.h"

#include <utility>

#include "platform/system/Interrupts.h"

namespace sys = platform::system;

StopSignalGuard::StopSignalGuard() : signals_(std::make_unique<sys::InterruptGuard>()) {}

StopSignalGuard::~StopSignalGuard() = default;

bool StopRequested() { return sys::InterruptSignal() != 0; }

std::thread StartQuietThread(std::function<void()> work) {
  return sys::StartThreadWithoutInterrupts(std::move(work));
}
