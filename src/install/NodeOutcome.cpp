/*
 * Passes each finished node to one process-wide listener, counts the failures and steps the
 * progress callback. It also keeps a stack of folder aliases, which ShownPath uses to turn a path
 * under a temporary folder into its final spelling.
 */
#include "install/NodeOutcome.h"

#include <utility>
#include <vector>

#include "install/InstallProgress.h"

namespace {

NodeOutcomeFunction outcomeFunction = nullptr;
void* outcomeContext = nullptr;
std::vector<std::pair<HostPath, HostPath>> aliases;
long failedSoFar = 0;

}  // namespace

void SetNodeOutcomeCallback(NodeOutcomeFunction function, void* context) {
  outcomeFunction = function;
  outcomeContext = context;
}

void FinishNode(NodeOutcome outcome, const PathString& name, const HostPath& destination,
                const char* reason, uint64_t bytes) {
  // Counted before the listener runs and even without one, so a listener that asks
  // FailedNodesSoFar finds this node included.
  if (outcome == NodeOutcome::kFailed) ++failedSoFar;
  if (outcomeFunction != nullptr) {
    NodeReport report;
    report.outcome = outcome;
    report.name = &name;
    report.destination = &destination;
    report.reason = reason;
    report.bytes = bytes;
    outcomeFunction(outcomeContext, report);
  }
  ReportInstallProgress();
}

HostPath ShownPath(const HostPath& path) {
  HostPath shown = path;
  // Newest first, because an inner alias may be spelled below an outer temporary folder. With
  // /a/t1 to /a/App and then /a/t1/t2 to /a/t1/Sub, the path /a/t1/t2/f becomes /a/t1/Sub/f and
  // then /a/App/Sub/f.
  for (auto it = aliases.rbegin(); it != aliases.rend(); ++it) {
    const std::string& temporary = it->first.Bytes();
    std::string spelled = shown.Bytes();
    // The prefix must end at a component: /a/t1 matches /a/t1/f but not /a/t10.
    if (spelled.compare(0, temporary.size(), temporary) == 0 &&
        (spelled.size() == temporary.size() || spelled[temporary.size()] == '/')) {
      shown = HostPath(it->second.Bytes() + spelled.substr(temporary.size()));
    }
  }
  return shown;
}

long FailedNodesSoFar() { return failedSoFar; }

void BeginFolderAlias(const HostPath& temporary, const HostPath& final) {
  aliases.emplace_back(temporary, final);
}

void EndFolderAlias() {
  if (!aliases.empty()) aliases.pop_back();
}
