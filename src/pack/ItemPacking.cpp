#include "pack/ItemPacking.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "files/ForkFile.h"
#include "files/HostAttributes.h"
#include "files/NewLink.h"
#include "install/BundleManifest.h"
#include "install/InstallFile.h"
#include "install/InstallFolder.h"
#include "install/InstallItem.h"
#include "install/InstallLink.h"
#include "install/Payload.h"
#include "install/PayloadArchive.h"
#include "install/ZStream.h"
#include "pack/BlockDeflate.h"
#include "pack/PackMonitor.h"
#include "pack/PayloadArchiveWriter.h"

namespace {

// Chunk sizes of the streaming compressor: a fork is never held in memory whole.
constexpr long kReadChunk = 1024 * 1024;
constexpr size_t kWriteChunk = 256 * 1024;

// The blocks and the deflate state of one packing thread, kept from one fork to the
// next: for a small fork, setting up a deflate state (whose tables are allocated and
// freed each time) costs about as much as compressing it.
struct PackBuffers {
  std::unique_ptr<Bytef[]> input{new (std::nothrow) Bytef[kReadChunk]};
  std::unique_ptr<Bytef[]> output{new (std::nothrow) Bytef[kWriteChunk]};
  std::unique_ptr<ZStream> deflater;
};

PackBuffers& Buffers() {
  thread_local PackBuffers buffers;
  return buffers;
}

// The thread's deflate state, ready for a new stream at the default level; null when
// zlib cannot give one.
z_stream* FreshDeflater(PackBuffers& buffers) {
  if (buffers.deflater) {
    if (buffers.deflater->Reset()) return &buffers.deflater->stream();
    buffers.deflater.reset();
  }
  auto deflater = std::make_unique<ZStream>(ZStream::Direction::kDeflate);
  if (!deflater->ok()) return nullptr;
  buffers.deflater = std::move(deflater);
  return &buffers.deflater->stream();
}

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

bool OpenFork(ForkFile& fork, bool resource) {
  return resource ? fork.OpenResourceFork(kForkRead) : fork.OpenDataFork(kForkRead);
}

// Compresses the open fork from its current position to its end as one zlib stream at
// the default level, handed to write in blocks: up to the block threshold the same bytes
// that Compress gives for the whole fork, made in bounded memory; above it, blocks
// compressed on several threads (BlockDeflate.h).
bool CompressFork(ForkFile& fork, const BlockSink& write) {
  PackBuffers& buffers = Buffers();
  Bytef* input = buffers.input.get();
  Bytef* output = buffers.output.get();
  if (!input || !output) return false;
  if (fork.GetForkSize() > kBlockDeflateThreshold) {
    BlockSource source = [&fork](uint8_t* data, long room) -> long {
      long got = fork.Read(data, room);
      if (got < 0 || fork.LastStatus() != noErr) return -1;
      if (got > 0 && !ReportPackedChunk(got)) return -1;
      return got;
    };
    return DeflateInBlocks(source, write, BlockDeflateThreads());
  }

  z_stream* fresh = FreshDeflater(buffers);
  if (fresh == nullptr) return false;
  z_stream& stream = *fresh;
  int flush = Z_NO_FLUSH;
  int status = Z_OK;
  stream.next_out = output;
  stream.avail_out = static_cast<uInt>(kWriteChunk);
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0 && flush == Z_NO_FLUSH) {
      long got = fork.Read(input, kReadChunk);
      if (got < 0 || fork.LastStatus() != noErr) return false;
      if (got > 0 && !ReportPackedChunk(got)) return false;
      // Read fills the block unless the fork ends: a short block is the last, and a
      // small fork is read with one call.
      if (got < kReadChunk) flush = Z_FINISH;
      stream.next_in = input;
      stream.avail_in = static_cast<uInt>(got);
    }
    status = deflate(&stream, flush);
    if (status == Z_STREAM_ERROR) return false;
    // The output goes out in whole blocks, a small payload in one write.
    if (stream.avail_out == 0 || status == Z_STREAM_END) {
      size_t produced = kWriteChunk - stream.avail_out;
      if (produced > 0 && !write(output, produced)) return false;
      stream.next_out = output;
      stream.avail_out = static_cast<uInt>(kWriteChunk);
    }
  }
  return true;
}

// Compresses the open fork into a new payload file at path.
bool WriteForkPayload(ForkFile& fork, const HostPath& path) {
  // A payload file carries no Finder information and gets no sidecar. It is made in
  // place ("x": only where nothing has the name, never through a link): the bundle is
  // built in a folder of its own and moved into place whole, so a temporary name and
  // a rename for each payload would only make every packing thread wait on the lock of
  // the one resources folder.
  FILE* file = OpenStdFile(path, "wbx");
  if (file == nullptr && DeleteFile(path, false)) file = OpenStdFile(path, "wbx");
  if (file == nullptr) return false;
  std::unique_ptr<FILE, FileCloser> payload(file);
  // Every write is a whole block of the compressor's output: a buffer of the stream's
  // own would only copy it, after an fstat to size itself.
  setvbuf(file, nullptr, _IONBF, 0);
  // The manifest takes each payload's hash from its bytes as they are written.
  std::optional<Sha256> hash;
  if (PackedFilesWatched()) hash.emplace();
  auto write = [&payload, &hash](const uint8_t* data, size_t size) {
    if (hash) hash->Update(data, size);
    return fwrite(data, 1, size, payload.get()) == size;
  };
  if (!CompressFork(fork, write)) return false;
  if (fclose(payload.release()) != 0) return false;
  if (hash) ReportPackedFile(path, hash->FinishHex());
  return true;
}

// Compresses the open fork into its entry of archive. A payload that does not come
// whole fails the archive, so that no packing thread waits for it.
bool WriteForkEntry(ForkFile& fork, std::string_view payloadName, PayloadArchiveWriter& archive) {
  PayloadArchiveWriter::Payload entry;
  bool written = archive.Begin(PayloadArchive::EntryNumber(payloadName), &entry) &&
                 CompressFork(fork, [&entry](const uint8_t* data,
                                             size_t size) { return entry.Write(data, size); }) &&
                 entry.Close();
  if (!written) archive.Fail();
  return written;
}

// Writes the payload of one fork of source into resourcesFolder, or into archive when
// there is one. A fork without a payload name must still be empty, or its bytes would
// be lost without a word.
PackOutcome PackFork(const HostPath& source, bool resource, bool named,
                     std::string_view payloadName, const HostPath& resourcesFolder,
                     PayloadArchiveWriter* archive) {
  ForkFile fork;
  fork.SetPath(source);
  if (!OpenFork(fork, resource)) {
    if (!named) return PackOutcome::kPacked;
    if (archive != nullptr) archive->Fail();
    return PackOutcome::kFailed;
  }
  PackOutcome outcome = PackOutcome::kPacked;
  if (!named) {
    if (fork.GetForkSize() > 0) outcome = PackOutcome::kSourceChanged;
  } else if (archive != nullptr) {
    if (!WriteForkEntry(fork, payloadName, *archive)) {
      outcome = PackOutcome::kFailed;
    } else if (!fork.OpenedForkUnchanged()) {
      // What the archive holds of it cannot be taken back: the build stops.
      archive->Fail();
      outcome = PackOutcome::kSourceChanged;
    }
  } else {
    HostPath path = resourcesFolder.JoinMacRoman(payloadName);
    if (!WriteForkPayload(fork, path)) {
      outcome = PackOutcome::kFailed;
    } else if (!fork.OpenedForkUnchanged()) {
      outcome = PackOutcome::kSourceChanged;
    }
    if (outcome != PackOutcome::kPacked) DeleteFile(path, false);
  }
  fork.Close();
  return outcome;
}

// The permission bits a package keeps are the read, write and execute bits: set-user,
// set-group and sticky bits from an author's tree are not handed on to every user who
// installs it.
void KeepModeAndDate(uint32_t bits, int64_t date, InstallItem* node) {
  node->mode = bits & 0777;
  node->modified = date;
}

void ReadModeAndDateFromDisk(const HostPath& path, InstallItem* node) {
  uint32_t bits = 0;
  int64_t date = 0;
  if (ReadHostAttributes(path, true, &bits, &date)) KeepModeAndDate(bits, date, node);
}

}  // namespace

bool ReadFileFromDisk(const HostPath& path, InstallFile* file) {
  if (path.empty()) return false;
  // One opening of each fork: the data fork's tells a readable file from a folder or
  // nothing (an unreadable data fork is an error), and the resource fork's brings the
  // Finder information with it (one that cannot be opened is taken as empty, which is
  // what a file without one looks like).
  ForkFile fork;
  fork.SetPath(path);
  if (!fork.OpenDataFork(kForkRead)) return false;
  long dataLength = fork.GetForkSize();
  uint32_t bits = 0;
  int64_t date = 0;
  bool attributesKnown = fork.GetOpenedAttributes(&bits, &date);
  fork.Close();
  if (dataLength < 0) return false;
  long resourceLength = 0;
  FileInfoChange finder;
  if (fork.OpenResourceFork(kForkRead)) {
    resourceLength = std::max(0L, fork.GetForkSize());
    bool read = fork.GetFileFinderInfo(&finder);
    fork.Close();
    if (!read) return false;
  } else if (!fork.GetFileFinderInfo(&finder)) {
    return false;
  }
  PathString stored = GetLastComponent(path, false);
  if (stored.empty()) return false;

  file->file_type = finder.fileType;
  file->creator_type = finder.fileCreator;
  file->fdflags = finder.finderFlags;
  file->hasData = dataLength > 0;
  file->hasResource = resourceLength > 0;
  // The installer sets a file's Finder information only through a fork it writes, so a
  // file with both forks empty would install as '????' with no flags. An empty data
  // payload carries its type, creator and flags over.
  if (!file->hasData && !file->hasResource) file->hasData = true;
  file->SetSource(path, dataLength + resourceLength);
  file->dsize = file->hasData ? dataLength : -1;
  file->SetResourceSize(file->hasResource ? resourceLength : -1);
  if (attributesKnown) {
    KeepModeAndDate(bits, date, file);
  } else {
    ReadModeAndDateFromDisk(path, file);
  }
  const std::string dataName = file->hasData ? NextPayloadName() : std::string();
  const std::string resourceName = file->hasResource ? NextPayloadName() : std::string();
  file->SetNames(stored, dataName, resourceName);
  return true;
}

PackOutcome PackFilePayloads(const InstallFile& file, const HostPath& resourcesFolder,
                             PayloadArchiveWriter* archive) {
  const HostPath source = file.SourcePath();
  PackOutcome data =
      PackFork(source, false, file.hasData, file.DataName(), resourcesFolder, archive);
  PackOutcome resource =
      PackFork(source, true, file.hasResource, file.ResourceName(), resourcesFolder, archive);
  // A failure to write says more than a change, which a new build may not meet again.
  if (data == PackOutcome::kFailed || resource == PackOutcome::kFailed) {
    return PackOutcome::kFailed;
  }
  return data != PackOutcome::kPacked ? data : resource;
}

bool ReadFolderFromDisk(const HostPath& path, InstallFolder* folder) {
  if (!IsFolderPath(path)) return false;
  PathString stored = GetLastComponent(path, false);
  if (stored.empty()) return false;
  ForkFile info;
  info.SetPath(path);
  FolderInfoChange finder;
  if (!info.GetFolderFinderInfo(&finder)) return false;
  folder->name = stored;
  folder->fdflags = finder.finderFlags;
  ReadModeAndDateFromDisk(path, folder);
  return true;
}

bool ReadLinkFromDisk(const HostPath& path, InstallLink* link) {
  PathString text;
  PathString stored = GetLastComponent(path, false);
  if (stored.empty() || !ReadLinkText(path, &text) || text.empty()) return false;
  uint32_t bits = 0;
  int64_t date = 0;
  if (ReadHostAttributes(path, false, &bits, &date)) link->modified = date;
  link->name = stored;
  link->target = text;
  return true;
}
