// One open fork of one file: the data fork (the file's own contents) or the resource
// fork (kept in the file's sidecar). Forks are streamed: reads and writes move at the
// fork's position in blocks of any size, so a fork never has to be held in memory
// whole. Opening for writing never truncates; a write past the end grows the fork.
// Not copyable; the destructor closes a fork that is still open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/MacTypes.h"
#include "platform/fs/FinderInfo.h"
#include "platform/fs/detail/Sidecar.h"

namespace platform::fs {

class Fork {
 public:
  enum class Kind { kData, kResource };
  enum class Access { kRead, kWrite, kReadWrite };

  // Opens the fork of the existing file at path. fnfErr when there is no file,
  // paramErr for a folder or anything else that is not a file (a symbolic link counts
  // as a file for its resource fork, and leads to its target's data fork for reading
  // only), fLckdErr when writing to a locked file.
  static OSErr Open(const std::string& path, Kind kind, Access access, std::unique_ptr<Fork>* fork);
  // Tells the host that the data fork of the file at path will be read soon.
  static void AdviseRead(const std::string& path);
  // For a data fork opened for reading: false when the bytes at the position are known
  // not to be in memory (the next read waits for the disk); true otherwise, also when
  // the host cannot tell.
  bool InMemory() const;
  // The same questions of a data fork opened for reading at any offset, for readers
  // that share one open fork between threads: ReadAt reads at offset without moving
  // the position (fewer bytes only where the fork ends, or on failure, *status then
  // set); InMemoryAt answers as InMemory would there; AdviseRange tells the host that
  // length bytes from offset will be read soon.
  int64_t ReadAt(uint64_t offset, void* data, int64_t count, OSErr* status) const;
  bool InMemoryAt(uint64_t offset) const;
  void AdviseRange(uint64_t offset, uint64_t length) const;

  ~Fork();
  Fork(const Fork&) = delete;
  Fork& operator=(const Fork&) = delete;

  // Up to count bytes from the position, which moves past them; *status gets the
  // status. The result is how many bytes moved (fewer at the end of the fork or on
  // failure).
  int64_t Read(void* data, int64_t count, OSErr* status);
  int64_t Write(const void* data, int64_t count, OSErr* status);

  // The fork's length in bytes (a data fork opened for reading only: its length when it
  // was opened); -1 when it cannot be had.
  int64_t Size() const;
  // For a data fork: the permission bits and the modification date (seconds) of the
  // file when it was opened, as the opening found them.
  uint32_t Mode() const { return mode_; }
  int64_t Modified() const { return modified_; }
  // For a fork opened for reading: whether the file it is read from (for a resource
  // fork, the sidecar, when there was one) is still the file the opening found at its
  // path, with the length and modification time it had then. False once it was
  // written, replaced or removed since; a reader of the whole fork asks after the last
  // read, to know that what it read is one state of the file. True for other forks.
  bool Unchanged() const;

  // For writing: cuts the fork to size bytes (or extends it with zeros) and moves the
  // position there.
  OSErr SetSize(int64_t size);

  // A resource fork opened with write access keeps the file's Finder information with
  // it and writes both once, at Close; changes of the Finder information meanwhile go
  // through the fork instead of the catalog.
  bool HoldsFinderInfo() const;
  // A resource fork reads the file's Finder information with its sidecar when it is
  // opened, so that one opening answers for both.
  bool KnowsFinderInfo() const { return open_ && kind_ == Kind::kResource; }
  const FinderInfo& GetFinderInfo() const { return sidecar_.GetFinderInfo(); }
  void SetFinderInfo(const FinderInfo& info) { sidecar_.SetFinderInfo(info); }

  // Finishes the fork (a resource fork's sidecar gets its head here). Further calls
  // return paramErr.
  OSErr Close();

 private:
  Fork(Kind kind, Access access) : kind_(kind), access_(access) {}

  Kind kind_;
  Access access_;
  bool open_ = true;
  int fd_ = -1;      // data fork
  Sidecar sidecar_;  // resource fork
  uint64_t position_ = 0;
  int64_t size_ = -1;  // data fork, from its opening
  uint32_t mode_ = 0;
  int64_t modified_ = 0;
  // What Unchanged compares: the path read from, and its file at the opening.
  struct Stamp {
    std::string path;
    uint64_t device = 0;
    uint64_t node = 0;
    int64_t size = 0;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
  };
  std::unique_ptr<Stamp> stamp_;
};

}  // namespace platform::fs
