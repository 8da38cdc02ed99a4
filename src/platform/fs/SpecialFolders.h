// Special folders by domain and type, laid out as on the system this layer stands in
// for:
//
//   domain   root                                  apps               dlib
//   system   /System       (ROOT/System)           ROOT/Applications  ROOT/Library
//   local    /             (ROOT)                  ROOT/opt           ROOT/Library
//   network  /Network      (ROOT/Network)          ROOT/Applications  ROOT/Library
//   user     the user's home                       ROOT/Applications  ROOT/Library
//   classic  none: every lookup is fnfErr
//
// All users' applications are in /opt, the file-system hierarchy's place for add-on
// application software: no Linux system has an /Applications folder.
//
// The desktop's folders, for the user and local domains only:
//
//   type   user                                                local
//   xapp   ${XDG_DATA_HOME:-HOME/.local/share}/applications    ROOT/usr/local/share/applications
//   xico   ${XDG_DATA_HOME:-HOME/.local/share}/icons           ROOT/usr/local/share/icons
//   xbin   HOME/.local/bin                                     ROOT/usr/local/bin
//
// (HOME the user's home.) A lookup tells where they belong, whether they exist or not,
// and never makes them: several levels may be missing. 'cusr' is the user's home.
//
// 'rcpt' holds the receipts of installed packages: the user's in
// ${XDG_DATA_HOME:-HOME/.local/share}/installer/receipts, the system, local and network
// domains' in one, ROOT/var/lib/installer/receipts. A lookup with create makes every
// level that is missing.
//
// 'temp' is the user's temporary folder in every domain but classic: $TMPDIR, else
// /tmp. INSTALLER_ROOT, when set and not empty, is ROOT: it moves the system, local
// and network roots under it (for staged installs and tests); the user root always
// follows the user's home (below). Both are read at each lookup.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace platform::fs {

enum class Domain { kSystem, kLocal, kNetwork, kUser, kClassic };

// The host path of a folder type in a domain. A domain's Library always exists as far
// as callers can tell: a lookup makes it (and, for system and network, its root) when
// it is missing, and fails only with the status of that failure. Any other folder that
// does not exist is fnfErr unless create is set; then it is made (with its root).
// fnfErr for an unknown type, the classic domain, or a user domain without HOME.
OSErr FindSpecialFolder(Domain domain, OSType type, bool create, std::string* path);

// The home of the user the run is for: the invoking user's (InvokingUser.h) when root
// runs on someone's behalf, else HOME (absolute: a relative one is taken from the working
// folder the first time it is seen). Empty when there is none.
std::string UserHome();

// Where FindSpecialFolder would find the folder, without looking at the disk or making
// anything: fnfErr where it would be fnfErr whatever the disk holds.
OSErr SpecialFolderPath(Domain domain, OSType type, std::string* path);

}  // namespace platform::fs
