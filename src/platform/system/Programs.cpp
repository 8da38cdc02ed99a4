/*
 * Finds programs on PATH and runs them without a shell, either waiting for their result or leaving
 * them to run on. RunProgram and StartDetached build a Start in the parent, which settles
 * identity, environment and argument arrays, and then fork. The child calls Exec, and the parent
 * learns the outcome of its direct child through Reap.
 */
#include "platform/system/Programs.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fs/InvokingUser.h"

extern char** environ;

namespace platform::system {
namespace {

// The pointers lead into the strings of arguments, which must outlive the result unchanged. The
// closing null marks the end for execve.
std::vector<char*> Argv(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

std::vector<std::string> PathFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return folders;
  std::string list = path;
  size_t start = 0;
  // With <=, a colon at the end still yields its empty entry: "/bin:" gives "/bin" and "".
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(start, end - start);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

// The regular-file test keeps out folders, whose execute bit only means that they can be entered.
bool IsProgram(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool Reap(pid_t child) {
  int status = 0;
  // A signal may interrupt the wait while the child still runs, so EINTR waits again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A program to start: everything its child needs is made before the fork, since
// between fork and exec a process that may have had threads only makes system calls.
class Start {
 public:
  // As the invoking user when root runs on someone's behalf and asUser is set.
  Start(const std::string& program, const std::vector<std::string>& arguments, bool asUser)
      : program_(program), arguments_(arguments) {
    onBehalf_ = asUser && geteuid() == 0 && platform::fs::FindInvokingUser(&user_);
    const char* home = std::getenv("HOME");
    home_ = onBehalf_ ? user_.home : (home != nullptr ? home : "");
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string variable = *entry;
      // Dropped here because the user's own values are added below, and a name should not appear
      // twice.
      if (onBehalf_ && (variable.rfind("HOME=", 0) == 0 || variable.rfind("USER=", 0) == 0 ||
                        variable.rfind("LOGNAME=", 0) == 0)) {
        continue;
      }
      variables_.push_back(variable);
    }
    if (onBehalf_) {
      variables_.push_back("HOME=" + home_);
      variables_.push_back("USER=" + user_.name);
      variables_.push_back("LOGNAME=" + user_.name);
      int count = 64;
      groups_.resize(count);
      // When 64 places are too few, the call fails and puts the number needed in count, so the
      // second call has room.
      if (getgrouplist(user_.name.c_str(), user_.gid, groups_.data(), &count) < 0) {
        groups_.resize(count);
        if (getgrouplist(user_.name.c_str(), user_.gid, groups_.data(), &count) < 0) count = 0;
      }
      groups_.resize(count);
      if (groups_.empty()) groups_.push_back(user_.gid);
    }
    // Made last: adding to arguments_ or variables_ afterwards could move the strings these arrays
    // point to.
    argv_ = Argv(arguments_);
    envp_ = Argv(variables_);
  }

  bool OnBehalf() const { return onBehalf_; }
  const std::string& Home() const { return home_; }

  // In the child: standard streams on /dev/null, the user's identity, the folder, the
  // program. Never returns.
  [[noreturn]] void Exec(const std::string& folder) {
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      // If a standard stream was closed, open may have returned 0, 1 or 2 itself, and that one
      // must stay open.
      if (null > STDERR_FILENO) close(null);
    }
    // The groups change first and the user last, since setuid gives up the right to change the
    // others. If setuid(0) then still succeeds, root was not really given up and the program is
    // not started.
    if (onBehalf_ && (setgroups(groups_.size(), groups_.data()) != 0 || setgid(user_.gid) != 0 ||
                      setuid(user_.uid) != 0 || setuid(0) == 0)) {
      _exit(127);
    }
    // An empty folder keeps the parent's working folder; one that cannot be entered falls back to
    // the home.
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
      if (home_.empty() || chdir(home_.c_str()) != 0) _exit(127);
    }
    execve(program_.c_str(), argv_.data(), envp_.data());
    // Reached only when execve failed. _exit skips the exit handlers and buffered output copied
    // from the parent.
    _exit(127);
  }

 private:
  std::string program_;
  std::vector<std::string> arguments_;
  platform::fs::InvokingUser user_;
  bool onBehalf_ = false;
  std::string home_;
  std::vector<std::string> variables_;
  std::vector<gid_t> groups_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  for (const std::string& folder : PathFolders()) {
    if (folder.empty() || folder[0] != '/') continue;
    // Without the special case, the folder "/" would give "//name".
    std::string candidate = (folder == "/" ? "" : folder) + "/" + name;
    if (IsProgram(candidate)) return candidate;
  }
  return {};
}

bool RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                bool asUser) {
  if (program.empty() || program[0] != '/') return false;
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  Start start(program, all, asUser);
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) start.Exec(std::string());
  return Reap(child);
}

bool IsOnProgramPath(const std::string& folder) {
  for (const std::string& entry : PathFolders()) {
    // PathFolders has removed trailing slashes, so folder must come without one: "/usr/bin"
    // matches the entry "/usr/bin/".
    if (entry == folder) return true;
  }
  return false;
}

bool StartDetached(const std::vector<std::string>& arguments, const std::string& workingFolder) {
  if (arguments.empty() || arguments[0].empty()) return false;
  std::string program = arguments[0][0] == '/' ? arguments[0] : FindProgram(arguments[0]);
  if (program.empty()) return false;
  Start start(program, arguments, true);
  // Root with no invoking user found has nobody to start the program as.
  if (geteuid() == 0 && !start.OnBehalf()) return false;
  const std::string folder = workingFolder.empty() ? start.Home() : workingFolder;
  // The first child starts a session of its own and the program in a second one, then
  // ends at once, so the program is nobody's child here and outlives the run.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    // The program's process does not lead the new session, so opening a terminal cannot make it
    // the controlling one.
    if (fork() != 0) _exit(0);
    start.Exec(folder.empty() ? "/" : folder);
  }
  return Reap(child);
}

}  // namespace platform::system
