/*
 * Records the first stop signal in one atomic flag, which ordinary code reads through
 * InterruptSignal. CatchInterrupts installs the handler for good, while InterruptGuard saves the
 * earlier handling and restores it. That saved state is a single set for the whole process, so
 * guards must not overlap.
 */
#include "platform/system/Interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <utility>

namespace platform::system {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<int> caught{0};
// A handler may interrupt any code, so the flag must never need a lock.
static_assert(std::atomic<int>::is_always_lock_free);

// What the signals did before a guard caught them.
struct sigaction previous[kCount];
bool guarded[kCount];

void Note(int signal) {
  int none = 0;
  // Swaps only when the flag is still 0: SIGINT followed by SIGTERM leaves SIGINT.
  caught.compare_exchange_strong(none, signal);
}

bool Catch(int signal) {
  struct sigaction action = {};
  action.sa_handler = Note;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

void CatchInterrupts() {
  for (int signal : kSignals) Catch(signal);
}

int InterruptSignal() { return caught.load(); }

void EndByInterrupt(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  // A blocked signal would stay pending and raise would return, so it is unblocked first.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

InterruptGuard::InterruptGuard() {
  caught.store(0);
  for (int i = 0; i < kCount; ++i) {
    guarded[i] = false;
    if (sigaction(kSignals[i], nullptr, &previous[i]) != 0 || previous[i].sa_handler == SIG_IGN) {
      continue;
    }
    guarded[i] = Catch(kSignals[i]);
  }
}

InterruptGuard::~InterruptGuard() {
  for (int i = 0; i < kCount; ++i) {
    if (guarded[i]) sigaction(kSignals[i], &previous[i], nullptr);
  }
  // Comes after the restoring loop; raised earlier, the signal would only reach Note again.
  if (int signal = caught.load()) raise(signal);
}

std::thread StartThreadWithoutInterrupts(std::function<void()> work) {
  // A new thread takes the mask of the thread that makes it.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (int signal : kSignals) sigaddset(&blocked, signal);
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  std::thread thread(std::move(work));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace platform::system
