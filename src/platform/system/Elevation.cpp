#include "platform/system/Elevation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Programs.h"

extern char** environ;

namespace platform::system {
namespace {

const char* NameOf(Elevator elevator) { return elevator == Elevator::kSudo ? "sudo" : "pkexec"; }

// The run with administrator rights this process waits for, and the first request to
// stop that came meanwhile.
volatile sig_atomic_t elevatedChild = 0;
volatile sig_atomic_t stopSignal = 0;
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void PassOn(int signal) {
  if (stopSignal == 0) stopSignal = signal;
  if (elevatedChild > 0) kill(elevatedChild, signal);
}

std::string OwnExecutable() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string Quoted(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-./=:@%+,") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What crosses into the run with administrator rights: the display, the locale, the
// installer's own settings. Nothing else does: no session bus, no paths of libraries
// or plugins, no shell settings.
constexpr const char* kCrossing[] = {
    "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "LANG",           "LANGUAGE",
    "LC_ALL",  "LC_CTYPE",   "LC_MESSAGES",     "INSTALLER_ROOT", "INSTALLER_LOG",
};

// What pkexec itself writes when it refuses, before the program and in its place.
bool IsElevatorLine(std::string_view line) {
  constexpr std::string_view kOwn[] = {
      "Error getting authority",
      "Error executing command as another user",
      "This incident has been reported",
      "pkexec must be setuid root",
      "Refusing to render service to dead parents",
      "Cannot run program",
  };
  if (line.empty()) return true;
  for (std::string_view own : kOwn) {
    if (line.substr(0, own.size()) == own) return true;
  }
  return false;
}

void WriteError(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(STDERR_FILENO, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
}

// The elevator's standard error on its way to this process's: its own lines are held
// back until it is known whether the program ran; the first other line lets everything
// through from then on.
class ErrorRelay {
 public:
  void Take(std::string_view bytes) {
    if (passing_) return WriteError(bytes);
    held_.append(bytes);
    size_t end;
    while ((end = held_.find('\n', scanned_)) != std::string::npos) {
      if (!IsElevatorLine(std::string_view(held_).substr(scanned_, end - scanned_))) {
        return PassOn();
      }
      scanned_ = end + 1;
    }
    if (held_.size() > kMostHeld) PassOn();
  }
  // Once the elevator has ended: what was held back, passed on when the program ran.
  std::string End(bool refused) {
    if (!refused && !passing_) WriteError(held_);
    return passing_ ? std::string() : held_;
  }

 private:
  static constexpr size_t kMostHeld = 64 * 1024;
  void PassOn() {
    passing_ = true;
    WriteError(held_);
    held_.clear();
  }
  std::string held_;
  size_t scanned_ = 0;
  bool passing_ = false;
};

// Passes what arrives on errors to the relay until child has ended (or closed its end),
// never waiting on a descendant that keeps the pipe open after it. Leaves child unreaped.
void Relay(pid_t child, int errors, ErrorRelay* relay) {
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  char buffer[4096];
  for (;;) {
    pollfd watched[2] = {{errors, POLLIN, 0}, {ended, POLLIN, 0}};
    // Without a descriptor for the child's end (an old kernel), it is looked at now and
    // then instead.
    const int ready = poll(watched, ended >= 0 ? 2 : 1, ended >= 0 ? -1 : 200);
    if (ready < 0 && errno != EINTR) break;
    siginfo_t info = {};
    const bool gone = ended >= 0 ? (watched[1].revents & POLLIN) != 0
                                 : waitid(P_PID, static_cast<id_t>(child), &info,
                                          WEXITED | WNOHANG | WNOWAIT) == 0 &&
                                       info.si_pid == child;
    if (gone) {
      // What it wrote before it ended, and no more.
      fcntl(errors, F_SETFL, fcntl(errors, F_GETFL) | O_NONBLOCK);
      ssize_t got;
      while ((got = read(errors, buffer, sizeof buffer)) > 0) {
        relay->Take(std::string_view(buffer, static_cast<size_t>(got)));
      }
      break;
    }
    if (ready <= 0 || watched[0].revents == 0) continue;
    const ssize_t got = read(errors, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    relay->Take(std::string_view(buffer, static_cast<size_t>(got)));
  }
  if (ended >= 0) close(ended);
}

// Why the elevator did not run the program, from what it said and its status, in this
// program's words; empty when the user dismissed the dialog.
std::string RefusalInOwnWords(Elevator elevator, const std::string& said, int status) {
  if (said.find("Error getting authority") != std::string::npos) {
    return "no polkit authority answers (its daemon or the system bus is not running)";
  }
  if (said.find("No authentication agent found") != std::string::npos) {
    return "no polkit agent is running to ask for the password";
  }
  if (said.find("Not authorized") != std::string::npos) {
    return "polkit does not let this user act as an administrator";
  }
  if (said.find("dismissed") != std::string::npos || status == 126) return std::string();
  if (status < 0) return std::string(NameOf(elevator)) + " could not be started";
  return std::string(NameOf(elevator)) + " refused (exit status " + std::to_string(status) + ")";
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool HasElevator(Elevator elevator) { return !FindProgram(NameOf(elevator)).empty(); }

int RunElevated(Elevator elevator, std::span<const std::string> args, std::string* refusal) {
  const std::string executable = OwnExecutable();
  const std::string elevatorPath = FindProgram(NameOf(elevator));
  if (executable.empty() || elevatorPath.empty()) {
    if (refusal != nullptr) *refusal = RefusalInOwnWords(elevator, std::string(), -1);
    return -1;
  }
  std::vector<std::string> words = {elevatorPath};
  // sudo: nothing after "--" is its own option. pkexec takes the program as it stands;
  // started from a terminal, it would ask there itself where no agent answers.
  words.push_back(elevator == Elevator::kSudo ? "--" : "--disable-internal-agent");
  words.push_back(executable);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // A request to stop while the run with rights goes on is passed on to it (sudo hands
  // it to the program), and ends this process only once that run has ended: it may still
  // be reading this bundle, which a single file removes as soon as this process ends.
  // A signal this process ignores stays ignored.
  struct sigaction passOn = {};
  passOn.sa_handler = PassOn;
  sigemptyset(&passOn.sa_mask);
  passOn.sa_flags = SA_RESTART;
  struct sigaction own[std::size(kStopSignals)];
  stopSignal = 0;
  elevatedChild = 0;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], nullptr, &own[i]);
    if (own[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &passOn, nullptr);
  }
  // pkexec's standard error comes through this process (see ErrorRelay); sudo's is the
  // terminal's, where it asks for the password.
  int errors[2] = {-1, -1};
  const bool relayed = elevator == Elevator::kPkexec && pipe2(errors, O_CLOEXEC) == 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (relayed) posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  pid_t child = -1;
  int status = 0;
  bool waited = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (relayed) close(errors[1]);
  ErrorRelay relay;
  if (waited) {
    elevatedChild = child;
    if (stopSignal != 0) kill(child, stopSignal);
    if (relayed) Relay(child, errors[0], &relay);
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) {
        waited = false;
        break;
      }
    }
  }
  elevatedChild = 0;
  if (relayed) close(errors[0]);
  const int result = !waited ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const bool refused = ElevationRefused(elevator, result);
  const std::string said = relay.End(refused);
  if (refusal != nullptr)
    *refusal = refused ? RefusalInOwnWords(elevator, said, result) : std::string();
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &own[i], nullptr);
  if (stopSignal != 0) raise(stopSignal);
  return result;
}

bool ElevationRefused(Elevator elevator, int status) {
  return status < 0 || (elevator == Elevator::kPkexec && (status == 126 || status == 127));
}

std::vector<std::string> CrossingEnvironment() {
  std::vector<std::string> entries;
  for (const char* name : kCrossing) {
    std::string value = Variable(name);
    const std::string_view variable = name;
    if (variable == "XAUTHORITY" && value.empty()) {
      const std::string home = Variable("HOME");
      if (!home.empty() && access((home + "/.Xauthority").c_str(), R_OK) == 0) {
        value = home + "/.Xauthority";
      }
    }
    if (variable == "WAYLAND_DISPLAY" && !value.empty() && value[0] != '/') {
      const std::string runtime = Variable("XDG_RUNTIME_DIR");
      if (runtime.empty() || runtime[0] != '/') continue;
      value = runtime + "/" + value;
    }
    if (!value.empty()) entries.push_back(std::string(name) + "=" + value);
  }
  return entries;
}

bool IsCrossingVariable(const std::string& name) {
  for (const char* crossing : kCrossing) {
    if (name == crossing) return true;
  }
  return false;
}

bool AdoptCrossingVariable(const std::string& entry) {
  const size_t equals = entry.find('=');
  if (equals == std::string::npos) return false;
  const std::string name = entry.substr(0, equals);
  if (!IsCrossingVariable(name)) return false;
  return setenv(name.c_str(), entry.c_str() + equals + 1, 1) == 0;
}

std::string ElevatedCommand(Elevator elevator, std::span<const std::string> args) {
  std::string command = std::string(NameOf(elevator)) + " " + Quoted(OwnExecutable());
  for (const std::string& arg : args) command += " " + Quoted(arg);
  return command;
}

}  // namespace platform::system
