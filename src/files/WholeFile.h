// Whole files read at once, for the small files the program takes in one piece: a
// bundle's property list and texts, the libraries it carries, the sizes it lists.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "files/PathString.h"

// The bytes of the file at path. False when it cannot be opened or read to its end (a
// folder cannot), or when it holds more than maxBytes.
bool ReadWholeFile(const HostPath& path, std::string* bytes,
                   size_t maxBytes = std::numeric_limits<size_t>::max());

// The size of the file at path in bytes; -1 when it cannot be opened.
long long FileSizeOf(const HostPath& path);
