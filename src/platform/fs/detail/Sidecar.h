// The "._NAME" AppleDouble file beside an object, opened to read its Finder
// information and resource fork or to change them. A sidecar that is missing or
// damaged reads as no metadata; one that is changed is written in the standard layout
// and removed again when it ends up holding nothing (zero Finder information and an
// empty resource fork). The sidecar itself is never opened through a symbolic link.
// Not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/MacTypes.h"
#include "platform/fs/FinderInfo.h"

namespace platform::fs {

class Sidecar {
 public:
  Sidecar() = default;
  // Closes the file without writing anything that Commit would have written.
  ~Sidecar();
  Sidecar(const Sidecar&) = delete;
  Sidecar& operator=(const Sidecar&) = delete;

  // Opens the sidecar of objectPath for reading. noErr also when there is none, or it
  // is damaged or cannot be opened: it then holds zero Finder information and an
  // empty resource fork. The object itself is not looked at.
  OSErr OpenForReading(const std::string& objectPath);

  // Opens the sidecar of objectPath for changing, creating it when missing. A damaged
  // sidecar starts over empty; one in another valid layout is rewritten once into the
  // standard layout, keeping its contents. Changes reach the disk at Commit.
  OSErr OpenForUpdate(const std::string& objectPath);

  bool IsOpen() const { return fd_ >= 0; }
  // The sidecar's path (empty when the object has none), and its descriptor while open.
  const std::string& Path() const { return path_; }
  int Descriptor() const { return fd_; }
  const FinderInfo& GetFinderInfo() const { return finderInfo_; }
  uint64_t ResourceLength() const { return resourceLength_; }

  // Up to count bytes of the resource fork from position; *done gets how many.
  OSErr ReadResource(uint64_t position, void* data, size_t count, size_t* done) const;

  // For update only. Bytes go straight to their place in the file; the fork grows as
  // needed, up to the format's limit of 4 GiB - 1 (a longer write stops short).
  OSErr WriteResource(uint64_t position, const void* data, size_t count, size_t* done);
  void SetFinderInfo(const FinderInfo& info);
  // For update only: cuts the resource fork to length bytes (or extends it with zeros).
  OSErr SetResourceLength(uint64_t length);

  // For update only: writes the head once if anything changed (or removes the sidecar
  // when it holds nothing), then closes.
  OSErr Commit();

 private:
  OSErr ReadLayout(bool forUpdate);
  OSErr RewriteInStandardLayout(uint64_t oldResourceOffset);
  void CloseFile();
  void Reset();

  int fd_ = -1;
  std::string path_;
  FinderInfo finderInfo_{};
  uint64_t resourceOffset_ = 0;
  uint64_t resourceLength_ = 0;
  bool headOnDisk_ = false;
  bool dirty_ = false;
};

}  // namespace platform::fs
