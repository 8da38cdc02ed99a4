// The bundle inside a single file: a ustar archive of NAME.app (its folders first, then
// its files, each with its executable bit) compressed into one zstd frame, with the
// frame's content checksum.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ZSTD_CCtx_s;

// Writes the archive through sink, entry by entry.
class BundleArchiveWriter {
 public:
  using Sink = std::function<bool(const void* data, size_t size)>;
  // level: zstd's compression level; threads: its worker threads (0: none).
  BundleArchiveWriter(Sink sink, int level, int threads);
  ~BundleArchiveWriter();
  BundleArchiveWriter(const BundleArchiveWriter&) = delete;
  BundleArchiveWriter& operator=(const BundleArchiveWriter&) = delete;

  // relative: the entry's path from the archive's top ("NAME.app/Contents/..."), at
  // most 255 bytes, components of at most 100 bytes where the name must be split.
  bool AddFolder(const std::string& relative, std::string* error);
  bool AddFile(const std::string& relative, uint64_t size, bool executable, std::string* error);
  // The bytes of the file just added, in order, size of them in all.
  bool AddData(const void* data, size_t size, std::string* error);
  // Ends the archive and the frame; the compressed size in *written.
  bool Finish(uint64_t* written, std::string* error);

 private:
  bool Header(const std::string& relative, char type, uint64_t size, unsigned mode,
              std::string* error);
  bool Compress(const void* data, size_t size, bool end, std::string* error);

  Sink sink_;
  ZSTD_CCtx_s* context_ = nullptr;
  uint64_t pending_ = 0;  // bytes still due of the file added last
  uint64_t padding_ = 0;  // zeros that end its last block
  uint64_t written_ = 0;
  std::string out_;
};

struct UnpackedBundle {
  std::string name;   // the bundle folder's name, "NAME.app"
  bool made = false;  // the bundle folder was made here (it was not there before)
  uint64_t files = 0;
  uint64_t bytes = 0;
  // After a failure: whether the manifest was read and every file it lists outside
  // Contents/Resources (the Installer, its window module and libraries) is unpacked and
  // matches it, so that the bundle's own Installer can still tell its user. Then the
  // one file written but not found whole and matching is named in unchecked (from the
  // top of root), for the caller to remove; empty when there is none.
  bool programsWhole = false;
  std::string unchecked;
  // After a failure: it was root that could not take the bundle (a full disk, no free
  // inodes), not the archive that was damaged.
  bool notWritten = false;
};

// Unpacks the archive of archiveSize bytes at archiveOffset of the open file fd into
// the open folder root, and checks it against the bundle's manifest: every file listed
// and the same, nothing more, nothing missing. The manifest is the archive's first
// file (the writer's caller puts it there): each file after it is checked as it ends,
// and unpacking stops at the first that differs. Only folders and plain files are taken,
// names never leave NAME.app, and nothing already in root is written over or through:
// a NAME.app already there is refused.
// stopped is asked now and then; when it says so, unpacking ends with false and an
// empty *error. On failure, what was unpacked is left for the caller to remove (the
// bundle's name is in out->name once the first entry was read).
bool UnpackBundle(int fd, uint64_t archiveOffset, uint64_t archiveSize, int root,
                  const std::function<bool()>& stopped, UnpackedBundle* out, std::string* error);

// The least the archive takes once unpacked: the size its frame declares, else the
// archive's own (what it holds is mostly compressed payloads, which it hardly shrinks).
uint64_t UnpackedSizeAtLeast(int fd, uint64_t archiveOffset, uint64_t archiveSize);
