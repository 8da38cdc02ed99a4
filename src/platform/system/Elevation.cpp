#include "platform/system/Elevation.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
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

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool HasElevator(Elevator elevator) { return !FindProgram(NameOf(elevator)).empty(); }

int RunElevated(Elevator elevator, std::span<const std::string> args) {
  const std::string executable = OwnExecutable();
  const std::string elevatorPath = FindProgram(NameOf(elevator));
  if (executable.empty() || elevatorPath.empty()) return -1;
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
  pid_t child = -1;
  int status = 0;
  bool waited = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
  if (waited) {
    elevatedChild = child;
    if (stopSignal != 0) kill(child, stopSignal);
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) {
        waited = false;
        break;
      }
    }
  }
  elevatedChild = 0;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &own[i], nullptr);
  if (stopSignal != 0) raise(stopSignal);
  if (!waited) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
