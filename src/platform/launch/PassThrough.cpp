/*
 * Starts a program with fork and execve, forwards signals to it while waiting, and can then end
 * this process in the same way. The handler finds the program through one process-wide number, so
 * one run at a time can be served. Signals stay blocked across the fork until that number is
 * stored, and a close-on-exec pipe tells a failed execve from a program that ran. EndAs takes the
 * wait status that RunPassingSignals filled in.
 */
#include "platform/launch/PassThrough.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

extern char** environ;

namespace platform::launch {
namespace {

constexpr int kPassed[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

// Zero means there is no one to signal. It has to be lock-free because PassOn reads it inside a
// signal handler, where waiting for a lock could hang.
std::atomic<pid_t> child{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void PassOn(int signal, siginfo_t* info, void*) {
  // What the terminal sent went to the program too (the kernel sends it to the
  // whole group); only what a process sent to this one alone is passed on.
  if (info != nullptr && info->si_code == SI_KERNEL) return;
  pid_t pid = child.load();
  if (pid > 0) kill(pid, signal);
}

void SetDisposition(int signal, bool pass) {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  if (pass) {
    action.sa_sigaction = PassOn;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
  } else {
    action.sa_handler = SIG_DFL;
  }
  sigaction(signal, &action, nullptr);
}

}  // namespace

bool RunPassingSignals(const std::string& program, const std::vector<std::string>& args,
                       int* status, std::string* error) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // Held back until the child's number is known, so that none is lost in between.
  sigset_t passed;
  sigset_t before;
  sigemptyset(&passed);
  for (int signal : kPassed) sigaddset(&passed, signal);
  sigprocmask(SIG_BLOCK, &passed, &before);
  for (int signal : kPassed) SetDisposition(signal, true);

  // A successful execve closes the write end, so the read below gets 0 bytes; a failed one sends
  // its errno through it first.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = std::string("cannot start ") + program + ": " + strerror(errno);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return false;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // In the forked copy child is still 0, so PassOn would drop a signal arriving before execve;
    // the default action has to be back before unblocking.
    for (int signal : kPassed) SetDisposition(signal, false);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(report[0]);
    execve(program.c_str(), argv.data(), environ);
    int failure = errno;
    ssize_t ignored = write(report[1], &failure, sizeof failure);
    (void)ignored;
    _exit(127);
  }
  // While this copy stays open, the read below could never see the end of the pipe.
  close(report[1]);
  if (pid < 0) {
    *error = std::string("cannot start ") + program + ": " + strerror(errno);
    close(report[0]);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return false;
  }
  child.store(pid);
  sigprocmask(SIG_SETMASK, &before, nullptr);

  int failure = 0;
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  int waited;
  while ((waited = waitpid(pid, status, 0)) < 0 && errno == EINTR) {
  }
  // Once reaped, the number may be given to an unrelated process.
  child.store(0);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    *error = std::string("cannot start ") + program + ": " + strerror(failure);
    return false;
  }
  if (waited < 0) {
    *error = std::string("lost ") + program + ": " + strerror(errno);
    return false;
  }
  return true;
}

void EndAs(int status) {
  if (WIFSIGNALED(status)) {
    int signal = WTERMSIG(status);
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    SetDisposition(signal, false);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // Reached when the signal did not end the process; the shell's convention then applies, so
    // SIGTERM (15) gives 143.
    _exit(128 + signal);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace platform::launch
