// The user a run is for. A program started through sudo or pkexec runs as root on
// behalf of the user who started it; what it puts in that user's home must stay the
// user's, and their current-user folders are in their home, not in root's.
#pragma once

#include <cstdint>
#include <string>

namespace platform::fs {

struct InvokingUser {
  uint32_t uid = 0;
  uint32_t gid = 0;  // the account's primary group
  std::string name;
  std::string home;  // absolute, without a trailing '/'
};

// The user on whose behalf this process runs as root: the one pkexec (PKEXEC_UID) or
// sudo (SUDO_UID) started it for. Their home is HOME when that is a folder they own
// (sudo -E keeps it), else the home folder of their account. False when the process
// does not run as root, when root started it itself, or when the variables name no
// account. The environment is read at each call.
bool FindInvokingUser(InvokingUser* user);

// Gives an object this process has just made to the invoking user when it lies inside
// that user's home, so that a run as root leaves nothing there the user does not own;
// anything else keeps its owner. fd, when not negative, is the object's own descriptor
// (used instead of path, which is then only compared). A failure to change the owner
// is not reported: the object is there and usable.
void GiveToInvokingUser(int fd, const std::string& path);
// The same for the entry name of the open folder dirFd, whose path is path (a link is
// given itself).
void GiveToInvokingUserAt(int dirFd, const std::string& name, const std::string& path);

}  // namespace platform::fs
