/*
 * Keeps script texts under numeric ids and runs one by starting the host program found on PATH and
 * writing the text to its standard input. OpenDefaultComponent makes the record that the other
 * calls need; OSACompile stores a text, OSAExecute runs it as often as asked, and CloseComponent
 * frees the record with all it holds. Execution blocks until the host ends, and the exit status
 * alone decides success.
 */
#include "platform/script/ScriptComponent.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>

extern char** environ;

struct ScriptComponentRecord {
  std::string hostPath;
  std::map<OSAID, std::string> scripts;
  std::map<OSAID, int> results;  // exit status of each run
  // Scripts and results draw on this one counter, so an id is never in both maps until it wraps.
  // It starts at 1 because 0 is kOSANullScript.
  OSAID nextId = 1;
};

namespace {

// Only absolute folders count: a relative PATH entry would make the program that runs
// depend on the current folder.
std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string list = path;
  size_t start = 0;
  // For "/bin:/usr/bin" (13 characters) start goes 0, 5, 14 and the loop ends; the last entry
  // needs no colon after it.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder[0] != '/') continue;
    std::string candidate = folder + "/" + program;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Runs host with text on its standard input and its output discarded; the exit status,
// or -1 when it could not be run or did not exit normally.
int RunHost(const std::string& host, const std::string& text) {
  int pipeFds[2];
  // Close-on-exec keeps the write end out of the host, which would otherwise never see its input
  // end. The copy made by adddup2 stays open across exec.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(host.c_str()), nullptr};
  pid_t child = 0;
  int spawned = posix_spawn(&child, host.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy gone, writing to a host that has ended fails instead of filling a pipe no one
  // reads.
  close(pipeFds[0]);
  if (spawned != 0) {
    close(pipeFds[1]);
    return -1;
  }

  // A host that stops reading early must not end this process with SIGPIPE.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  // Set after the spawn, because an ignored signal stays ignored across exec and the host would
  // inherit that. The setting holds for the whole process until it is restored.
  sigaction(SIGPIPE, &ignore, &previous);
  WriteAll(pipeFds[1], text);
  // This ends the host's input. It must come before waitpid, or a host reading to the end and this
  // process would wait for each other.
  close(pipeFds[1]);
  sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType) {
  if (componentType != kOSAComponentType || componentSubType != kAppleScriptSubtype) {
    return nullptr;
  }
  std::string host = FindOnPath("osascript");
  if (host.empty()) return nullptr;
  auto* component = new ScriptComponentRecord;
  component->hostPath = host;
  return component;
}

OSAError OSACompile(ComponentInstance component, const char* text, size_t length, long /*mode*/,
                    OSAID* script) {
  if (component == nullptr) return badComponentInstance;
  if (text == nullptr && length > 0) return errOSASystemError;
  OSAID id = component->nextId++;
  // Copies exactly length bytes, embedded nulls included; a null text gets here only with length 0
  // and is kept as an empty script.
  component->scripts[id] = std::string(text != nullptr ? text : "", length);
  if (script != nullptr) *script = id;
  return noErr;
}

OSAError OSAExecute(ComponentInstance component, OSAID script, OSAID /*context*/, long /*mode*/,
                    OSAID* result) {
  if (component == nullptr) return badComponentInstance;
  auto found = component->scripts.find(script);
  if (found == component->scripts.end()) return errOSAInvalidID;
  int status = RunHost(component->hostPath, found->second);
  // Covers both a nonzero exit and the -1 of a host that did not run; no result id is used up, and
  // *result is left as it was.
  if (status != 0) return errOSAScriptError;
  OSAID id = component->nextId++;
  component->results[id] = status;
  if (result != nullptr) *result = id;
  return noErr;
}

OSAError OSADispose(ComponentInstance component, OSAID id) {
  if (component == nullptr) return badComponentInstance;
  // The results are tried only when no script has the id, so one call removes one entry.
  if (component->scripts.erase(id) == 0 && component->results.erase(id) == 0) {
    return errOSAInvalidID;
  }
  return noErr;
}

OSErr CloseComponent(ComponentInstance component) {
  if (component == nullptr) return badComponentInstance;
  delete component;
  return noErr;
}
