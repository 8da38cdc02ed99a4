// A file made in one go, the way an installation makes each of its files: created
// empty, its forks written, its Finder information set, and its sidecar (Finder
// information and resource fork) written once, when the file is finished. The data fork
// is written through the descriptor that created the file, and the sidecar is opened
// only when there is something to put in it; neither ever opens an existing file. Both
// are made relative to the folder as it was opened when the file was (OpenFolder.h).
//
// Unless its folder is one under construction (Replacement.h), the file is made under a
// temporary name and takes its place only when it is finished, complete: until then
// the place holds what it held before. Not copyable; the destructor finishes a file
// that is neither finished nor abandoned yet.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/MacTypes.h"
#include "platform/fs/FinderInfo.h"
#include "platform/fs/Fork.h"
#include "platform/fs/OpenFolder.h"

namespace platform::fs {

class NewFile {
 public:
  // Makes an empty file for path (a host path) that starts with the given Finder
  // information. Without replace, dupFNErr when anything already has the name (a
  // dangling link too); with it, the object there is replaced at Finish: fLckdErr when
  // it is locked, paramErr when it is a folder. fLckdErr when the folder to hold it is
  // locked; fnfErr or dirNFErr when it is missing; permErr when the host refuses. A
  // sidecar that someone else left under the new file's name never passes its contents
  // to it.
  static OSErr Create(const std::string& path, const FinderInfo& finderInfo,
                      std::unique_ptr<NewFile>* file, bool replace = false);

  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  const std::string& Path() const { return path_; }

  // Writes count bytes at position of one fork; *status gets the status, the result
  // is how many bytes were written. The resource fork holds at most 4 GiB - 1 bytes (a
  // longer write stops short).
  int64_t Write(Fork::Kind kind, uint64_t position, const void* data, int64_t count, OSErr* status);
  // Cuts a fork to size bytes (or extends it with zeros).
  OSErr SetSize(Fork::Kind kind, int64_t size);
  int64_t Size(Fork::Kind kind) const;

  const FinderInfo& GetFinderInfo() const { return finderInfo_; }
  void SetFinderInfo(const FinderInfo& info) { finderInfo_ = info; }
  // The permission bits (mode & 07777) and modification date (seconds) the file gets
  // when it is finished, before it takes its place; the access date stays.
  void SetModeAndDate(std::optional<uint32_t> mode, std::optional<int64_t> modified) {
    mode_ = mode;
    modified_ = modified;
  }

  // Closes the data fork and writes the sidecar's head (Finder information and the
  // resource fork's length) in one write, or leaves no sidecar at all when both are
  // empty, starts the writeback of both (not waiting for the disk: see
  // WrittenVolumes.h), then puts the file in its place. On
  // failure nothing is left of the new file and the place keeps what it held. Further
  // calls return paramErr.
  OSErr Finish();
  // Removes what was written of the file; the place keeps what it held. Further calls
  // of Finish return paramErr.
  void Abandon();

 private:
  NewFile(std::string path, std::string temporary, std::string folder, OpenFolder in, int fd,
          const FinderInfo& info, bool replace);
  // Where the file is written: its temporary name, or its own path.
  const std::string& Written() const { return temporary_.empty() ? path_ : temporary_; }
  // The name of the sidecar of what is written, in in_.
  std::string SidecarName() const;
  OSErr OpenSidecar();
  OSErr WriteSidecar();
  // Removes the file written under its own name, with its sidecar.
  void RemoveWritten();

  std::string path_;
  // The temporary name the file is written under, or empty when it is written under
  // its own name, in a folder that is under construction.
  std::string temporary_;
  std::string folder_;  // the folder that holds path_
  OpenFolder in_;       // that folder, as it was opened when the file was made
  bool replace_;
  int fd_;
  int sidecarFd_ = -1;
  FinderInfo finderInfo_;
  uint64_t dataLength_ = 0;
  uint64_t resourceLength_ = 0;
  bool finished_ = false;
  std::optional<uint32_t> mode_;
  std::optional<int64_t> modified_;
};

}  // namespace platform::fs
