// The one way tests run a program: as a child process with arguments, changes to the
// environment, a working folder, limits, a time-out and a signal sent on cue, its
// standard output and standard error captured.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TestEnv.h"

extern char** environ;

namespace testsupport {

struct RunOptions {
  std::vector<std::string> args;
  // Variables to set, or to remove (no value), on top of the test's own environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string workingFolder;
  // RLIMIT_FSIZE of the child, in bytes; none when 0.
  rlim_t fileSizeLimit = 0;
  // RLIMIT_NPROC of the child (its user's processes and threads); none when 0. With a
  // uid of its own (one no other test uses), 1 lets it run but start no thread.
  rlim_t processLimit = 0;
  // A child still running after this long is killed and reported as timed out.
  int timeoutSeconds = 120;
  // Sent to the child once its standard error holds signalAfter (at once when empty)
  // and it has run for signalAfterMicros.
  int signal = 0;
  std::string signalAfter;
  long signalAfterMicros = 0;
  // The child runs as this user, and the group of the same number; as the test when -1.
  int uid = -1;
  // The child starts with standard output and error closed (out and err stay empty).
  bool closedOutput = false;
};

struct RunResult {
  bool exited = false;  // ended through exit, not by a signal
  bool timedOut = false;
  int status = -1;  // the exit status, or the signal's number
  std::string out;
  std::string err;
  std::string Describe() const {
    return std::string(timedOut ? "timed out, " : "") +
           (exited ? "exit status " : "killed by signal ") + std::to_string(status) +
           "\nstdout: " + out + "\nstderr: " + err;
  }
};

// Runs program (a path, or a name looked up in PATH) as a child process with standard
// input from /dev/null and its output captured. The child gets the default handling of
// SIGXFSZ (as a program started from an ordinary shell does) so that a file-size limit
// is met the way a user's run would meet it.
inline RunResult Run(const std::string& program, const RunOptions& options) {
  testenv::TempDir capture;
  std::string outPath = capture / "out";
  std::string errPath = capture / "err";
  std::map<std::string, std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq != std::string::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : options.env) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : variables) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (options.closedOutput) {
      close(1);
      close(2);
    }
    signal(SIGXFSZ, SIG_DFL);
    if (options.fileSizeLimit != 0) {
      struct rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.processLimit != 0) {
      struct rlimit limit = {options.processLimit, options.processLimit};
      if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(127);
    }
    if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) _exit(127);
    if (options.uid >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(options.uid) != 0 || setuid(options.uid) != 0)) {
      _exit(127);
    }
    if (program.find('/') == std::string::npos) {
      execvpe(program.c_str(), argv.data(), envp.data());
    } else {
      execve(program.c_str(), argv.data(), envp.data());
    }
    _exit(127);
  }
  RunResult result;
  if (pid < 0) return result;
  int status = 0;
  bool signalled = options.signal == 0;
  for (long waited = 0;; waited += 1) {
    if (!signalled && waited * 1000 >= options.signalAfterMicros &&
        (options.signalAfter.empty() ||
         testenv::ReadFile(errPath).find(options.signalAfter) != std::string::npos)) {
      kill(pid, options.signal);
      signalled = true;
    }
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return result;
    if (waited >= options.timeoutSeconds * 1000L) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(1000);
  }
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  result.out = testenv::ReadFile(outPath);
  result.err = testenv::ReadFile(errPath);
  return result;
}

}  // namespace testsupport
