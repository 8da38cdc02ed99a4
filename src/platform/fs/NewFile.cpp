#include "platform/fs/NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/fs/AppleDouble.h"
#include "platform/fs/InvokingUser.h"
#include "platform/fs/NameLimit.h"
#include "platform/fs/OpenFolder.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/Replacement.h"
#include "platform/fs/StatusFromErrno.h"
#include "platform/fs/WrittenVolumes.h"
#include "platform/fs/detail/Descriptor.h"
#include "platform/fs/detail/FreshFolders.h"

namespace platform::fs {
namespace {

constexpr uint64_t kMaxResourceLength = 0xFFFFFFFFu;

// Whether SidecarPathOf(path) names a sidecar, without making the name.
bool HasSidecarPath(std::string_view path) {
  if (path.empty() || path == "/") return false;
  std::string_view base = HostBaseName(path);
  return !base.empty() && base != "." && base != "..";
}

// Sets the file's dirty pages on their way to the disk without waiting for them.
void StartWriteback(int fd) { sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

}  // namespace

OSErr NewFile::Create(const std::string& path, const FinderInfo& finderInfo,
                      std::unique_ptr<NewFile>* file, bool replace) {
  file->reset();
  if (!HasSidecarPath(path)) return paramErr;
  if (!SidecarNameFits(path)) return bdNamErr;
  std::string folder = HostDirName(path);
  OpenFolder in;
  std::string name;
  if (OSErr status = in.OpenParentOf(path, &name)) return status;
  if (IsUnderConstruction(folder)) {
    // Nobody sees this folder yet: the file is made under its own name.
    int fd =
        openat(in.Fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    NoteWrittenVolume(in.Fd());
    if (fd >= 0) {
      if (IsSidecarName(name)) NoteChangeAt(path, false);
      GiveToInvokingUser(fd, path);
      file->reset(new NewFile(path, std::string(), std::move(folder), std::move(in), fd, finderInfo,
                              false));
      return noErr;
    }
    if (errno != EEXIST || !replace) return StatusFromErrno(errno);
  }
  struct stat st;
  bool exists = fstatat(in.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists) {
    if (!replace) return dupFNErr;
    if (S_ISDIR(st.st_mode)) return paramErr;
    if (!S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0) return fLckdErr;
  } else if (errno != ENOENT) {
    return StatusFromErrno(errno);
  }
  int fd = -1;
  std::string temp;
  if (OSErr status = CreateTemporaryFile(folder, &fd, &temp, &in)) return status;
  file->reset(new NewFile(path, std::move(temp), std::move(folder), std::move(in), fd, finderInfo,
                          replace));
  return noErr;
}

NewFile::NewFile(std::string path, std::string temporary, std::string folder, OpenFolder in, int fd,
                 const FinderInfo& info, bool replace)
    : path_(std::move(path)),
      temporary_(std::move(temporary)),
      folder_(std::move(folder)),
      in_(std::move(in)),
      replace_(replace),
      fd_(fd),
      finderInfo_(info) {}

NewFile::~NewFile() {
  if (!finished_) Finish();
}

// The sidecar of a new file starts empty and is a new file itself, whatever someone
// else left under its name (a link, a pipe, another name of a user's file).
OSErr NewFile::OpenSidecar() {
  if (sidecarFd_ >= 0) return noErr;
  const std::string sidecar = SidecarName();
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = openat(in_.Fd(), sidecar.c_str(), kFlags, 0666);
  if (fd < 0 && errno == EEXIST && unlinkat(in_.Fd(), sidecar.c_str(), 0) == 0) {
    fd = openat(in_.Fd(), sidecar.c_str(), kFlags, 0666);
  }
  if (fd < 0) return StatusFromErrno(errno);
  GiveToInvokingUser(fd, SidecarPathOf(Written()));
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

OSErr NewFile::WriteSidecar() {
  OSErr status = noErr;
  if (IsZero(finderInfo_) && resourceLength_ == 0) {
    // Nothing to keep: no sidecar, not even one that someone else left (in a folder this
    // process has just made there can be none; a replacement takes care of its own).
    bool opened = sidecarFd_ >= 0;
    CloseDescriptor(sidecarFd_);
    if (opened || (temporary_.empty() && !IsFreshFolder(folder_))) {
      if (unlinkat(in_.Fd(), SidecarName().c_str(), 0) != 0 && errno != ENOENT) {
        status = StatusFromErrno(errno);
      }
    }
  } else if ((status = OpenSidecar()) == noErr) {
    uint8_t head[kResourceForkOffset];
    BuildAppleDoubleHead(finderInfo_, static_cast<uint32_t>(resourceLength_), head);
    size_t done = 0;
    int error = WriteAt(sidecarFd_, 0, head, sizeof head, &done);
    if (error == 0) StartWriteback(sidecarFd_);
    int closeError = CloseDescriptor(sidecarFd_);
    status = StatusFromErrno(error != 0 ? error : closeError);
  }
  sidecarFd_ = -1;
  return status;
}

OSErr NewFile::Finish() {
  if (finished_) return paramErr;
  finished_ = true;
  OSErr status = WriteSidecar();
  // The date after the last write, the mode last: the file arrives with both.
  if (status == noErr && modified_) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(*modified_);
    times[1].tv_nsec = 0;
    if (futimens(fd_, times) != 0) status = StatusFromErrno(errno);
  }
  if (status == noErr && mode_ && fchmod(fd_, static_cast<mode_t>(*mode_ & 07777)) != 0) {
    status = StatusFromErrno(errno);
  }
  // The data's writeback starts as the file is closed, without waiting for the disk:
  // the disk works while the walk goes on, and the flush before the installation is
  // said to be done (WrittenVolumes.h) finds little left. A file system that allocates
  // the new data of a file renamed over another inside the rename (ext4 does) would
  // also hold that rename for as long as the allocation takes, and a kill landing in it
  // would end the run before the sidecar follows.
  if (status == noErr) StartWriteback(fd_);
  int closeError = CloseDescriptor(fd_);
  fd_ = -1;
  if (status == noErr) status = StatusFromErrno(closeError);
  if (!temporary_.empty()) {
    if (status == noErr) status = CommitObject(temporary_, path_, replace_);
    if (status != noErr) RemoveTemporary(temporary_);
  } else if (status != noErr) {
    RemoveWritten();
  }
  return status;
}

void NewFile::Abandon() {
  if (finished_) return;
  finished_ = true;
  CloseDescriptor(sidecarFd_);
  sidecarFd_ = -1;
  CloseDescriptor(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    RemoveTemporary(temporary_);
  } else {
    RemoveWritten();
  }
}

std::string NewFile::SidecarName() const { return "._" + std::string(HostBaseName(Written())); }

void NewFile::RemoveWritten() {
  unlinkat(in_.Fd(), std::string(HostBaseName(path_)).c_str(), 0);
  unlinkat(in_.Fd(), SidecarName().c_str(), 0);
}

}  // namespace platform::fs
