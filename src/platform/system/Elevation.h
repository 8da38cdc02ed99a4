// Running this program again with administrator rights, for a run whose destinations
// only root may write: through sudo in a terminal (which asks for the password there),
// or through pkexec on a desktop (whose polkit agent asks in a window). The run goes on
// in the new process; this one waits for it.
#pragma once

#include <span>
#include <string>

namespace platform::system {

enum class Elevator { kSudo, kPkexec };

// Whether the program that elevator names is on PATH.
bool HasElevator(Elevator elevator);

// Runs this program's own executable (/proc/self/exe) as root through elevator, with
// args after its name, on this process's standard streams, and waits for it. Its exit
// status, or the elevator's own when it refused (sudo: 1 after a wrong password; pkexec:
// 126 when the user dismissed it, 127 when no agent answered); -1 when it could not be
// started or was killed.
int RunElevated(Elevator elevator, std::span<const std::string> args);

// The command a user would type for the same: "sudo '/path/to/Installer' --terminal",
// each word quoted for a POSIX shell where it needs it.
std::string ElevatedCommand(Elevator elevator, std::span<const std::string> args);

}  // namespace platform::system
