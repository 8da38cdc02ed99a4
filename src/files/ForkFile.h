// Files with two forks and Finder information: opening one fork of a file that is there
// to read (or write) it, and changing its Finder information by field mask. A new file
// is made whole by NewForkFile.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "files/FinderInfoChange.h"
#include "files/PathString.h"

namespace platform::fs {
class Fork;
}  // namespace platform::fs

// Access flags of OpenDataFork and OpenResourceFork.
constexpr int kForkRead = 0x02;
constexpr int kForkWrite = 0x04;
constexpr int kForkReadWrite = 0x08;

// One fork at a time is open through a ForkFile (opening another closes the first).
// Callers close what they open; a fork still open when the object goes away is closed
// by the destructor, so that what was written is never left half-finished.
//
// Forks are streamed: Write and Read may be called any number of times with blocks of
// any size. While the resource fork is open for writing, the Finder information set
// through the object travels with it and reaches the disk once, at Close.
class ForkFile {
 public:
  ForkFile();
  ~ForkFile();
  ForkFile(const ForkFile&) = delete;
  ForkFile& operator=(const ForkFile&) = delete;

  bool SetPath(const PathString& path);  // always true
  bool SetPath(const HostPath& path);    // always true
  // The file the object names (after SetPath or OpenToRead).
  HostPath Path() const { return url_ ? url_->hostPath : HostPath(); }

  // Names the file at path and opens its data fork for reading. False when it cannot
  // be opened, with LastStatus() fnfErr when nothing is there (or path is not absolute).
  bool OpenToRead(const HostPath& path);
  // For a fork opened for reading: false when the next bytes are known to be on the
  // disk only, so that reading them waits for it.
  bool NextBytesInMemory() const;
  // For a data fork opened for reading, shared between threads that each read their
  // own part of it (platform/fs/Fork.h): up to count bytes at offset, without moving
  // the position, -1 on failure; whether the bytes at offset are in memory; and the
  // host told that length bytes from offset will be read.
  long ReadAt(uint64_t offset, void* data, long count) const;
  bool InMemoryAt(uint64_t offset) const;
  void AdviseRange(uint64_t offset, uint64_t length) const;
  bool OpenDataFork(int access);
  bool OpenResourceFork(int access);
  // Writes count bytes at the fork's current position; returns how many were written.
  long Write(const void* data, long count);
  // Reads up to count bytes from the current position; returns how many were read,
  // fewer than count only where the fork ends (or on an error).
  long Read(void* data, long count);
  // The open fork's length in bytes, or -1.
  long GetForkSize();
  // For a data fork opened for reading: the file's permission bits and modification
  // date (seconds) as the opening found them, so that packing a file need not look its
  // path up again. False for any other fork.
  bool GetOpenedAttributes(uint32_t* mode, int64_t* modified) const;
  // For a fork opened for reading: whether its file is still as the opening found it
  // (platform/fs/Fork.h, Unchanged); true for any other fork.
  bool OpenedForkUnchanged() const;
  // Cuts the open fork (opened for writing) to size bytes and puts the position there;
  // how an installation empties a fork whose payload turned out damaged.
  bool SetForkSize(long size);
  bool Close();

  bool SetFileFinderInfo(const FileInfoChange& change);
  bool SetFolderFinderInfo(const FolderInfoChange& change);
  // Read the current Finder information into every field (the mask is set to all).
  bool GetFileFinderInfo(FileInfoChange* info);
  bool GetFolderFinderInfo(FolderInfoChange* info);

  OSErr LastStatus() const { return lastStatus_; }

 private:
  bool OpenFork(bool resource, int access);
  bool ChangeFinderInfo(const std::function<void(UInt8* info)>& apply);
  bool ReadFinderInfo(UInt8* info);

  OSErr lastStatus_ = noErr;
  std::unique_ptr<platform::fs::Fork> fork_;  // the open fork, if any
  CFURLRef url_;
};
