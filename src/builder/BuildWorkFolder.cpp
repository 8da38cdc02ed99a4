/*
 * Names work folders after the output and this process's id, so that a later build of the same
 * output can find and remove abandoned ones.
 */
#include "builder/BuildWorkFolder.h"

#include <vector>

#include "files/FolderListing.h"
#include "files/PathString.h"
#include "pack/WorkFolderName.h"
#include "platform/system/Processes.h"

void BuildWorkFolder::RemoveLeftovers(const HostPath& parent, std::string_view outputName) {
  std::vector<FolderEntry> entries;
  ListFolder(parent, &entries);
  for (const FolderEntry& entry : entries) {
    if (!entry.isFolder || !IsWorkFolderName(entry.hostName, outputName)) continue;
    RemoveAbandonedWorkFolder(entry.path);
  }
}

bool BuildWorkFolder::Make(const HostPath& output) {
  if (!folder_.Make(output.Parent(), WorkFolderPrefix(output.Name(), WorkFolderKind::kResources,
                                                      platform::system::CurrentProcessId()))) {
    return false;
  }
  // Set before Resources is made, so that Remove also cleans up when CreateFolder fails.
  path_ = folder_.Path();
  packed_ = path_.JoinMacRoman("Resources");
  return CreateFolder(packed_);
}

void BuildWorkFolder::Remove() {
  // An empty path makes a second Remove, such as the destructor's, harmless.
  if (!path_.empty()) DeleteFolder(path_, true);
  path_ = HostPath();
}
