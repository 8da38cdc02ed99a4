// Decoding ahead: while an installation writes one file, helper threads open and
// decode the payloads it will ask for next, in the order it will ask for them, and
// hold the decoded blocks for it. Everything that touches the installed tree (making
// files, writing, progress calls, their order) stays on the installing thread; what a
// payload decodes to, and whether it is complete, is the same as when it is decoded
// there. The decoded bytes waiting at once stay within a budget: a helper waits for
// room, except for the payload being written when nothing of it waits, so the
// installation always moves. This class puts its parts together (install/detail/: which
// payload starts next, the budget, the blocks the bytes wait in, the cold-cache hints)
// under one lock, and runs the helpers. Not copyable.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "install/detail/ColdCacheHints.h"
#include "install/detail/PrefetchBudget.h"
#include "install/detail/PrefetchPool.h"
#include "install/detail/PrefetchSchedule.h"

class PayloadSource;
class NewForkFile;
class Sha256;

class PayloadPrefetch {
 public:
  // Starts decoding the payloads called names (C strings) of payloads, in that order,
  // on helpers (0: none; -1: by the processors) with at most budget decoded bytes
  // waiting; payloads and the strings must live as long as this object. An
  // installation finds it through its InstallContext.
  PayloadPrefetch(const PayloadSource& payloads, std::vector<const char*> names, int helpers,
                  size_t budget);
  ~PayloadPrefetch();
  PayloadPrefetch(const PayloadPrefetch&) = delete;
  PayloadPrefetch& operator=(const PayloadPrefetch&) = delete;

  // Whether helpers decode ahead: without them (none configured, or nothing to
  // decode) every payload is read where it is written, and nothing may be claimed.
  bool Running() const { return !helpers_.empty(); }
  // The most decoded bytes that waited at once so far.
  size_t PeakWaiting();

  // The next payload called name among those ahead; payloads before it are dropped,
  // as the installation has passed them. Null when it is not among them or can only be
  // found by a full look-up: the caller then reads it itself. *opened: whether it
  // was found and opened.
  std::shared_ptr<PrefetchJob> Claim(std::string_view name, bool* opened);
  // The payload called name is read by someone else (a worker making its file): it is
  // passed over as the walk passes over a kept file's. Until the next Claim no new
  // payloads are started, as those that follow are likely to be passed too.
  void Pass(std::string_view name);
  // Writes the job's decoded bytes into fork as they come, hashing them into digest
  // when there is one; true when the payload was complete and every byte was written.
  static bool WriteInto(PrefetchJob& job, NewForkFile& fork, Sha256* digest = nullptr);
  // Gives the job up: what waits of it is dropped and its helper stops.
  static void Release(std::shared_ptr<PrefetchJob> job);

 private:
  void Work();
  void Run(const std::shared_ptr<PrefetchJob>& job);
  bool Push(PrefetchJob& job, PrefetchPiece&& piece);
  // The index of the payload called name among those the walk may ask for next, with
  // the payloads before it dropped; nothing when it is not among them.
  std::optional<size_t> FindLocked(std::string_view name);
  // Drops the jobs ahead whose index is below end.
  void DropPassed(size_t end);
  void DropLocked(PrefetchJob& job);

  const PayloadSource& payloads_;
  // The parts, all guarded by lock_: they share the jobs, and a helper or the writer
  // that touches one mostly touches another at the same time.
  PrefetchSchedule schedule_;
  PrefetchBudget budget_;
  ColdCacheHints hints_;
  PrefetchPool pool_;
  std::mutex lock_;
  std::condition_variable produced_;  // a job has news for the writer
  std::condition_variable room_;      // bytes were taken or a job was dropped
  std::condition_variable work_;      // a job may be started
  bool stop_ = false;
  std::vector<std::thread> helpers_;
};
