#include "files/Interruption.h"

#include "platform/fs/StopSignals.h"

StopSignalGuard::StopSignalGuard() : signals_(std::make_unique<platform::fs::StopSignals>()) {}

StopSignalGuard::~StopSignalGuard() = default;

bool StopRequested() { return platform::fs::StopRequested(); }
