// Running this program again with administrator rights, for a run whose destinations
// only root may write: through sudo in a terminal (which asks for the password there),
// or through pkexec on a desktop (whose polkit agent asks in a window). The run goes on
// in the new process; this one waits for it.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace platform::system {

enum class Elevator { kSudo, kPkexec };

// Whether the program that elevator names is in an absolute folder of PATH (as
// FindProgram finds programs: the working folder never decides which one runs).
bool HasElevator(Elevator elevator);

// Runs this program's own executable (/proc/self/exe) as root through that elevator, with
// args after its name as one argument each (no shell reads them), on this process's
// standard streams, and waits for it. pkexec asks only through the desktop's polkit
// agent, never in a terminal. Its exit status, or the elevator's own when it refused
// (sudo: 1 after a wrong password; pkexec: 126 when the user dismissed it, 127 when no
// agent answered); -1 when it could not be started or was killed. A SIGTERM, SIGINT or
// SIGHUP that arrives meanwhile is passed on to the elevator (sudo hands it to the
// program) and delivered to this process again only once the run has ended, so that
// nothing of this run (such as a single file's unpacked bundle) goes while that one
// still reads it.
//
// What pkexec itself says when it refuses ("Error getting authority: ...", with no polkit
// daemon or system bus to ask) never reaches the user raw: its standard error passes
// through this process, which holds back pkexec's own lines, and lets every other line
// through as it comes. When it refused, *refusal (when given) says why in this program's
// words ("no polkit authority answers: ..."), empty when the user only dismissed the
// password dialog; when the program ran, what was held back is passed on after all.
int RunElevated(Elevator elevator, std::span<const std::string> args,
                std::string* refusal = nullptr);

// Whether status, from RunElevated, says that the program never ran as root: pkexec
// refused, found no agent, or nothing could be started. (After sudo, a refusal cannot be
// told from the program's own status 1.)
bool ElevationRefused(Elevator elevator, int status);

// The environment that crosses into the run with administrator rights, as NAME=VALUE,
// for the program to set again (pkexec, and sudo by default, start it with an
// environment of their own). The display: DISPLAY, XAUTHORITY (else the home's
// .Xauthority, where X looks by default, when there is one), and WAYLAND_DISPLAY as an
// absolute path, since root has a runtime folder of its own; the locale: LANG,
// LANGUAGE, LC_ALL, LC_CTYPE, LC_MESSAGES; and the installer's own INSTALLER_ROOT and
// INSTALLER_LOG, so that the run writes where this one checked. The invoking user is
// not among them: the elevator names it itself (PKEXEC_UID, SUDO_UID). Unset
// variables are left out.
std::vector<std::string> CrossingEnvironment();

// Whether name is one of the variables CrossingEnvironment gives.
bool IsCrossingVariable(const std::string& name);

// Sets an entry of CrossingEnvironment ("NAME=VALUE") in this process. False, and
// nothing set, when it has no "=" or its name is not one of them.
bool AdoptCrossingVariable(const std::string& entry);

// The command a user would type for the same: "sudo '/path/to/Installer' --terminal",
// each word quoted for a POSIX shell where it needs it.
std::string ElevatedCommand(Elevator elevator, std::span<const std::string> args);

}  // namespace platform::system
