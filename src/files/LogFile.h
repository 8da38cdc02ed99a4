// The file an installation appends its log to, named by a host path (UTF-8, as the
// environment gives it), opened for appending and never through a link.
#pragma once

#include <cstdio>
#include <string>

// Null when it cannot be opened.
FILE* OpenLogFile(const std::string& hostPath);
