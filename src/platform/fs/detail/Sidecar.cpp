/*
 * Reads and changes an AppleDouble file through one open descriptor and a copy in memory of its
 * Finder information and its fork's place. Both ways of opening go through Reset and ReadLayout;
 * for update, the file is brought to the standard layout first, so that later writes can rely on
 * kResourceForkOffset. Fork bytes go to the file at once, while the head, which holds the Finder
 * information and the fork's length, waits for Commit. Commit must therefore come last, and it
 * closes the file.
 */
#include "platform/fs/detail/Sidecar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/fs/AppleDouble.h"
#include "platform/fs/InvokingUser.h"
#include "platform/fs/PathConversion.h"
#include "platform/fs/Replacement.h"
#include "platform/fs/StatusFromErrno.h"
#include "platform/fs/detail/Descriptor.h"

namespace platform::fs {
namespace {

// The head takes the fork's length as a uint32_t, so a longer fork could not be described.
constexpr uint64_t kMaxResourceLength = 0xFFFFFFFFu;
constexpr size_t kCopyBlock = 256 * 1024;
constexpr uint64_t kFirstRead = 512;

}  // namespace

Sidecar::~Sidecar() { CloseFile(); }

void Sidecar::CloseFile() {
  CloseDescriptor(fd_);
  fd_ = -1;
}

void Sidecar::Reset() {
  CloseFile();
  path_.clear();
  finderInfo_ = FinderInfo{};
  resourceOffset_ = resourceLength_ = 0;
  headOnDisk_ = dirty_ = false;
}

OSErr Sidecar::OpenForReading(const std::string& objectPath) {
  Reset();
  path_ = SidecarPathOf(objectPath);
  if (path_.empty()) return noErr;
  // O_NONBLOCK keeps the open from waiting for a writer when a pipe has the sidecar's name;
  // ReadLayout then turns it away as not regular.
  fd_ = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return noErr;
  if (ReadLayout(false) != noErr) {
    CloseFile();
    finderInfo_ = FinderInfo{};
    resourceOffset_ = resourceLength_ = 0;
  }
  return noErr;
}

OSErr Sidecar::OpenForUpdate(const std::string& objectPath) {
  Reset();
  path_ = SidecarPathOf(objectPath);
  if (path_.empty()) return paramErr;
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (IsTemporaryName(HostBaseName(objectPath))) {
    // The sidecar of an object this process is making: a new file of this process, or
    // the one it made before, never something someone else put under its name (another
    // name of their file, which an update would write into).
    fd_ = open(path_.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd_ < 0 && errno == EEXIST) {
      fd_ = open(path_.c_str(), kFlags);
      struct stat st;
      InvokingUser user;
      // An existing file is kept only if it is regular, has no second name and belongs to the
      // effective user or the invoking user; anything else is closed, which leaves fd_ negative
      // for the step below.
      if (fd_ >= 0 &&
          (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
           (st.st_uid != geteuid() && !(FindInvokingUser(&user) && st.st_uid == user.uid)))) {
        CloseFile();
      }
      // O_EXCL again: if the name is taken once more after the unlink, the open fails rather than
      // use that file.
      if (fd_ < 0 && unlink(path_.c_str()) == 0)
        fd_ = open(path_.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    }
  } else {
    fd_ = open(path_.c_str(), kFlags | O_CREAT, 0666);
  }
  if (fd_ < 0) return StatusFromErrno(errno);
  GiveToInvokingUser(fd_, path_);
  OSErr status = ReadLayout(true);
  if (status != noErr) CloseFile();
  return status;
}

// Fills the Finder information and the resource fork's place from the open file. For
// reading, a damaged file is reported as an error (the caller forgets it); for update
// it is emptied, and a valid file in another layout is rewritten.
OSErr Sidecar::ReadLayout(bool forUpdate) {
  struct stat st;
  if (fstat(fd_, &st) != 0) return StatusFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return permErr;
  uint64_t size = static_cast<uint64_t>(st.st_size);
  resourceOffset_ = kResourceForkOffset;
  // An empty file is what O_CREAT has just made; headOnDisk_ stays false, so Commit knows that the
  // head is still to be written.
  if (size == 0) return forUpdate ? noErr : ioErr;

  // One read covers the head of every sidecar written here and of most others.
  AppleDoubleLayout layout;
  bool valid = false;
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, kFirstRead)));
  size_t got = 0;
  if (ReadAt(fd_, 0, head.data(), head.size(), &got) == 0 && got == head.size()) {
    size_t tableSize = AppleDoubleTableSize(head.data(), head.size());
    // A table longer than the first read is fetched again whole: for a table of 700 bytes in a
    // file of 4000, head grows from 512 to 700.
    if (tableSize != 0 && tableSize <= size && tableSize > head.size()) {
      head.resize(tableSize);
      if (ReadAt(fd_, 0, head.data(), tableSize, &got) != 0 || got != tableSize) tableSize = 0;
    }
    if (tableSize != 0 && tableSize <= size) {
      valid = ParseAppleDouble(head.data(), tableSize, size, &layout);
    }
  }
  if (valid && layout.hasFinderInfo) {
    if (layout.finderInfoOffset + 32 <= head.size()) {
      std::copy_n(head.data() + layout.finderInfoOffset, 32, finderInfo_.data());
    } else {
      valid = ReadAt(fd_, layout.finderInfoOffset, finderInfo_.data(), 32, &got) == 0 && got == 32;
    }
  }
  if (!valid) {
    finderInfo_ = FinderInfo{};
    if (!forUpdate) return ioErr;
    // Emptying drops the old fork too: resourceLength_ is still 0 from Reset, and resourceOffset_
    // already has the standard place.
    if (ftruncate(fd_, 0) != 0) return StatusFromErrno(errno);
    return noErr;
  }
  resourceLength_ = layout.hasResourceFork ? layout.resourceLength : 0;
  if (!forUpdate) {
    resourceOffset_ = layout.resourceOffset;
    return noErr;
  }
  if (layout.canonical) {
    headOnDisk_ = true;
    return noErr;
  }
  return RewriteInStandardLayout(layout.resourceOffset);
}

// Builds the new file beside the old one and renames it over the sidecar, so a failure on the way
// leaves the old contents under the name. finderInfo_ and resourceLength_ must already be filled
// in, as the head is made from them.
OSErr Sidecar::RewriteInStandardLayout(uint64_t oldResourceOffset) {
  std::string temp;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temp = path_ + ".rewrite" + std::to_string(attempt);
    out = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out >= 0) GiveToInvokingUser(out, temp);
    if (out < 0 && errno != EEXIST) return StatusFromErrno(errno);
  }
  if (out < 0) return ioErr;
  auto fail = [&](int error) {
    CloseDescriptor(out);
    unlink(temp.c_str());
    return StatusFromErrno(error == 0 ? EIO : error);
  };
  uint8_t head[kResourceForkOffset];
  BuildAppleDoubleHead(finderInfo_, static_cast<uint32_t>(resourceLength_), head);
  size_t done = 0;
  if (int e = WriteAt(out, 0, head, sizeof head, &done)) return fail(e);
  std::vector<char> buffer(kCopyBlock);
  for (uint64_t copied = 0; copied < resourceLength_;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyBlock, resourceLength_ - copied));
    if (int e = ReadAt(fd_, oldResourceOffset + copied, buffer.data(), want, &done)) {
      return fail(e);
    }
    if (done != want) return fail(EIO);
    if (int e = WriteAt(out, kResourceForkOffset + copied, buffer.data(), want, &done)) {
      return fail(e);
    }
    copied += want;
  }
  if (rename(temp.c_str(), path_.c_str()) != 0) return fail(errno);
  // The old descriptor now points at a file that has lost its name, so later writes must go to the
  // new one.
  CloseFile();
  fd_ = out;
  headOnDisk_ = true;
  return noErr;
}

OSErr Sidecar::ReadResource(uint64_t position, void* data, size_t count, size_t* done) const {
  *done = 0;
  if (fd_ < 0 || position >= resourceLength_) return noErr;
  // A fork of 100 bytes read from 90 for 20 gives 10.
  count = static_cast<size_t>(std::min<uint64_t>(count, resourceLength_ - position));
  return StatusFromErrno(ReadAt(fd_, resourceOffset_ + position, data, count, done));
}

OSErr Sidecar::WriteResource(uint64_t position, const void* data, size_t count, size_t* done) {
  *done = 0;
  if (fd_ < 0) return paramErr;
  if (position >= kMaxResourceLength) return count == 0 ? noErr : ioErr;
  count = static_cast<size_t>(std::min<uint64_t>(count, kMaxResourceLength - position));
  int error = WriteAt(fd_, kResourceForkOffset + position, data, count, done);
  if (*done > 0) {
    // Counted even when an error followed, as those bytes are in the file. Writing 10 bytes at 5
    // in a fork of 100 keeps the length at 100; writing them at 95 makes it 105.
    resourceLength_ = std::max<uint64_t>(resourceLength_, position + *done);
    dirty_ = true;
  }
  return StatusFromErrno(error);
}

OSErr Sidecar::SetResourceLength(uint64_t length) {
  if (fd_ < 0) return paramErr;
  if (length > kMaxResourceLength) return ioErr;
  if (ftruncate(fd_, static_cast<off_t>(kResourceForkOffset + length)) != 0) {
    return StatusFromErrno(errno);
  }
  if (length != resourceLength_) dirty_ = true;
  resourceLength_ = length;
  return noErr;
}

void Sidecar::SetFinderInfo(const FinderInfo& info) {
  if (info != finderInfo_) dirty_ = true;
  finderInfo_ = info;
}

OSErr Sidecar::Commit() {
  if (fd_ < 0) return paramErr;
  int error = 0;
  // Also how a sidecar that OpenForUpdate created and nobody filled goes away again.
  if (IsZero(finderInfo_) && resourceLength_ == 0) {
    if (unlink(path_.c_str()) != 0 && errno != ENOENT) error = errno;
  } else if (!headOnDisk_ || dirty_) {
    uint8_t head[kResourceForkOffset];
    BuildAppleDoubleHead(finderInfo_, static_cast<uint32_t>(resourceLength_), head);
    size_t done = 0;
    error = WriteAt(fd_, 0, head, sizeof head, &done);
    if (error == 0) {
      headOnDisk_ = true;
      dirty_ = false;
    }
  }
  int closeError = CloseDescriptor(fd_);
  fd_ = -1;
  return StatusFromErrno(error != 0 ? error : closeError);
}

}  // namespace platform::fs
