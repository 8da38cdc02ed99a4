// Questions an installation asks about a place before it writes there.
#pragma once

#include <string>
#include <string_view>

#include "files/PathString.h"

// Whether the object at p is locked: a locked file is never replaced, and nothing is
// written into, replaced or entered in a locked folder, whoever runs the installer.
// A link is never locked.
bool IsLockedPath(const HostPath& p);

// Whether name (one component) is one of the hidden temporary names an installation
// writes under (".installer-tmp-..."), or the sidecar of one: an object of such a name
// would be taken for the leftover of a killed run and removed.
bool IsTemporaryName(std::string_view name);

// Program text (Mac OS Roman) as UTF-8, for messages.
std::string DisplayText(const PathString& text);
