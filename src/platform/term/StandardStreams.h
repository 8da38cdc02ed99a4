// The process's standard streams as the run sees them: whether one is a terminal, and
// writing bytes to the output and error streams whole.
#pragma once

#include <string_view>

namespace platform::term {

enum class Stream { kInput, kOutput, kError };

// True when the stream is open on a terminal device.
bool IsTerminal(Stream stream);

// Writes all of bytes to the output or error stream, going on after interruptions;
// false when the stream is closed or fails (nothing is reported; a closed pipe does
// not end the process while a terminal session holds it, see Terminal.h).
bool WriteBytes(Stream stream, std::string_view bytes);

}  // namespace platform::term
