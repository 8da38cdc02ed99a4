// The file an installation appends its log to, named by a host path (UTF-8, as the
// environment gives it), opened for appending and never through a link.
#pragma once

#include <cstdio>
#include <string>

// Null when it cannot be opened, with the host's reason in *reason ("No such file or
// directory", "Permission denied", "it is a symbolic link" ...).
FILE* OpenLogFile(const std::string& hostPath, std::string* reason);
