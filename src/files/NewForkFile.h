// A file being made whole, as an installation writes each file: made empty under a
// hidden temporary name, its forks written one after the other, and put in its place at
// Finish, so that the place holds what it held until the file is complete. Its Finder
// information and resource fork reach its sidecar together, once, at Finish. A file
// still being made when the object goes is finished. Not copyable.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "files/CreateFile.h"
#include "files/FinderInfoChange.h"
#include "files/PathString.h"

namespace platform::fs {
class NewFile;
}  // namespace platform::fs

class NewForkFile {
 public:
  NewForkFile();
  ~NewForkFile();
  NewForkFile(const NewForkFile&) = delete;
  NewForkFile& operator=(const NewForkFile&) = delete;

  // Makes a new empty file at path with the settings of info (or type and creator
  // '????'), as CreateFile(path, info, false) does, and keeps it; a file the object was
  // making is finished first. False when the file cannot be made; LastStatus() then
  // says why: dupFNErr when anything already has the name (with replaceExisting, an
  // existing file or link is replaced at Finish instead, and fLckdErr says that it is
  // locked), fLckdErr when the folder is locked.
  bool Create(const PathString& path, const NewFileInfo* info, bool replaceExisting = false);
  bool Create(const HostPath& path, const NewFileInfo* info, bool replaceExisting = false);
  // The file being made (its place, not its temporary name).
  const HostPath& Path() const { return path_; }

  // Opens a fork of the file being made, for writing, at its start; false when no file
  // is being made.
  bool OpenDataFork() { return OpenFork(false); }
  bool OpenResourceFork() { return OpenFork(true); }
  // Writes count bytes at the open fork's position; returns how many were written.
  long Write(const void* data, long count);
  // The open fork's length in bytes, or -1.
  long GetForkSize();
  // Cuts the open fork to size bytes and puts the position there; how an installation
  // empties a fork whose payload turned out damaged.
  bool SetForkSize(long size);
  bool Close();

  bool SetFileFinderInfo(const FileInfoChange& change);
  // Reads the Finder information set so far into every field (the mask is set to all).
  bool GetFileFinderInfo(FileInfoChange* info);
  // The permission bits and modification date (seconds) the file gets at Finish,
  // before it takes its place.
  void SetModeAndDate(std::optional<uint32_t> mode, std::optional<int64_t> modified);

  // Completes the file: closes its forks, writes its sidecar and puts it in its place.
  // False when there is no such file or it could not be completed; nothing of it is
  // left then, and the place keeps what it held.
  bool Finish();
  // Drops the file, whatever was written of it; the place keeps what it held.
  void Abandon();

  OSErr LastStatus() const { return lastStatus_; }

 private:
  bool OpenFork(bool resource);

  OSErr lastStatus_ = noErr;
  HostPath path_;
  std::unique_ptr<platform::fs::NewFile> file_;
  bool forkOpen_ = false;
  bool forkIsResource_ = false;
  uint64_t position_ = 0;
  bool lockWhenFinished_ = false;
};
