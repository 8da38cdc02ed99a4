// Files with two forks and Finder information: opening one fork to write (or read)
// it, changing Finder information by field mask, and making a new file whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "files/CreateFile.h"
#include "files/PathString.h"

namespace platform::fs {
class Fork;
class NewFile;
}  // namespace platform::fs

// The fields of a FileInfoChange that its mask applies.
constexpr UInt32 kFileTypeField = 0x01;
constexpr UInt32 kFileCreatorField = 0x02;
constexpr UInt32 kFileFlagsField = 0x04;
constexpr UInt32 kFileLocationField = 0x08;
constexpr UInt32 kFileReservedField = 0x10;
constexpr UInt32 kAllFileFields = 0x1F;

struct FileInfoChange {
  UInt32 mask = 0;  // which fields to apply
  OSType fileType = 0;
  OSType fileCreator = 0;
  UInt16 finderFlags = 0;
  Point location;
  UInt16 reservedField = 0;
};

// The fields of a FolderInfoChange that its mask applies.
constexpr UInt32 kFolderBoundsField = 0x01;
constexpr UInt32 kFolderFlagsField = 0x02;
constexpr UInt32 kFolderLocationField = 0x04;
constexpr UInt32 kAllFolderFields = 0x07;

struct FolderInfoChange {
  UInt32 mask = 0;  // which fields to apply
  UInt16 finderFlags = 0;
  Rect windowBounds;
  Point location;
};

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
  // The file the object names (after SetPath, CreateNewFile or OpenBundleResource).
  HostPath Path() const { return url_ ? url_->hostPath : HostPath(); }

  // Makes a new empty file at path with the settings of info (or type and creator
  // '????'), as CreateFile(path, info, false) does, and keeps it: the object then names
  // it as after SetPath, its forks open without the file being looked up again, and its
  // Finder information and resource fork reach its sidecar together, once, at Finish.
  // This is how an installation writes each file. The file is written under a hidden
  // temporary name and takes its place at Finish, so the place holds what it held until
  // the file is complete. False when the file cannot be made; LastStatus() then says
  // why: dupFNErr when anything already has the name (with replaceExisting, an existing
  // file or link is replaced at Finish instead, and fLckdErr says that it is locked),
  // fLckdErr when the folder is locked.
  bool CreateNewFile(const PathString& path, const NewFileInfo* info, bool replaceExisting = false);
  bool CreateNewFile(const HostPath& path, const NewFileInfo* info, bool replaceExisting = false);
  // Completes the file CreateNewFile made: closes its forks, writes its sidecar and puts
  // it in its place. The destructor does the same for a file that is still being made.
  // False when there is no such file or it could not be completed; nothing of it is
  // left then, and the place keeps what it held.
  bool Finish();
  // Drops the file CreateNewFile made, whatever was written of it; the place keeps what
  // it held.
  void Abandon();
  // The permission bits and modification date (seconds) the file CreateNewFile made gets
  // at Finish, before it takes its place.
  void SetModeAndDate(std::optional<uint32_t> mode, std::optional<int64_t> modified);
  // Names the bundle resource called name, found as GetBundleResourcePath finds it,
  // and opens its data fork for reading. A resource directly in the resources folder,
  // where payloads are, is opened by its place without a look-up of its own. False
  // when there is no such resource or it cannot be opened.
  bool OpenBundleResource(const char* name);
  // Opens the data fork of the resource called name only where payloads are, directly
  // in the resources folder, with no look-up of the language folders, so that helper
  // threads can open payloads too; *path gets the path GetBundleResourcePath would
  // give. False when it is not there (LastStatus() fnfErr: only a full look-up can
  // tell) or cannot be opened.
  bool OpenPlacedResource(const char* name, HostPath* path);
  // Tells the host that the resource called name, where payloads are, will be read.
  static void AdvisePlacedResource(const char* name);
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

  // A file made by CreateNewFile, until it is finished, and which of its forks is open.
  std::unique_ptr<platform::fs::NewFile> newFile_;
  bool newForkOpen_ = false;
  bool newForkIsResource_ = false;
  uint64_t newForkPosition_ = 0;
  bool lockWhenFinished_ = false;
};
