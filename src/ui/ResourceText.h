// The text files of the wizard's pages (the read-me and the license), as both faces of
// the wizard read them from the bundle's resources: the file's bytes read as what they
// are (strings/DocumentText.h).
#pragma once

#include <string>

// The characters of the resource called name; empty when it cannot be found or read.
// The file is read afresh on every call, as a page shown again shows the file as it is
// then.
std::u16string ReadResourceCharacters(const char* name);
