// One installation as its walk of the item tree sees it: how it spreads its work over
// threads, whom it tells what became of each node (the account of the run, a progress
// bar), the payloads of the bundle being installed (where they are, in which form), the
// payloads decoded ahead for it, the workers that make the nodes of folders built under
// a temporary name, and where its nodes are while such a folder is built. Made by
// whoever starts the installation and passed down to every node, so that nothing of a
// run lives in the process beyond it. Not copyable.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "files/PathString.h"
#include "install/NodeOutcome.h"
#include "install/PayloadSource.h"
#include "install/TreeWorkers.h"

class PayloadPrefetch;
class ReceiptRecorder;

// How many threads an installation starts beside its own. Whoever starts it keeps the
// defaults, which follow the processors; tests and benchmarks choose.
struct InstallSettings {
  // Helpers that decode payloads ahead (0: none, every payload is decoded where it is
  // written; -1: by the processors), and how many decoded bytes may wait at once.
  int helpers = -1;
  size_t budget = 1024 * 1024;
  // Workers that make the nodes of folders being built (0: none, every node is made
  // where it is found; -1: by the processors).
  int workers = -1;
};

class InstallContext {
 public:
  using Progress = std::function<void()>;
  using Listener = std::function<void(const NodeReport&)>;

  InstallContext() = default;
  InstallContext(const InstallContext&) = delete;
  InstallContext& operator=(const InstallContext&) = delete;

  void SetSettings(const InstallSettings& settings) { settings_ = settings; }
  const InstallSettings& Settings() const { return settings_; }

  // Called once per installed file, folder and top-level item, after the listener:
  // how a progress bar follows the installation. Empty: no calls.
  void SetProgress(Progress progress) { progress_ = std::move(progress); }
  // Told the outcome of every node. Empty: no reports.
  void SetListener(Listener listener) { listener_ = std::move(listener); }
  const Listener& CurrentListener() const { return listener_; }
  // The payloads of the bundle being installed, in the resources as they were when this
  // context was made; read by every thread of the installation. Their form is set
  // before the installation starts (PayloadSource::UseForm).
  const PayloadSource& Payloads() const { return payloads_; }
  PayloadSource& Payloads() { return payloads_; }
  // The payloads decoded ahead for this installation, or null: each is then read where
  // it is written. Not owned.
  void SetPrefetch(PayloadPrefetch* prefetch) { prefetch_ = prefetch; }
  PayloadPrefetch* Prefetch() const { return prefetch_; }
  // The most decoded bytes that waited at once while payloads were decoded ahead.
  void NotePeakWaiting(size_t bytes) { peakWaiting_ = bytes; }
  size_t PeakWaiting() const { return peakWaiting_; }
  // Told every object the installation completes and every node's place, or null.
  // Not owned.
  void SetRecorder(ReceiptRecorder* recorder) { recorder_ = recorder; }
  ReceiptRecorder* Recorder() const { return recorder_; }

  // The workers that make the nodes inside folders being built, or null: every node is
  // then made where the walk finds it. Not owned.
  void SetWorkers(TreeWorkers* workers) { workers_ = workers; }
  // Between these calls the walk is inside a folder it builds under a temporary name
  // (or inside one made in such a folder). Calls nest.
  void BeginBuilding() { ++building_; }
  void EndBuilding() { --building_; }
  // Between these calls nothing is handed to the workers (a folder whose names are not
  // all different, where what is made first decides what the next finds). Pausing
  // tells every node handed on so far first. Calls nest.
  void PauseWorkers();
  void ResumeWorkers() { --paused_; }
  // Whether the node the walk is at goes to the workers: it is inside a folder being
  // built, and they are there and not paused. Its outcome is then told, and its
  // progress call made, only in its turn, through Defer; FinishNode does so itself.
  bool Deferring() const { return workers_ != nullptr && building_ > 0 && paused_ == 0; }
  // While deferring: hands the node to the workers (with make, to be made in folder) or
  // only queues it to be told in its turn.
  void Defer(std::unique_ptr<TreeWorkers::Node> node, bool make,
             const HostPath& folder = HostPath());
  // Tells every node handed on so far, waiting for the workers to make them.
  void Settle();
  // A worker found a payload on the disk only (a cold cache): from then on the walk
  // tells the host of each payload as it hands its file on, so that the reads are under
  // way before a worker gets to it. Any thread.
  void NotePayloadsCold() { payloadsCold_ = true; }
  bool PayloadsCold() const { return payloadsCold_; }

  // Tells the recorder the node's place and the listener its outcome, then makes the
  // node's progress call; while deferring, all that in the node's turn.
  void FinishNode(NodeOutcome outcome, std::string_view name, const HostPath& destination,
                  const char* reason, uint64_t bytes = 0);
  // The same for a top-level item of the given kind ("custom"), which is told by that
  // and its place among the items where it has no folder (destination empty).
  void FinishItem(NodeOutcome outcome, const char* kind, const HostPath& destination,
                  const char* reason);
  // The same at once, for a node whose turn it is.
  void TellNode(NodeOutcome outcome, std::string_view name, const HostPath& destination,
                const char* reason, uint64_t bytes = 0);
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
  PayloadSource payloads_;
  InstallSettings settings_;
  Progress progress_;
  Listener listener_;
  PayloadPrefetch* prefetch_ = nullptr;
  size_t peakWaiting_ = 0;
  ReceiptRecorder* recorder_ = nullptr;
  TreeWorkers* workers_ = nullptr;
  int building_ = 0;
  int paused_ = 0;
  std::atomic<bool> payloadsCold_{false};
  // A report held, its destination one of heldFolders_: the nodes of one folder, told
  // one after another, share it.
  struct HeldReport {
    NodeOutcome outcome;
    uint32_t folder;
    PathString name;
    const char* reason;
    uint64_t bytes;
  };
  void Tell(NodeOutcome outcome, std::string_view name, const HostPath& destination,
            const char* reason, uint64_t bytes, const std::string* item = nullptr);

  std::vector<std::pair<HostPath, HostPath>> aliases_;
  std::vector<HeldReport> held_;
  std::vector<HostPath> heldFolders_;
  std::vector<size_t> holds_;  // where each open hold's reports start in held_
  long failed_ = 0;
  int items_ = 0;  // top-level items told so far
};
