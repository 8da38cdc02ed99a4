#include "files/Interruption.h"

#include <utility>

#include "platform/fs/StopSignals.h"

StopSignalGuard::StopSignalGuard() : signals_(std::make_unique<platform::fs::StopSignals>()) {}

StopSignalGuard::~StopSignalGuard() = default;

bool StopRequested() { return platform::fs::StopRequested(); }

std::thread StartQuietThread(std::function<void()> work) {
  return platform::fs::StartThreadWithoutStopSignals(std::move(work));
}
