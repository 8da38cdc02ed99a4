#include "install/InstallContext.h"

#include "install/ReceiptRecorder.h"

void InstallContext::FinishNode(NodeOutcome outcome, const PathString& name,
                                const HostPath& destination, const char* reason, uint64_t bytes) {
  if (outcome == NodeOutcome::kFailed) ++failed_;
  if (recorder_ != nullptr && !name.empty()) {
    // As InstallItem::TargetPath places it.
    HostPath place;
    if (destination.empty()) {
      PathToHostPath(name, &place);
    } else {
      place = ShownPath(destination).JoinMacRoman(name);
    }
    recorder_->Touched(place);
  }
  if (listener_) {
    NodeReport report;
    report.outcome = outcome;
    report.name = &name;
    report.destination = &destination;
    report.reason = reason;
    report.bytes = bytes;
    listener_(report);
  }
  if (progress_) progress_();
}

HostPath InstallContext::ShownPath(const HostPath& path) const {
  HostPath shown = path;
  for (auto it = aliases_.rbegin(); it != aliases_.rend(); ++it) {
    const std::string& temporary = it->first.Bytes();
    std::string spelled = shown.Bytes();
    if (spelled.compare(0, temporary.size(), temporary) == 0 &&
        (spelled.size() == temporary.size() || spelled[temporary.size()] == '/')) {
      shown = HostPath(it->second.Bytes() + spelled.substr(temporary.size()));
    }
  }
  return shown;
}

void InstallContext::BeginFolderAlias(const HostPath& temporary, const HostPath& final) {
  aliases_.emplace_back(temporary, final);
}

void InstallContext::EndFolderAlias() {
  if (!aliases_.empty()) aliases_.pop_back();
}
