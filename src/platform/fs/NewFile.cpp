#include "platform/fs/NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fs/AppleDouble.h"
#include "platform/fs/Descriptor.h"
#include "platform/fs/FreshFolders.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/StatusFromErrno.h"

namespace platform::fs {
namespace {

constexpr uint64_t kMaxResourceLength = 0xFFFFFFFFu;

}  // namespace

OSErr NewFile::Create(const std::string& path, const FinderInfo& finderInfo,
                      std::unique_ptr<NewFile>* file) {
  file->reset();
  if (SidecarPathOf(path).empty()) return paramErr;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return StatusFromErrno(errno);
  std::string_view name = HostBaseName(path);
  if (IsSidecarName(name)) NoteChangeAt(path, false);
  file->reset(new NewFile(path, fd, finderInfo));
  return noErr;
}

NewFile::NewFile(std::string path, int fd, const FinderInfo& info)
    : path_(std::move(path)), fd_(fd), finderInfo_(info) {}

NewFile::~NewFile() {
  if (!finished_) Finish();
}

// The sidecar of a new file starts empty, whatever someone else left under its name.
OSErr NewFile::OpenSidecar() {
  if (sidecarFd_ >= 0) return noErr;
  std::string sidecar = SidecarPathOf(path_);
  int fd =
      open(sidecar.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return StatusFromErrno(errno);
  struct stat st;
  OSErr status = noErr;
  if (fstat(fd, &st) != 0) {
    status = StatusFromErrno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    status = permErr;
  }
  if (status != noErr) {
    CloseDescriptor(fd);
    return status;
  }
  sidecarFd_ = fd;
  return noErr;
}

int64_t NewFile::Write(Fork::Kind kind, uint64_t position, const void* data, int64_t count,
                       OSErr* status) {
  *status = noErr;
  if (finished_ || count < 0) {
    *status = paramErr;
    return 0;
  }
  size_t done = 0;
  if (kind == Fork::Kind::kData) {
    *status = StatusFromErrno(WriteAt(fd_, position, data, static_cast<size_t>(count), &done));
    if (done > 0) dataLength_ = std::max<uint64_t>(dataLength_, position + done);
    return static_cast<int64_t>(done);
  }
  if (position >= kMaxResourceLength) {
    if (count > 0) *status = ioErr;
    return 0;
  }
  if (count == 0) return 0;
  if ((*status = OpenSidecar()) != noErr) return 0;
  size_t room = static_cast<size_t>(
      std::min<uint64_t>(static_cast<uint64_t>(count), kMaxResourceLength - position));
  *status = StatusFromErrno(WriteAt(sidecarFd_, kResourceForkOffset + position, data, room, &done));
  if (done > 0) resourceLength_ = std::max<uint64_t>(resourceLength_, position + done);
  if (*status == noErr && room < static_cast<size_t>(count)) *status = ioErr;
  return static_cast<int64_t>(done);
}

OSErr NewFile::SetSize(Fork::Kind kind, int64_t size) {
  if (finished_ || size < 0) return paramErr;
  uint64_t length = static_cast<uint64_t>(size);
  if (kind == Fork::Kind::kData) {
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return StatusFromErrno(errno);
    dataLength_ = length;
    return noErr;
  }
  if (length > kMaxResourceLength) return ioErr;
  if (length == resourceLength_) return noErr;
  if (OSErr status = OpenSidecar()) return status;
  if (ftruncate(sidecarFd_, static_cast<off_t>(kResourceForkOffset + length)) != 0) {
    return StatusFromErrno(errno);
  }
  resourceLength_ = length;
  return noErr;
}

int64_t NewFile::Size(Fork::Kind kind) const {
  if (finished_) return -1;
  return static_cast<int64_t>(kind == Fork::Kind::kData ? dataLength_ : resourceLength_);
}

OSErr NewFile::Finish() {
  if (finished_) return paramErr;
  finished_ = true;
  OSErr status = noErr;
  if (IsZero(finderInfo_) && resourceLength_ == 0) {
    // Nothing to keep: no sidecar, not even one that someone else left (in a folder this
    // process has just made there can be none).
    bool opened = sidecarFd_ >= 0;
    CloseDescriptor(sidecarFd_);
    if (opened || !IsFreshFolder(HostDirName(path_))) {
      std::string sidecar = SidecarPathOf(path_);
      if (unlink(sidecar.c_str()) != 0 && errno != ENOENT) status = StatusFromErrno(errno);
    }
  } else if ((status = OpenSidecar()) == noErr) {
    uint8_t head[kResourceForkOffset];
    BuildAppleDoubleHead(finderInfo_, static_cast<uint32_t>(resourceLength_), head);
    size_t done = 0;
    int error = WriteAt(sidecarFd_, 0, head, sizeof head, &done);
    int closeError = CloseDescriptor(sidecarFd_);
    status = StatusFromErrno(error != 0 ? error : closeError);
  }
  sidecarFd_ = -1;
  int closeError = CloseDescriptor(fd_);
  fd_ = -1;
  if (status == noErr) status = StatusFromErrno(closeError);
  return status;
}

}  // namespace platform::fs
