// The text files of the wizard's pages (the read-me and the license), as both faces of
// the wizard read them from the bundle's resources.
#pragma once

#include <string>

// The whole resource called name as a NUL-terminated byte string; empty when it cannot
// be found or read. A NUL byte inside the file ends the text there. The file is read
// afresh on every call, as a page shown again shows the file as it is then.
std::string ReadResourceText(const char* name);

// The same text as characters: its bytes are in the default text encoding.
std::u16string ReadResourceCharacters(const char* name);
