// Whole files read at once, for the small files the program takes in one piece: a
// bundle's property list and texts, the libraries it carries, the sizes it lists.
#pragma once

#include <string>

#include "files/PathString.h"

// The bytes of the file at path. False when it cannot be opened or read to its end.
bool ReadWholeFile(const HostPath& path, std::string* bytes);

// The size of the file at path in bytes; -1 when it cannot be opened.
long long FileSizeOf(const HostPath& path);
