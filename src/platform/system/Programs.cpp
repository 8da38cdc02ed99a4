#include "platform/system/Programs.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fs/InvokingUser.h"

extern char** environ;

namespace platform::system {
namespace {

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

bool IsProgram(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  for (const std::string& folder : PathFolders()) {
    if (folder.empty() || folder[0] != '/') continue;
    std::string candidate = (folder == "/" ? "" : folder) + "/" + name;
    if (IsProgram(candidate)) return candidate;
  }
  return {};
}

bool RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty() || program[0] != '/') return false;
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = Argv(all);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsOnProgramPath(const std::string& folder) {
  for (const std::string& entry : PathFolders()) {
    if (entry == folder) return true;
  }
  return false;
}

bool StartDetached(const std::vector<std::string>& arguments, const std::string& workingFolder) {
  if (arguments.empty() || arguments[0].empty()) return false;
  std::string program = arguments[0][0] == '/' ? arguments[0] : FindProgram(arguments[0]);
  if (program.empty()) return false;
  platform::fs::InvokingUser user;
  const bool onBehalf = geteuid() == 0 && platform::fs::FindInvokingUser(&user);
  if (geteuid() == 0 && !onBehalf) return false;
  std::string home = onBehalf ? user.home : (std::getenv("HOME") ? std::getenv("HOME") : "");
  std::string folder = workingFolder.empty() ? home : workingFolder;
  std::vector<char*> argv = Argv(arguments);
  // Everything the child needs is made here: between fork and exec it only makes system
  // calls, as a process that may have had threads must.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string variable = *entry;
    if (onBehalf && (variable.rfind("HOME=", 0) == 0 || variable.rfind("USER=", 0) == 0 ||
                     variable.rfind("LOGNAME=", 0) == 0)) {
      continue;
    }
    variables.push_back(variable);
  }
  std::vector<gid_t> groups;
  if (onBehalf) {
    variables.push_back("HOME=" + home);
    variables.push_back("USER=" + user.name);
    variables.push_back("LOGNAME=" + user.name);
    int count = 64;
    groups.resize(count);
    if (getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) {
      groups.resize(count);
      if (getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) count = 0;
    }
    groups.resize(count);
    if (groups.empty()) groups.push_back(user.gid);
  }
  std::vector<char*> envp = Argv(variables);

  // The first child starts a session of its own and the program in a second one, then
  // ends at once, so the program is nobody's child here and outlives the run.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    if (fork() != 0) _exit(0);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO) close(null);
    }
    if (onBehalf && (setgroups(groups.size(), groups.data()) != 0 || setgid(user.gid) != 0 ||
                     setuid(user.uid) != 0 || setuid(0) == 0)) {
      _exit(127);
    }
    if (folder.empty() || chdir(folder.c_str()) != 0) {
      if (home.empty() || chdir(home.c_str()) != 0) _exit(127);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform::system
