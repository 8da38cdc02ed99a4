// The main bundle's resources, found by name: the full look-up of one (its resources
// folder, then the language folders), and the resources of the bundle being installed,
// where its payloads are placed, worked out once when the installation starts and only
// read after that, so that every thread of the installation may open payloads through
// one object without a lock. Whoever installs holds that object
// (install/InstallContext.h); a bundle chosen later is seen by the next object made.
#pragma once

#include <string>

#include "files/PathString.h"

class ForkFile;

// The host path of the main bundle's resource called name (Mac OS Roman): directly in
// its resources folder or in one of its language folders, in the order
// platform/bundle/MainBundle.h's FindResource looks.
bool GetBundleResourcePath(HostPath& out, const char* name);

class BundleResources {
 public:
  // The main bundle's resources folder as it is now; none without a main bundle.
  BundleResources();

  // Where payloads are placed, directly in the resources folder; empty when there is
  // no bundle.
  const std::string& PlacedFolder() const { return folder_; }

  // Opens, in file, the data fork of the resource called name (Mac OS Roman) for
  // reading, found as GetBundleResourcePath finds it. A resource directly in the
  // resources folder, where payloads are, is opened by its place without a look-up of
  // its own. False when there is no such resource or it cannot be opened.
  bool Open(const char* name, ForkFile* file) const;
  // Opens the data fork of the resource called name only where payloads are, with no
  // look-up of the language folders, so that helper threads can open payloads too;
  // *path (where given) gets the path GetBundleResourcePath would give. False when it
  // is not there (file->LastStatus() fnfErr: only a full look-up can tell) or cannot be
  // opened.
  bool OpenPlaced(const char* name, ForkFile* file, HostPath* path) const;
  // Tells the host that the resource called name, where payloads are, will be read.
  void AdvisePlaced(const char* name) const;

 private:
  // The host path of name where payloads are; false for a name that is not a plain
  // file name or without a bundle.
  bool PlacedPath(const char* name, std::string* path) const;

  std::string folder_;
};
