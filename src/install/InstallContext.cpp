/*
 * Carries each node's outcome from the walk to the recorder, the listener and the progress call.
 * FinishNode either queues the outcome behind the nodes handed to the workers or passes it
 * straight to TellNode, which counts failures, reports the place and then holds the report or
 * hands it to the listener. Holds and folder aliases are stacks consulted when a node is told, not
 * when it is queued. Queued nodes must therefore be settled before the hold or alias they belong
 * to is closed.
 */
#include "install/InstallContext.h"

#include "install/ReceiptRecorder.h"

namespace {

// A node with nothing for the workers to make, told in its turn.
class ToldNode : public TreeWorkers::Node {
 public:
  ToldNode(InstallContext& context, NodeOutcome outcome, std::string_view name,
           const HostPath& destination, const char* reason, uint64_t bytes)
      : context_(context),
        outcome_(outcome),
        name_(name),
        destination_(destination),
        reason_(reason),
        bytes_(bytes) {}
  void Tell() override { context_.TellNode(outcome_, name_, destination_, reason_, bytes_); }

 private:
  InstallContext& context_;
  NodeOutcome outcome_;
  // A copy, because the caller's view may be gone by the time the node's turn comes; reason_ stays
  // a bare pointer, so its text must outlive the queue.
  PathString name_;
  HostPath destination_;
  const char* reason_;
  uint64_t bytes_;
};

}  // namespace

void InstallContext::PauseWorkers() {
  // Settling comes first so that earlier nodes are made and told before the walk makes the next
  // one itself.
  Settle();
  ++paused_;
}

void InstallContext::Defer(std::unique_ptr<TreeWorkers::Node> node, bool make,
                           const HostPath& folder) {
  workers_->Add(std::move(node), make, folder.Bytes());
}

void InstallContext::Settle() {
  if (workers_ != nullptr) workers_->TellAll();
}

void InstallContext::FinishNode(NodeOutcome outcome, std::string_view name,
                                const HostPath& destination, const char* reason, uint64_t bytes) {
  if (Deferring()) {
    Defer(std::make_unique<ToldNode>(*this, outcome, name, destination, reason, bytes), false);
  } else {
    TellNode(outcome, name, destination, reason, bytes);
  }
}

void InstallContext::TellNode(NodeOutcome outcome, std::string_view name,
                              const HostPath& destination, const char* reason, uint64_t bytes) {
  if (outcome == NodeOutcome::kFailed) ++failed_;
  if (recorder_ != nullptr && !name.empty()) {
    // As InstallItem::TargetPath places it.
    HostPath place;
    if (destination.empty()) {
      PathToHostPath(PathString(name), &place);
    } else {
      place = ShownPath(destination).JoinMacRoman(name);
    }
    recorder_->Touched(place);
  }
  if (!holds_.empty()) {
    // Told later, when the folder aliases of now are gone.
    HostPath shown = ShownPath(destination);
    // Only the last folder is compared: nodes told in folders A, A, B, A store A, B, A and get the
    // indices 0, 0, 1, 2.
    if (heldFolders_.empty() || heldFolders_.back() != shown)
      heldFolders_.push_back(std::move(shown));
    held_.push_back(HeldReport{outcome, static_cast<uint32_t>(heldFolders_.size() - 1),
                               PathString(name), reason, bytes});
  } else {
    Tell(outcome, name, destination, reason, bytes);
  }
  if (progress_) progress_();
}

void InstallContext::FinishItem(NodeOutcome outcome, const char* kind, const HostPath& destination,
                                const char* reason) {
  if (outcome == NodeOutcome::kFailed) ++failed_;
  // The number advances even without a listener, and only for items told here: the third might
  // read "custom item 3".
  const std::string item = std::string(kind) + " item " + std::to_string(++items_);
  // Items are never inside a folder that holds its reports.
  Tell(outcome, PathString(), destination, reason, 0, &item);
  if (progress_) progress_();
}

void InstallContext::Tell(NodeOutcome outcome, std::string_view name, const HostPath& destination,
                          const char* reason, uint64_t bytes, const std::string* item) {
  if (!listener_) return;
  NodeReport report;
  report.item = item;
  report.outcome = outcome;
  // The report only points at this copy and at the caller's arguments, so a listener must copy
  // what it wants to keep.
  const PathString shown(name);
  report.name = &shown;
  report.destination = &destination;
  report.reason = reason;
  report.bytes = bytes;
  listener_(report);
}

void InstallContext::HoldReports() { holds_.push_back(held_.size()); }

void InstallContext::ReleaseReports(bool committed, const char* reason) {
  if (holds_.empty()) return;
  // With three reports held when an inner hold opened, first is 3: giving up the inner folder
  // leaves reports 0 to 2 as they were.
  size_t first = holds_.back();
  holds_.pop_back();
  if (!committed) {
    for (size_t i = first; i < held_.size(); ++i) {
      HeldReport& report = held_[i];
      // Already counted when it was told, and its own reason says more than the folder's.
      if (report.outcome == NodeOutcome::kFailed) continue;
      report.outcome = NodeOutcome::kFailed;
      report.reason = reason;
      report.bytes = 0;
      ++failed_;
    }
  }
  if (!holds_.empty()) return;
  for (const HeldReport& report : held_) {
    Tell(report.outcome, report.name, heldFolders_[report.folder], report.reason, report.bytes);
  }
  held_.clear();
  heldFolders_.clear();
}

HostPath InstallContext::ShownPath(const HostPath& path) const {
  HostPath shown = path;
  // Newest alias first, since an inner temporary name is spelled below the outer one. With /a/t1
  // shown as /a/App and /a/t1/t2 as /a/t1/Sub, /a/t1/t2/x becomes /a/t1/Sub/x, then /a/App/Sub/x;
  // the other way round, the inner alias would no longer match.
  for (auto it = aliases_.rbegin(); it != aliases_.rend(); ++it) {
    const std::string& temporary = it->first.Bytes();
    std::string spelled = shown.Bytes();
    // The match must end at a whole path component, so an alias for /a/t1 leaves /a/t10 alone.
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
