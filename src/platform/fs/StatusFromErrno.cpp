#include "platform/fs/StatusFromErrno.h"

#include <cerrno>
#include <cstring>

namespace platform::fs {
namespace {

thread_local int lastError = 0;

}  // namespace

std::string LastHostErrorText() { return lastError == 0 ? std::string() : strerror(lastError); }

void ClearLastHostError() { lastError = 0; }

OSErr StatusFromErrno(int error) {
  // Nothing there and a name taken are what the layer's own probes meet all the time;
  // they would hide the failure a caller wants to name.
  if (error != 0 && error != ENOENT && error != EEXIST) lastError = error;
  switch (error) {
    case 0:
      return noErr;
    case ENOENT:
      return fnfErr;
    case ENOTDIR:
      return dirNFErr;
    case EEXIST:
      return dupFNErr;
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return fBsyErr;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
      return permErr;
    case ENOSPC:
    case EDQUOT:
      return dskFulErr;
    case ENAMETOOLONG:
      return bdNamErr;
    case EINVAL:
    case EISDIR:
      return paramErr;
    default:
      return ioErr;
  }
}

}  // namespace platform::fs
