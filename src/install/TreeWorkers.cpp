#include "install/TreeWorkers.h"

#include <utility>

#include "files/Interruption.h"

namespace {

// Workers are spread over folders, so more of them gain as long as there are
// processors (20 000 files in folders of 50: 8 workers and 14 within the noise of a
// busy machine, both well ahead of 4).
constexpr int kMostWorkers = 14;
// Nodes added and not yet told, at most: each holds its path and, once made, its
// receipt until its turn. Enough for every worker to have a run.
constexpr size_t kMostWaiting = 2048;
// The most nodes of one folder in a run, so that a large folder is shared.
constexpr size_t kLongestRun = 128;

int WorkersFor(int setting) {
  return setting >= 0 ? setting : HelpersBesideTheWriter(kMostWorkers);
}

}  // namespace

TreeWorkers::TreeWorkers(int workers) : workers_(WorkersFor(workers)) {}

TreeWorkers::~TreeWorkers() {
  TellAll();
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TreeWorkers::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    work_.wait(hold, [&] { return stop_ || !toMake_.empty(); });
    if (toMake_.empty()) return;
    std::vector<Entry*> run = std::move(toMake_.front());
    toMake_.pop_front();
    for (Entry* entry : run) {
      hold.unlock();
      entry->node->Make();
      hold.lock();
      entry->made = true;
      if (entry == &order_.front()) made_.notify_one();
    }
  }
}

void TreeWorkers::Dispatch() {
  if (gathered_.empty()) return;
  toMake_.push_back(std::move(gathered_));
  gathered_.clear();
  // A worker more for each run until there are enough: an installation that builds no
  // folder, or a small one, starts few or none.
  if (threads_.size() < static_cast<size_t>(workers_)) {
    threads_.push_back(StartQuietThread([this] { Work(); }));
  }
  work_.notify_one();
}

bool TreeWorkers::TellFirst(std::unique_lock<std::mutex>& hold, bool wait) {
  if (order_.empty()) return false;
  if (wait) {
    if (!order_.front().made) Dispatch();
    made_.wait(hold, [&] { return order_.front().made; });
  }
  if (!order_.front().made) return false;
  std::unique_ptr<Node> node = std::move(order_.front().node);
  order_.pop_front();
  hold.unlock();
  node->Tell();
  node.reset();
  hold.lock();
  return true;
}

void TreeWorkers::Add(std::unique_ptr<Node> node, bool make, const std::string& folder) {
  // Without workers a node is made where it is added.
  if (make && workers_ == 0) node->Make();
  std::unique_lock<std::mutex> hold(lock_);
  while (TellFirst(hold, false)) {
  }
  while (order_.size() >= kMostWaiting) TellFirst(hold, true);
  const bool toMake = make && workers_ > 0;
  order_.push_back(Entry{std::move(node), !toMake});
  if (toMake) {
    if (!gathered_.empty() && (folder != gatheredFolder_ || gathered_.size() >= kLongestRun)) {
      Dispatch();
    }
    if (gathered_.empty()) gatheredFolder_ = folder;
    gathered_.push_back(&order_.back());
  }
  while (TellFirst(hold, false)) {
  }
}

void TreeWorkers::TellReady() {
  std::unique_lock<std::mutex> hold(lock_);
  while (TellFirst(hold, false)) {
  }
}

void TreeWorkers::TellAll() {
  std::unique_lock<std::mutex> hold(lock_);
  while (TellFirst(hold, true)) {
  }
}
