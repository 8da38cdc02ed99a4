// A flat listing of one folder: every object directly in it, each once, in the order
// the host lists them. Sidecars and the "." and ".." entries never appear. Objects
// made or deleted in the folder while it is listed may or may not be seen.
// Not copyable; the destructor closes the listing.
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "platform/fs/Catalog.h"

namespace platform::fs {

class CatalogIterator {
 public:
  CatalogIterator() = default;
  ~CatalogIterator();
  CatalogIterator(const CatalogIterator&) = delete;
  CatalogIterator& operator=(const CatalogIterator&) = delete;

  // Opens the listing of folder (closing one that is open). dirNFErr when folder is
  // not a folder; with followLink false that includes a symbolic link to a folder, so
  // that a walk that deletes or copies never wanders outside its tree.
  OSErr Open(const std::string& folder, bool followLink = true);

  // The next object: its name (host form, one component) and kind, a link reported
  // as a link. errFSNoMoreItems at the end, also when no listing is open.
  OSErr Next(std::string* name, ObjectKind* kind);

  // Closes the listing; noErr also when none was open.
  OSErr Close();

 private:
  void* dir_ = nullptr;  // the host's directory stream
};

}  // namespace platform::fs
