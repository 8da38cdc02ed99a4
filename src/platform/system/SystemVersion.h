// The version of the system services this layer provides, in the form callers compare:
// four hexadecimal digits read as decimal ones, 0x1040 for 10.4.0.
#pragma once

#include "platform/MacTypes.h"

namespace platform::system {

// 0x1040, or the value of INSTALLER_SYSTEM_VERSION (hexadecimal, "0x1015" or "1015")
// when that is set, so that older systems can be tried. False, with *version 0, for an
// override that is not a hexadecimal number from 0 to 0xFFFF.
bool GetSystemVersion(SInt32* version);

}  // namespace platform::system
