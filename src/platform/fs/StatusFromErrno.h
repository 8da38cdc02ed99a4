// The one mapping from host error numbers to the status codes the catalog reports.
#pragma once

#include "platform/MacTypes.h"

namespace platform::fs {

// noErr for 0; otherwise the nearest catalog status (ioErr when there is none).
OSErr StatusFromErrno(int error);

}  // namespace platform::fs
