// The one rule for the names the builder packs: a source's own, those inside it, and
// those given with --as. A package stores names in Mac OS Roman; none may hold a control
// character, none may be too long for the sidecar ("._NAME") beside it, and none may be
// one the Installer refuses (InstallItem::RefusalOfLastName).
#pragma once

#include <string_view>

// Why a name (one component, in Mac OS Roman) cannot be packaged, or null when it can.
// The empty name is one that could not be written in Mac OS Roman.
const char* PackagedNameRefusal(std::string_view stored);
