/*
 * Reads, clears and adds to the platform layer's record of the last host error.
 */
#include "files/FileError.h"

#include "platform/fs/StatusFromErrno.h"

std::string LastFileErrorText() { return platform::fs::LastHostErrorText(); }

void ClearLastFileError() { platform::fs::ClearLastHostError(); }

void NoteFileError(int hostError) { platform::fs::StatusFromErrno(hostError); }
