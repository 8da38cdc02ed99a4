// Running one program in this process's place: with the same standard streams,
// environment and terminal, the signals sent to this process passed on to it, and its
// end taken over as this process's own.
#pragma once

#include <string>
#include <vector>

namespace platform::launch {

// Starts program with args (args[0] is what it is told it is called) and waits for it.
// SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM that another process
// sends to this one are passed on to it; those the terminal sends reach it by
// themselves, being sent to the whole foreground group. Its wait status in *status;
// false, with the reason in *error, when it could not be started.
bool RunPassingSignals(const std::string& program, const std::vector<std::string>& args,
                       int* status, std::string* error);

// Ends this process as the wait status says a program ended: with the same exit status,
// or by the same signal (without a core dump of this process).
[[noreturn]] void EndAs(int status);

}  // namespace platform::launch
