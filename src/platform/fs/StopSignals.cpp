/*
 * Turns the three signals into a process-wide flag while a guard lives, which StopRequested reads.
 * Guards must not overlap: a second one would clear caught and save Note as the previous handler.
 */
#include "platform/fs/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace platform::fs {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

volatile sig_atomic_t caught = 0;
struct sigaction previous[kCount];
bool guarded[kCount];

void Note(int signal) { caught = signal; }

}  // namespace

StopSignals::StopSignals() {
  caught = 0;
  for (int i = 0; i < kCount; ++i) {
    guarded[i] = false;
    if (sigaction(kSignals[i], nullptr, &previous[i]) != 0 || previous[i].sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action = {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    guarded[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

StopSignals::~StopSignals() {
  for (int i = 0; i < kCount; ++i) {
    if (guarded[i]) sigaction(kSignals[i], &previous[i], nullptr);
  }
  // Must follow the loop, or Note would catch the signal again; when several arrived, only the
  // last one noted is raised.
  if (caught != 0) raise(caught);
}

bool StopRequested() { return caught != 0; }

std::thread StartThreadWithoutStopSignals(std::function<void()> work) {
  // A new thread takes the mask of the thread that makes it.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (int signal : kSignals) sigaddset(&blocked, signal);
  // Blocked before the thread exists, so that it has no moment in which it could take a signal;
  // the caller's own mask is put back afterwards.
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  std::thread thread(std::move(work));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace platform::fs
