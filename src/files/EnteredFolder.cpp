/*
 * Opens an absolute path as the anchored folder; the two ways in differ only in following a link
 * there.
 */
#include "files/EnteredFolder.h"

bool EnteredFolder::EnterDestination(const HostPath& path) {
  return path.IsAbsolute() && anchor_.Anchor(path.Bytes(), /*followLink=*/true) == noErr;
}

bool EnteredFolder::Enter(const HostPath& path) {
  return path.IsAbsolute() && anchor_.Anchor(path.Bytes(), /*followLink=*/false) == noErr;
}
