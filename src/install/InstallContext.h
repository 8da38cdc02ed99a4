// One installation as its walk of the item tree sees it: whom it tells what became of
// each node (the account of the run, a progress bar), the payloads decoded ahead for
// it, and where its nodes are while a folder is built under a temporary name. Made by
// whoever starts the installation and passed down to every node, so that nothing of a
// run lives in the process beyond it. Not copyable.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "files/PathString.h"
#include "install/NodeOutcome.h"

class PayloadPrefetch;
class ReceiptRecorder;

class InstallContext {
 public:
  using Progress = std::function<void()>;
  using Listener = std::function<void(const NodeReport&)>;

  InstallContext() = default;
  InstallContext(const InstallContext&) = delete;
  InstallContext& operator=(const InstallContext&) = delete;

  // Called once per installed file, folder and top-level item, after the listener:
  // how a progress bar follows the installation. Empty: no calls.
  void SetProgress(Progress progress) { progress_ = std::move(progress); }
  // Told the outcome of every node. Empty: no reports.
  void SetListener(Listener listener) { listener_ = std::move(listener); }
  const Listener& CurrentListener() const { return listener_; }
  // The payloads decoded ahead for this installation, or null: each is then read where
  // it is written. Not owned.
  void SetPrefetch(PayloadPrefetch* prefetch) { prefetch_ = prefetch; }
  PayloadPrefetch* Prefetch() const { return prefetch_; }
  // Told every object the installation completes and every node's place, or null.
  // Not owned.
  void SetRecorder(ReceiptRecorder* recorder) { recorder_ = recorder; }
  ReceiptRecorder* Recorder() const { return recorder_; }

  // Tells the recorder the node's place and the listener its outcome, then makes the
  // node's progress call.
  void FinishNode(NodeOutcome outcome, const PathString& name, const HostPath& destination,
                  const char* reason, uint64_t bytes = 0);
  // The same for a top-level item of the given kind ("custom"), which is told by that
  // and its place among the items where it has no folder (destination empty).
  void FinishItem(NodeOutcome outcome, const char* kind, const HostPath& destination,
                  const char* reason);
  // How many nodes have been told as failed so far.
  long FailedSoFar() const { return failed_; }

  // While a folder that is to replace an existing one is built, the outcomes of the
  // nodes inside it are held (their progress calls are made at once) until it is known
  // whether it takes its place: kept, they are told as they were; given up, each that
  // was installed or kept is told, and counted, as failed with reason instead, since
  // nothing of it reached its place. Calls nest; what an inner folder releases waits
  // for the outer one.
  void HoldReports();
  void ReleaseReports(bool committed, const char* reason);

  // While a folder is built under a temporary name, the destinations of its nodes lie
  // below that name; ShownPath gives the path as it will be once the folder is in its
  // place (destinations below temporary read as below final). Calls nest.
  void BeginFolderAlias(const HostPath& temporary, const HostPath& final);
  void EndFolderAlias();
  HostPath ShownPath(const HostPath& path) const;

 private:
  Progress progress_;
  Listener listener_;
  PayloadPrefetch* prefetch_ = nullptr;
  ReceiptRecorder* recorder_ = nullptr;
  struct HeldReport {
    NodeOutcome outcome;
    PathString name;
    HostPath destination;
    const char* reason;
    uint64_t bytes;
  };
  void Tell(NodeOutcome outcome, const PathString& name, const HostPath& destination,
            const char* reason, uint64_t bytes, const std::string* item = nullptr);

  std::vector<std::pair<HostPath, HostPath>> aliases_;
  std::vector<HeldReport> held_;
  std::vector<size_t> holds_;  // where each open hold's reports start in held_
  long failed_ = 0;
  int items_ = 0;  // top-level items told so far
};
