// The script component: compiles and runs AppleScript text through the host's
// osascript program, found on PATH. Where there is none, opening the component fails.
// Compiling only keeps the text (the host checks it when it runs); running hands the
// text to osascript on standard input, waits for it, and succeeds on exit status 0.
#pragma once

#include <cstddef>

#include "platform/MacTypes.h"

struct ScriptComponentRecord;
using ComponentInstance = ScriptComponentRecord*;
using OSAID = UInt32;
using OSAError = OSStatus;

constexpr OSType kOSAComponentType = FourCC("osa ");
constexpr OSType kAppleScriptSubtype = FourCC("ascr");
constexpr OSAID kOSANullScript = 0;
constexpr long kOSAModeNull = 0;

constexpr OSAError errOSASystemError = -1750;
constexpr OSAError errOSAInvalidID = -1751;
constexpr OSAError errOSAScriptError = -1753;
constexpr OSErr badComponentInstance = -2147;

// A new instance of the AppleScript component, or null when the host has none (no
// osascript in an absolute folder of PATH) or the type is not the AppleScript one.
ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType);
// Keeps length bytes of text as a new script of the component; *script gets its id.
OSAError OSACompile(ComponentInstance component, const char* text, size_t length, long mode,
                    OSAID* script);
// Runs a compiled script and waits for it; *result gets the id of its outcome.
OSAError OSAExecute(ComponentInstance component, OSAID script, OSAID context, long mode,
                    OSAID* result);
// Forgets a script or result of the component.
OSAError OSADispose(ComponentInstance component, OSAID id);
// Ends the instance and everything it holds.
OSErr CloseComponent(ComponentInstance component);
