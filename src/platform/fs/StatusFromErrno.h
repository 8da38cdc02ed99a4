// The one mapping from host error numbers to the status codes the catalog reports.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace platform::fs {

// noErr for 0; otherwise the nearest catalog status (ioErr when there is none).
OSErr StatusFromErrno(int error);

// The host's own words for the last error number this thread turned into a status
// ("No space left on device"), so that a caller can name the real cause of a failure
// it only knows as a status; empty when none was recorded. "No such file" and "File
// exists" are not recorded: the layer's own look-ups meet them all the time.
std::string LastHostErrorText();
// Forgets the recorded error, so that the next failure's text is its own.
void ClearLastHostError();

}  // namespace platform::fs
