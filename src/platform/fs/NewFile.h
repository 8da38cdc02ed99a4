// A file made in one go, the way an installation makes each of its files: created
// empty, its forks written, its Finder information set, and its sidecar (Finder
// information and resource fork) written once, when the file is finished. The path is
// looked up once, at creation; the data fork is written through the descriptor that
// created the file, and the sidecar is opened only when there is something to put in
// it. Not copyable; the destructor finishes a file that is not finished yet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/MacTypes.h"
#include "platform/fs/FinderInfo.h"
#include "platform/fs/Fork.h"

namespace platform::fs {

class NewFile {
 public:
  // Makes an empty file at path (a host path) that starts with the given Finder
  // information. dupFNErr when anything already has the name (a dangling link too);
  // fnfErr or dirNFErr when the folder to hold it is missing; permErr when the host
  // refuses. A sidecar that someone else left under the new file's name never passes
  // its contents to it.
  static OSErr Create(const std::string& path, const FinderInfo& finderInfo,
                      std::unique_ptr<NewFile>* file);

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

  // Closes the data fork and writes the sidecar's head (Finder information and the
  // resource fork's length) in one write, or leaves no sidecar at all when both are
  // empty. Further calls return paramErr.
  OSErr Finish();

 private:
  NewFile(std::string path, int fd, const FinderInfo& info);
  OSErr OpenSidecar();

  std::string path_;
  int fd_;
  int sidecarFd_ = -1;
  FinderInfo finderInfo_;
  uint64_t dataLength_ = 0;
  uint64_t resourceLength_ = 0;
  bool finished_ = false;
};

}  // namespace platform::fs
