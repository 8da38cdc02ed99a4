// What became of each node of an installation (file, folder or top-level item), told
// once per node, together with its progress call (InstallProgress.h): so every node of
// the description steps the progress bar once, whatever happened to it, and whoever
// listens can count the nodes that failed and say why.
#pragma once

#include <cstdint>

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
};

using NodeOutcomeFunction = void (*)(void* context, const NodeReport& report);

// Replaces the process-wide listener; a null function stops the reports.
void SetNodeOutcomeCallback(NodeOutcomeFunction function, void* context);

// Tells the listener, then makes the node's progress call.
void FinishNode(NodeOutcome outcome, const PathString& name, const HostPath& destination,
                const char* reason, uint64_t bytes = 0);

// How many nodes have been told as failed in this process so far.
long FailedNodesSoFar();

// While a folder is built under a temporary name, the destinations of its nodes lie
// below that name; ShownPath gives the path as it will be once the folder is in its
// place (destinations below temporary read as below final). Calls nest.
void BeginFolderAlias(const HostPath& temporary, const HostPath& final);
void EndFolderAlias();
HostPath ShownPath(const HostPath& path);
