// The process's standard streams as the run sees them: whether one is a terminal, and
// writing bytes to the output and error streams whole.
#pragma once

#include <string_view>

namespace platform::term {

enum class Stream { kInput, kOutput, kError };

// True when the stream is open on a terminal device.
bool IsTerminal(Stream stream);

// The stream is a terminal that understands control sequences (TERM is set and is not
// "dumb"): lines can be redrawn in place and text set in bold.
bool CanRedraw(Stream stream);

// The size of the terminal the stream is open on now, in character cells; 0 by 0 when
// it is not a terminal, 80 by 24 for a terminal that does not tell.
void TerminalSize(Stream stream, int* columns, int* rows);

// Writes all of bytes to the output or error stream, going on after interruptions;
// false when the stream is closed or fails (nothing is reported; a closed pipe does
// not end the process while a terminal session holds it, see Terminal.h).
bool WriteBytes(Stream stream, std::string_view bytes);

// Writes a message of one line and its line feed: text from anywhere (a file name, a
// reason the system gave) in its visible form (platform/text/VisibleText.h), line
// breaks and all, so that it can neither steer the terminal nor take more lines.
bool WriteMessage(Stream stream, std::string_view text);

// Opens /dev/null in place of each of standard input, output and error that is closed,
// before the program opens anything: a stream closed at the start would otherwise be
// the next file or pipe opened, and what is read or written there would go to that (the
// terminal way would read its keys from its own signal pipe, and wait for ever).
void OpenClosedStandardStreams();

}  // namespace platform::term
