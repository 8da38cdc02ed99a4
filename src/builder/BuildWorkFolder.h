// The hidden folder beside the output that a build stages its resources in, with the
// Resources folder its payloads are packed into while the sources are read; and the
// removal of the ones that builds of the same output left when they were killed. The
// names are pack/WorkFolderName.h's. The folder is removed when the object goes. Not
// copyable.
#pragma once

#include <string_view>

#include "files/PathString.h"
#include "files/WorkFolder.h"

class BuildWorkFolder {
 public:
  BuildWorkFolder() = default;
  ~BuildWorkFolder() { Remove(); }
  BuildWorkFolder(const BuildWorkFolder&) = delete;
  BuildWorkFolder& operator=(const BuildWorkFolder&) = delete;

  // The work folders in parent of builds of outputName that were killed outright
  // (SIGKILL, a crash, a power cut) are removed: only this user's, and only those no
  // build holds locked, so a build of the same output that is still running keeps its own.
  static void RemoveLeftovers(const HostPath& parent, std::string_view outputName);

  // Makes the folder beside output (on the output's disk, which is the one that must
  // have room), locked while the object lives, and its Resources folder. False when
  // either cannot be made; LastFileError says why.
  bool Make(const HostPath& output);
  // Empty before Make and after Remove.
  const HostPath& Path() const { return path_; }
  const HostPath& Packed() const { return packed_; }
  // Removes the folder with everything in it.
  void Remove();

 private:
  WorkFolder folder_;
  HostPath path_;
  HostPath packed_;
};
