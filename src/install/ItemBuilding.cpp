// The building side of the item classes: reading a file or folder from disk into a node,
// and writing a file's forks as payload files.

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <new>

#include "files/ForkFile.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallItem.h"
#include "install/Payload.h"

namespace {

// Chunk sizes of the streaming compressor: a fork is never held in memory whole.
constexpr long kReadChunk = 1024 * 1024;
constexpr size_t kWriteChunk = 256 * 1024;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// A zlib deflate state that is always ended.
class Deflater {
 public:
  Deflater() { ok_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

bool OpenFork(ForkFile& fork, bool resource) {
  return resource ? fork.OpenResourceFork(kForkRead) : fork.OpenDataFork(kForkRead);
}

// The length of one fork of the file at path; -1 when the fork cannot be opened.
long ForkLength(const PathString& path, bool resource) {
  ForkFile fork;
  fork.SetPath(path);
  if (!OpenFork(fork, resource)) return -1;
  long size = fork.GetForkSize();
  fork.Close();
  return size;
}

// Compresses the open fork from its current position to its end into the file at
// path, as one zlib stream at the default level: the same bytes that Compress gives
// for the whole fork, made in bounded memory.
bool WriteForkPayload(ForkFile& fork, const PathString& path) {
  std::unique_ptr<Bytef[]> input(new (std::nothrow) Bytef[kReadChunk]);
  std::unique_ptr<Bytef[]> output(new (std::nothrow) Bytef[kWriteChunk]);
  Deflater deflater;
  if (!input || !output || !deflater.ok()) return false;
  std::unique_ptr<FILE, FileCloser> file(OpenStdFile(path, "wb"));
  if (!file) return false;

  z_stream& stream = deflater.stream();
  int flush = Z_NO_FLUSH;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0 && flush == Z_NO_FLUSH) {
      long got = fork.Read(input.get(), kReadChunk);
      if (got < 0) return false;
      if (got == 0) flush = Z_FINISH;
      stream.next_in = input.get();
      stream.avail_in = static_cast<uInt>(got);
    }
    stream.next_out = output.get();
    stream.avail_out = static_cast<uInt>(kWriteChunk);
    status = deflate(&stream, flush);
    if (status == Z_STREAM_ERROR) return false;
    size_t produced = kWriteChunk - stream.avail_out;
    if (produced > 0 && fwrite(output.get(), 1, produced, file.get()) != produced) return false;
  }
  return fclose(file.release()) == 0;
}

// Writes the payload of one fork of source into resourcesFolder. A fork without a
// payload name must still be empty, or its bytes would be lost without a word.
bool PackFork(const PathString& source, bool resource, bool named, const PathString& payloadName,
              const PathString& resourcesFolder) {
  ForkFile fork;
  fork.SetPath(source);
  if (!OpenFork(fork, resource)) return !named;
  bool packed;
  if (!named) {
    packed = fork.GetForkSize() <= 0;
  } else {
    PathString path;
    JoinPath(path, payloadName.c_str(), resourcesFolder);
    packed = WriteForkPayload(fork, path);
    if (!packed) DeleteFile(path, false);
  }
  fork.Close();
  return packed;
}

}  // namespace

bool InstallItem::PackPayload(const PathString& resourcesFolder) {
  bool packed = true;
  for (const auto& child : children) {
    if (!child->PackPayload(resourcesFolder)) packed = false;
  }
  return packed;
}

bool InstallItem::PackArchive(void* /*archive*/) { return false; }

bool InstallFile::PackArchive(void* /*archive*/) { return false; }

bool InstallFile::ReadFromDisk(const PathString& path) {
  if (path.empty() || !PathExists(path) || IsFolderPath(path)) return false;
  PathString stored = GetLastComponent(path, false);
  if (stored.empty()) return false;

  ForkFile info;
  info.SetPath(path);
  FileInfoChange finder;
  if (!info.GetFileFinderInfo(&finder)) return false;

  // An unreadable data fork is an error; a resource fork that cannot be opened is
  // taken as empty, which is what a file without one looks like.
  long dataLength = ForkLength(path, false);
  if (dataLength < 0) return false;
  long resourceLength = ForkLength(path, true);

  sourcePath = path;
  name = stored;
  file_type = finder.fileType;
  creator_type = finder.fileCreator;
  fdflags = finder.finderFlags;
  hasData = dataLength > 0;
  hasResource = resourceLength > 0;
  dname.clear();
  rname.clear();
  if (hasData) dname = NextPayloadName();
  if (hasResource) rname = NextPayloadName();
  return true;
}

bool InstallFile::PackPayload(const PathString& resourcesFolder) {
  bool dataPacked = PackFork(sourcePath, false, hasData, dname, resourcesFolder);
  bool resourcePacked = PackFork(sourcePath, true, hasResource, rname, resourcesFolder);
  return dataPacked && resourcePacked;
}

bool InstallFolder::ReadFromDisk(const PathString& path) {
  if (!IsFolderPath(path)) return false;
  PathString stored = GetLastComponent(path, false);
  if (stored.empty()) return false;
  ForkFile info;
  info.SetPath(path);
  FolderInfoChange finder;
  if (!info.GetFolderFinderInfo(&finder)) return false;
  name = stored;
  fdflags = finder.finderFlags;
  return true;
}
