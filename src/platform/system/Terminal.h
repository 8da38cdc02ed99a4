// Whether the program's standard error is a terminal someone watches, so that progress
// can be drawn as one live line there and written as plain lines anywhere else.
#pragma once

namespace platform::system {

bool StandardErrorIsTerminal();

}  // namespace platform::system
