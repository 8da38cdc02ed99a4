#include "platform/system/Elevation.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace platform::system {
namespace {

const char* NameOf(Elevator elevator) { return elevator == Elevator::kSudo ? "sudo" : "pkexec"; }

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

}  // namespace

bool HasElevator(Elevator elevator) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && folder[0] == '/' &&
        access((folder + "/" + NameOf(elevator)).c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

int RunElevated(Elevator elevator, std::span<const std::string> args) {
  const std::string executable = OwnExecutable();
  if (executable.empty()) return -1;
  std::vector<std::string> words = {NameOf(elevator)};
  // sudo: nothing after "--" is its own option. pkexec takes the program as it stands.
  if (elevator == Elevator::kSudo) words.push_back("--");
  words.push_back(executable);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ElevatedCommand(Elevator elevator, std::span<const std::string> args) {
  std::string command = std::string(NameOf(elevator)) + " " + Quoted(OwnExecutable());
  for (const std::string& arg : args) command += " " + Quoted(arg);
  return command;
}

}  // namespace platform::system
