// The host's reason for the last failed file operation of this thread, so that a
// message can name the real cause ("No space left on device") of a failure that the
// operation itself reports only as false.
#pragma once

#include <string>

// Empty when nothing failed since ClearLastFileError.
std::string LastFileErrorText();
void ClearLastFileError();
// For code that writes through C library streams: records errno after a failed call.
void NoteFileError(int hostError);
