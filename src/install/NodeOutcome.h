// What became of each node of an installation (file, folder or top-level item), told
// once per node through its InstallContext (InstallContext.h), together with its
// progress call: so every node of the description steps the progress bar once,
// whatever happened to it, and whoever listens can count the nodes that failed and say
// why.
#pragma once

#include <cstdint>
#include <string>

#include "files/PathString.h"

enum class NodeOutcome {
  kInstalled,  // written as the package says
  kKept,       // already there and kept, under replace="never"
  kFailed,     // not installed, or not complete (see the reason)
};

struct NodeReport {
  NodeOutcome outcome = NodeOutcome::kInstalled;
  const PathString* name = nullptr;       // the node's name in the description
  const HostPath* destination = nullptr;  // the folder it goes into (see ShownPath)
  const char* reason = nullptr;           // why it failed; null otherwise
  uint64_t bytes = 0;                     // bytes written into its forks
  // For a top-level item, what it is called where it has no folder to be told in:
  // "custom item 2" (its kind and its place among the items, from 1); null otherwise.
  const std::string* item = nullptr;
};
