/*
 * Streams one fork through two back ends: a descriptor for the data fork and a Sidecar for the
 * resource fork. Open checks the object's kind and lock, then keeps what later calls need,
 * including the stamp that Unchanged compares. Read, Write and SetSize move position_, while
 * ReadAt, InMemoryAt and AdviseRange take an offset and leave it alone. Close ends the fork and,
 * for a resource fork with write access, commits the sidecar.
 */
#include "platform/fs/Fork.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/StatusFromErrno.h"
#include "platform/fs/detail/Descriptor.h"

namespace platform::fs {
namespace {

bool Writes(Fork::Access access) { return access != Fork::Access::kRead; }

// Opens a data fork. O_NONBLOCK keeps a named pipe from hanging the open; only regular
// files pass, on which the flag changes nothing, so it stays set.
OSErr OpenData(const std::string& path, Fork::Access access, int* fd, struct stat* found) {
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (access) {
    case Fork::Access::kRead:
      flags |= O_RDONLY;
      break;
    case Fork::Access::kWrite:
      flags |= O_WRONLY | O_NOFOLLOW;
      break;
    case Fork::Access::kReadWrite:
      flags |= O_RDWR | O_NOFOLLOW;
      break;
  }
  *fd = open(path.c_str(), flags);
  if (*fd < 0) {
    // A folder cannot be opened for writing; say so as for any other non-file.
    if (errno == EISDIR) return paramErr;
    return StatusFromErrno(errno);
  }
  struct stat& st = *found;
  OSErr status = noErr;
  if (fstat(*fd, &st) != 0) {
    status = StatusFromErrno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    status = paramErr;
  } else if (Writes(access) && (st.st_mode & 0222) == 0) {
    // The bits are tested here because root can open a file for writing whatever they say. Mode
    // 0444 & 0222 is 0, so the file is locked; 0644 & 0222 is 0200, so it passes.
    status = fLckdErr;
  }
  if (status != noErr) {
    CloseDescriptor(*fd);
    *fd = -1;
  }
  return status;
}

// The file's identity, length and modification time, for Fork::Unchanged.
template <typename Stamp>
void Take(const std::string& path, const struct stat& st, std::unique_ptr<Stamp>* stamp) {
  *stamp = std::make_unique<Stamp>();
  (*stamp)->path = path;
  (*stamp)->device = static_cast<uint64_t>(st.st_dev);
  (*stamp)->node = static_cast<uint64_t>(st.st_ino);
  (*stamp)->size = static_cast<int64_t>(st.st_size);
  (*stamp)->seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  (*stamp)->nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
}

}  // namespace

OSErr Fork::Open(const std::string& path, Kind kind, Access access, std::unique_ptr<Fork>* fork) {
  // A fork the caller still had here is closed before the new one opens, and *fork stays null
  // unless the opening succeeds.
  fork->reset();
  std::unique_ptr<Fork> result(new Fork(kind, access));
  if (kind == Kind::kData) {
    struct stat st;
    if (OSErr status = OpenData(path, access, &result->fd_, &st)) return status;
    // Nothing but this fork changes a fork opened for reading that the caller relies on,
    // so its length, permissions and date are those of the opening.
    if (!Writes(access)) {
      result->size_ = static_cast<int64_t>(st.st_size);
      result->mode_ = static_cast<uint32_t>(st.st_mode & 07777);
      result->modified_ = static_cast<int64_t>(st.st_mtim.tv_sec);
      Take(path, st, &result->stamp_);
    }
  } else {
    struct stat st;
    // lstat judges a link as itself, so even a dangling link can have its resource fork opened.
    if (lstat(path.c_str(), &st) != 0) return StatusFromErrno(errno);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return paramErr;
    if (Writes(access)) {
      if (!S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0) return fLckdErr;
      if (OSErr status = result->sidecar_.OpenForUpdate(path)) return status;
    } else {
      result->sidecar_.OpenForReading(path);
      struct stat opened;
      // Having no sidecar is not an error for a reader: the fork opens without a stamp. fstat on
      // the descriptor describes the file actually being read, even if the path has since been
      // given to another.
      if (result->sidecar_.IsOpen() && fstat(result->sidecar_.Descriptor(), &opened) == 0) {
        Take(result->sidecar_.Path(), opened, &result->stamp_);
      }
    }
  }
  *fork = std::move(result);
  return noErr;
}

void Fork::AdviseRead(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  // A length of 0 means through to the end of the file. The pages go into the host's cache, so
  // closing the descriptor does not lose them.
  posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
  close(fd);
}

bool Fork::InMemory() const { return InMemoryAt(position_); }

bool Fork::InMemoryAt(uint64_t offset) const {
  if (!open_ || kind_ != Kind::kData || access_ == Access::kWrite) return true;
  // One byte is enough to probe the page that holds offset. At the end of the file the read
  // returns 0, and a host without this flag fails with another error; both answer true.
  char byte;
  struct iovec one = {&byte, 1};
  // A read that may not wait fails with EAGAIN when the page is not in the cache.
  return preadv2(fd_, &one, 1, static_cast<off_t>(offset), RWF_NOWAIT) >= 0 || errno != EAGAIN;
}

int64_t Fork::ReadAt(uint64_t offset, void* data, int64_t count, OSErr* status) const {
  *status = noErr;
  if (!open_ || kind_ != Kind::kData || access_ == Access::kWrite || count < 0) {
    *status = paramErr;
    return 0;
  }
  auto* bytes = static_cast<char*>(data);
  int64_t done = 0;
  // pread may return less than was asked. For 100 bytes at offset 40, a first result of 70 leaves
  // 30 to read at offset 110.
  while (done < count) {
    ssize_t got = pread(fd_, bytes + done, static_cast<size_t>(count - done),
                        static_cast<off_t>(offset + static_cast<uint64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *status = StatusFromErrno(errno);
      // Bytes read before the failure still count in the result.
      break;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void Fork::AdviseRange(uint64_t offset, uint64_t length) const {
  if (!open_ || kind_ != Kind::kData) return;
  // The result is ignored because this is only a hint. A length of 0 reaches to the end of the
  // file.
  posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

bool Fork::Unchanged() const {
  if (!stamp_) return true;
  // The path as the opening took it: the data fork through a link, the sidecar never.
  struct stat now;
  // A path that can no longer be examined counts as changed. Device and inode reveal a replacement
  // even of equal length; size and modification time reveal a write in place.
  const bool found = kind_ == Kind::kData ? stat(stamp_->path.c_str(), &now) == 0
                                          : lstat(stamp_->path.c_str(), &now) == 0;
  return found && static_cast<uint64_t>(now.st_dev) == stamp_->device &&
         static_cast<uint64_t>(now.st_ino) == stamp_->node &&
         static_cast<int64_t>(now.st_size) == stamp_->size &&
         static_cast<int64_t>(now.st_mtim.tv_sec) == stamp_->seconds &&
         static_cast<int64_t>(now.st_mtim.tv_nsec) == stamp_->nanoseconds;
}

Fork::~Fork() {
  // The status is lost here, so a writer that needs to know whether the fork was finished must
  // call Close itself.
  if (open_) Close();
}

int64_t Fork::Read(void* data, int64_t count, OSErr* status) {
  *status = noErr;
  if (!open_ || count < 0) {
    *status = paramErr;
    return 0;
  }
  if (access_ == Access::kWrite) {
    *status = permErr;
    return 0;
  }
  size_t done = 0;
  // A data fork moves at the descriptor's own offset, which position_ mirrors; a resource fork has
  // no such offset and is given position_.
  if (kind_ == Kind::kData) {
    *status = StatusFromErrno(ReadSome(fd_, data, static_cast<size_t>(count), &done));
  } else {
    *status = sidecar_.ReadResource(position_, data, static_cast<size_t>(count), &done);
  }
  // Moves by what was really read, also after a failure, so that position_ stays in step with the
  // descriptor.
  position_ += done;
  return static_cast<int64_t>(done);
}

int64_t Fork::Write(const void* data, int64_t count, OSErr* status) {
  *status = noErr;
  if (!open_ || count < 0) {
    *status = paramErr;
    return 0;
  }
  if (!Writes(access_)) {
    *status = permErr;
    return 0;
  }
  size_t done = 0;
  if (kind_ == Kind::kData) {
    *status = StatusFromErrno(WriteSome(fd_, data, static_cast<size_t>(count), &done));
  } else {
    *status = sidecar_.WriteResource(position_, data, static_cast<size_t>(count), &done);
  }
  position_ += done;
  return static_cast<int64_t>(done);
}

int64_t Fork::Size() const {
  if (!open_) return -1;
  if (kind_ == Kind::kResource) return static_cast<int64_t>(sidecar_.ResourceLength());
  // A writer's length changes as it writes, so it is asked of the host below; a reader keeps the
  // length from the opening.
  if (!Writes(access_)) return size_;
  struct stat st;
  if (fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

OSErr Fork::SetSize(int64_t size) {
  if (!open_ || size < 0) return paramErr;
  if (!Writes(access_)) return permErr;
  if (kind_ == Kind::kData) {
    // ftruncate leaves the descriptor's offset where it was. After 50 bytes written and a cut to
    // 10, the next write would land at 50 and leave a gap of zeros without the lseek.
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0 ||
        lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) {
      return StatusFromErrno(errno);
    }
  } else if (OSErr status = sidecar_.SetResourceLength(static_cast<uint64_t>(size))) {
    return status;
  }
  position_ = static_cast<uint64_t>(size);
  return noErr;
}

bool Fork::HoldsFinderInfo() const { return open_ && kind_ == Kind::kResource && Writes(access_); }

OSErr Fork::Close() {
  if (!open_) return paramErr;
  // Cleared before anything can fail, so the destructor does not close the fork a second time.
  open_ = false;
  if (kind_ == Kind::kData) {
    int error = CloseDescriptor(fd_);
    fd_ = -1;
    return StatusFromErrno(error);
  }
  if (Writes(access_)) return sidecar_.Commit();
  return noErr;
}

}  // namespace platform::fs
