// A folder an installation works in, held open while it does: what is made, renamed
// and removed at or below its path is then made there, relative to its descriptor,
// never through a link below it, whoever renames it or a folder above it meanwhile
// (platform/fs/OpenFolder.h). Not copyable; the folder is let go with the object.
#pragma once

#include "files/PathString.h"
#include "platform/fs/OpenFolder.h"

class EnteredFolder {
 public:
  // Enters a destination the user's layout names: a link at path is followed, as are
  // links above it that no entered folder covers. False when it is not a folder.
  bool EnterDestination(const HostPath& path);
  // Enters a folder inside one: path itself must be a folder, not a link to one. False
  // when it is not (or cannot be opened).
  bool Enter(const HostPath& path);

 private:
  platform::fs::FolderAnchor anchor_;
};
