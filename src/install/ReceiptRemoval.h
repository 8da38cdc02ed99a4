// Removing what a receipt lists (Receipt.h): for a package's removal and for the
// objects an upgrade no longer has.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "install/Receipt.h"

// A path for a line of text: control characters are written as \xNN.
std::string DisplayPath(const HostPath& path);

struct ObjectRemoval {
  int removed = 0;                  // objects removed
  std::vector<std::string> kept;    // one line per object kept or not removed: PATH: why
  std::vector<ReceiptObject> left;  // still the package's: not removed for a lock or an error
};

// Removes every one of objects that is unchanged since it was recorded (kind, mode,
// size, hashes, a link's text), deepest first, never through a link, nothing in or of a
// locked folder. A folder goes only when nothing is left in it; what else it holds that
// is not own (whether the object at a path is the package's) is named. A
// changed object is kept, named, and no longer the package's.
ObjectRemoval RemoveObjects(const std::vector<ReceiptObject>& objects,
                            const std::function<bool(const HostPath& path)>& own);
