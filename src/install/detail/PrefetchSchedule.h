// Which payload a helper starts next and which the writer takes. Payloads are started
// in the order the installation asks for them, at most kMostAhead ahead of it; asked
// for one, the writer drops those before it, as the walk has passed them. A payload
// read by someone else is passed over likewise, and until the next claim no new ones
// are started, as those that follow are likely to be passed too. Guarded by the
// prefetch's lock.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "install/detail/PrefetchJob.h"

class PrefetchSchedule {
 public:
  explicit PrefetchSchedule(std::vector<const char*> names);

  // The payloads in the order they are asked for; they do not change.
  const std::vector<const char*>& Names() const { return names_; }
  size_t Count() const { return names_.size(); }

  // Whether a helper may start a payload.
  bool MayStart() const;
  // Starts the next payload: its job, with its index and name, is ahead from now on.
  std::shared_ptr<PrefetchJob> StartNext();
  // No payload before index is started from now on.
  void StartFrom(size_t index);
  // Until Resume no payload is started; Resume says whether it was paused.
  void Pause() { paused_ = true; }
  bool Resume();

  // The index of the payload called name among those the walk may ask for next;
  // nothing when it is not among them or lies too far ahead to look for.
  std::optional<size_t> Find(std::string_view name) const;
  // Takes the first job ahead out when its index is below end, so that it is dropped;
  // null when there is none.
  std::shared_ptr<PrefetchJob> TakePassed(size_t end);
  bool NothingAhead() const { return ahead_.empty(); }
  size_t AheadCount() const { return ahead_.size(); }
  // Takes the first job ahead out as the one being written (there is one).
  std::shared_ptr<PrefetchJob> TakeHead();
  // Whether helpers that wait for room ahead are to be woken, with before jobs ahead
  // when the writer began to claim: only once a good number of them was taken.
  bool Refill(size_t before) const;
  // Whether the job is the one being written, or, while none is, the first ahead.
  bool IsHead(const PrefetchJob& job) const;
  // The job is not being written (any more).
  void EndWriting(const PrefetchJob& job);

 private:
  std::vector<const char*> names_;
  size_t nextToStart_ = 0;
  std::deque<std::shared_ptr<PrefetchJob>> ahead_;  // started, not yet claimed
  const PrefetchJob* current_ = nullptr;            // claimed, being written
  bool paused_ = false;                             // payloads were passed, none claimed since
};
