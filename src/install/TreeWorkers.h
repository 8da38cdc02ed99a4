// Making the nodes of a folder that is built under a temporary name on several threads:
// nobody sees that folder until it takes its place, so the order in which its files are
// made cannot be seen either. Each node is added by the installing thread in the order
// of the description; the workers make those that have something to make in any order,
// and the installing thread tells each node (progress, outcome, receipt) in the order it
// was added, once it and every node before it are made. Nodes that go into the same
// folder one after the other are made by one worker, in order: files made at once in one
// folder wait for each other on that folder's lock in the file system, so the workers
// are spread over folders. The nodes that wait at once are bounded: adding one waits
// for the oldest when there are too many. The workers never receive the stop signals,
// which reach the installing thread. Not copyable.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TreeWorkers {
 public:
  class Node {
   public:
    virtual ~Node() = default;
    // On a worker: makes what the node makes, touching nothing the installing thread
    // uses.
    virtual void Make() {}
    // On the installing thread, in turn.
    virtual void Tell() = 0;
  };

  // At most workers (0: none, every node is made where it is added; -1: by the
  // processors).
  explicit TreeWorkers(int workers);
  ~TreeWorkers();
  TreeWorkers(const TreeWorkers&) = delete;
  TreeWorkers& operator=(const TreeWorkers&) = delete;

  // Whether nodes are made on workers; they are started as they are needed.
  bool Running() const { return workers_ > 0; }

  // Adds a node after all those added so far; with make, a worker makes it first, the
  // same worker as the nodes just before it with the same folder (any text that names
  // where it is made). Tells what is ready on the way.
  void Add(std::unique_ptr<Node> node, bool make, const std::string& folder = std::string());
  // Tells, in order, every node that is made and has only told nodes before it.
  void TellReady();
  // Waits for every node added and tells them all.
  void TellAll();

 private:
  struct Entry {
    std::unique_ptr<Node> node;
    bool made = false;
  };
  void Work();
  // Hands the nodes gathered for one worker on (lock held).
  void Dispatch();
  // Tells the first node if it is made, or, with wait, once it is; false when there is
  // nothing to tell (lock held on entry and on return).
  bool TellFirst(std::unique_lock<std::mutex>& hold, bool wait);

  std::mutex lock_;
  std::condition_variable work_;            // a node to make was added, or the workers stop
  std::condition_variable made_;            // the first node waiting was made
  std::deque<Entry> order_;                 // added, not yet told
  std::deque<std::vector<Entry*>> toMake_;  // in order_, each run for one worker to make
  std::vector<Entry*> gathered_;            // the run being gathered
  std::string gatheredFolder_;              // where its nodes go
  bool stop_ = false;
  const int workers_;                 // at most
  std::vector<std::thread> threads_;  // started so far; only the installing thread starts them
};
