// Other programs: the desktop's own tools that an installation runs with fixed
// arguments, and the application it starts for the user at the end.
#pragma once

#include <string>
#include <vector>

namespace platform::system {

// The program called name in an absolute folder of PATH (relative entries are skipped,
// so the working folder never decides which program runs); empty when there is none.
std::string FindProgram(const std::string& name);

// Runs program (an absolute path) with arguments, its standard input, output and error
// on /dev/null, and waits for it. With asUser, a process that runs as root on someone's
// behalf runs it as that user (for what it writes into their home). True when it exited
// with status 0.
bool RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                bool asUser = false);

// Whether folder is one of the entries of PATH.
bool IsOnProgramPath(const std::string& folder);

// Starts arguments (the first an absolute path, or a name looked up as FindProgram
// does) in a session of its own, with standard input, output and error on /dev/null,
// in workingFolder (empty: the user's home), and does not wait for it: it goes on after
// this process ends. A process that runs as root on someone's behalf (sudo, pkexec)
// starts it as that user, with their home; root itself never starts it. False when it
// could not be started (the program is missing, or only root could run it).
bool StartDetached(const std::vector<std::string>& arguments, const std::string& workingFolder);

}  // namespace platform::system
