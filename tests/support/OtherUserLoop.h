// Test support: a loop that another user (nobody) runs in a process of its own for as
// long as the object lives, as fast as it can, the way someone racing the programs
// would. Needs root; the process is killed and reaped when the object goes.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testenv {

inline constexpr uid_t kNobody = 65534;

class OtherUserLoop {
 public:
  // Runs step over and over as nobody.
  explicit OtherUserLoop(const std::function<void()>& step) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    for (;;) step();
  }
  ~OtherUserLoop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
  OtherUserLoop(const OtherUserLoop&) = delete;
  OtherUserLoop& operator=(const OtherUserLoop&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace testenv
