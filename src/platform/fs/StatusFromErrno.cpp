#include "platform/fs/StatusFromErrno.h"

#include <cerrno>

namespace platform::fs {

OSErr StatusFromErrno(int error) {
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
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
      return paramErr;
    default:
      return ioErr;
  }
}

}  // namespace platform::fs
