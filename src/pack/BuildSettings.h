// What a building program hands to PackageWriter (PackageWriter.h).
#pragma once

#include <string>

#include "files/PathString.h"

class InstallFile;

// Called once for each file after WritePackage has written its payloads; packed is
// false when one of them could not be written. Calls come from the packing threads,
// one at a time.
using PackProgressFunction = void (*)(const InstallFile& file, bool packed, void* context);

struct BuildSettings {
  // The folder from which the language folders and installer.icns are copied into a
  // new bundle.
  HostPath resourcesSource;
  // Threads that compress the payloads of different files at once; 0 or less means
  // one per processor. Payload names, bytes and the description do not depend on it.
  int jobs = 1;
  PackProgressFunction packProgress = nullptr;
  void* packContext = nullptr;
  // The process number put into the name of the hidden work folder beside the bundle
  // (WorkFolderName.h), so that a building program can tell the leftovers of its killed
  // builds; below 0: none.
  long workFolderProcess = -1;
  // A folder named Resources that already holds every payload, packed by the building
  // program as it read the files: the bundle takes it (moved there, on one volume) for
  // its Resources folder, and WritePackage writes only the description into it.
  HostPath packedResources;
};
