/*
 * Packs a finished bundle into one runnable file, and unpacks or verifies such a file. The parts
 * lie in the order script, gzipped launcher, archive, optional signature, trailer, and the trailer
 * records the layout that readers start from. WriteSingleFile builds this under a temporary name
 * and renames it once complete. Signing and checking both go through SignedText, so the two sides
 * hash the same bytes. Unpacking tests the launcher before it extracts the archive into a new
 * private folder, which RemovePrivateFolder deletes.
 */
#include "builder/SingleFileMaker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "builder/BundleSeal.h"
#include "files/FileError.h"
#include "files/FolderListing.h"
#include "files/HostAttributes.h"
#include "files/WholeFile.h"
#include "install/BundleManifest.h"
#include "install/ZStream.h"
#include "platform/launch/PrivateTree.h"
#include "platform/system/Interrupts.h"
#include "platform/system/Processes.h"
#include "single/BundleArchive.h"
#include "single/SingleFile.h"

namespace {

namespace launch = platform::launch;

struct FileCloser {
  // The result of fclose is dropped here, which suits files that are read. WriteSingleFile
  // releases its output and closes it by hand, because a failed close there means lost data.
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// What the signature signs: the SHA-256 of every byte of the file but the signature's.
constexpr char kSignedHead[] = "mkinstaller single file sha256 ";

// Gives ": reason", or nothing when no error was noted, so it can be appended to a message as it
// is.
std::string Cause() {
  std::string text = LastFileErrorText();
  return text.empty() ? std::string() : ": " + text;
}

// Records errno at once, so that Cause() can still name the reason after other calls have run.
bool Write(FILE* out, const void* data, size_t size) {
  if (size == 0 || fwrite(data, 1, size, out) == size) return true;
  NoteFileError(errno);
  return false;
}

// The launcher as one gzip member, which the script unpacks with gzip -dc.
bool GzipFile(const HostPath& path, std::string* packed) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own, which gzip -dc requires.
  ZStream state(ZStream::Direction::kDeflate, 15 + 16, Z_BEST_COMPRESSION, 9);
  if (!state.ok()) return false;
  z_stream& stream = state.stream();
  // The buffer holds the worst case, so the single deflate call below can finish; anything but
  // Z_STREAM_END counts as failure. Afterwards it is cut to the bytes produced.
  packed->resize(deflateBound(&stream, bytes.size()) + 32);
  stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed->data());
  stream.avail_out = static_cast<uInt>(packed->size());
  bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  packed->resize(stream.total_out);
  return done;
}

// Archives every file below the bundle folder, sidecars included (what its manifest
// covers), each folder before what it holds. The manifest comes first, so that every
// file after it is checked as it is unpacked, then the programs and libraries, then the
// resources: a file damaged in its payloads still unpacks the Installer that can say so.
bool ArchiveTree(BundleArchiveWriter* writer, const HostPath& bundle, std::string* error) {
  // Names in the archive start with the bundle's own folder name, so unpacking recreates the
  // bundle as one folder.
  const std::string top(bundle.Name());
  std::vector<std::string> files;
  if (!ListTreeFiles(bundle, &files)) {
    *error = top + ": cannot be listed" + Cause();
    return false;
  }
  const std::string manifest = std::string("Contents/") + BundleManifest::kFileName;
  auto rank = [&manifest](const std::string& relative) {
    // The 19 is the length of "Contents/Resources/". Contents/MacOS/x thus ranks 1 and
    // Contents/Resources/x ranks 2; the manifest ranks 0 wherever the listing had it.
    return relative == manifest ? 0 : relative.compare(0, 19, "Contents/Resources/") != 0 ? 1 : 2;
  };
  // Being stable, the sort keeps the listing's order among files of equal rank.
  std::stable_sort(files.begin(), files.end(), [&rank](const std::string& a, const std::string& b) {
    return rank(a) < rank(b);
  });
  if (!writer->AddFolder(top, error)) return false;
  std::set<std::string> folders;
  std::vector<char> buffer(1 << 20);
  for (const std::string& relative : files) {
    // Visits each parent folder from the top down. For Contents/Resources/a.txt it tries Contents,
    // then Contents/Resources; the set keeps a folder that many files share from being added
    // twice.
    for (size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
      std::string folder = relative.substr(0, slash);
      if (folders.insert(folder).second && !writer->AddFolder(top + "/" + folder, error)) {
        return false;
      }
    }
    std::string name = top + "/" + relative;
    HostPath path = bundle.JoinHost(relative);
    // Tested before the file is opened, since opening would follow the link and pack its target.
    if (IsAliasPath(path)) {
      *error = name + ": a symbolic link cannot go into a single file";
      return false;
    }
    uint32_t mode = 0;
    int64_t modified = 0;
    // The size goes into the archive ahead of the data, so it has to be known before reading. A
    // negative value means it could not be found.
    long long size = FileSizeOf(path);
    File in(OpenStdFile(path, "rb"));
    if (!in || size < 0 || !ReadHostAttributes(path, false, &mode, &modified)) {
      *error = name + ": cannot be read" + Cause();
      return false;
    }
    // Of the mode, just the owner's execute bit is passed on.
    if (!writer->AddFile(name, static_cast<uint64_t>(size), (mode & 0100) != 0, error)) {
      return false;
    }
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), in.get())) > 0) {
      if (!writer->AddData(buffer.data(), got, error)) return false;
    }
    // fread also returns 0 on an error, so the end of the loop alone does not prove that the file
    // was read whole.
    if (ferror(in.get())) {
      *error = name + ": cannot be read";
      return false;
    }
  }
  return true;
}

// The SHA-256 of the file's bytes but those of its signature, as text to sign.
bool SignedText(FILE* file, const SingleFileLayout& layout, std::string* text) {
  Sha256 hash;
  std::vector<char> buffer(1 << 20);
  // Hashing stops where the signature begins. The trailer behind it is added from layout rather
  // than read, because at signing time it is not yet in the file.
  uint64_t end = layout.signatureOffset != 0 ? layout.signatureOffset : layout.fileSize;
  uint64_t at = 0;
  if (fseek(file, 0, SEEK_SET) != 0) return false;
  while (at < end) {
    // The last read is shortened to end exactly there: with end at 2500000 the reads are 1048576,
    // 1048576 and 402848 bytes. A short read means the file is smaller than its layout says.
    size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - at));
    if (fread(buffer.data(), 1, want, file) != want) return false;
    hash.Update(buffer.data(), want);
    at += want;
  }
  std::string trailer = SingleFileTrailer(layout);
  // Covers the recorded offsets and sizes too, so changing them breaks the signature.
  hash.Update(trailer.data(), trailer.size());
  *text = kSignedHead + hash.FinishHex();
  return true;
}

// The temporary file lies beside the output, which keeps the final rename within one folder. The
// process number and a random suffix keep concurrent runs apart.
HostPath TemporaryName(const HostPath& output) {
  std::random_device random;
  char suffix[16];
  snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
  return HostPath(output.Bytes() + ".tmp-" + std::to_string(platform::system::CurrentProcessId()) +
                  "-" + suffix);
}

// Writes the parts of the single file into out, and the trailer's layout.
bool WriteParts(FILE* out, const HostPath& bundle, const std::string& launcher,
                const std::string& name, const HostPath& signingKey, int threads,
                std::string* error) {
  SingleFileLayout layout;
  layout.launcherSize = launcher.size();
  // The script is given the launcher's packed size, so the launcher must be compressed before the
  // script can be made.
  std::string script = SingleFileScript(name, launcher.size());
  if (!Write(out, script.data(), script.size()) || !Write(out, launcher.data(), launcher.size())) {
    *error = "could not be written" + Cause();
    return false;
  }
  layout.archiveOffset = script.size() + launcher.size();
  BundleArchiveWriter writer(
      // A request to stop ends the writing (with an empty *error), as it ends a build.
      [out](const void* data, size_t size) {
        // Returning false makes the writer stop. It is asked at each piece of output, so an
        // interrupt takes effect in the middle of an archive.
        return platform::system::InterruptSignal() == 0 && Write(out, data, size);
      },
      19, threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency()));
  if (!ArchiveTree(&writer, bundle, error) || !writer.Finish(&layout.archiveSize, error)) {
    // An empty message without an interrupt comes from a failed Write, so the reason is filled in
    // here. After an interrupt it stays empty, which tells the caller that the user stopped the
    // work.
    if (error->empty() && platform::system::InterruptSignal() == 0) {
      *error = "could not be written" + Cause();
    }
    return false;
  }
  uint64_t end = layout.archiveOffset + layout.archiveSize;
  // Zero stands for no signature. A real one cannot start there, since the script comes first.
  layout.signatureOffset = signingKey.empty() ? 0 : end;
  // The final size is fixed before the signature exists, because the signed text includes the
  // trailer that holds it. With a script of 2000 bytes, a launcher of 50000 and an archive of
  // 1000000, end is 1052000, and the signature and trailer sizes are added to that.
  layout.fileSize = end + (signingKey.empty() ? 0 : kSignatureBytes) + kTrailerBytes;
  if (!signingKey.empty()) {
    std::string text;
    std::string signature;
    // Buffered bytes must reach the file before it is read back through the same stream.
    if (fflush(out) != 0 || !SignedText(out, layout, &text)) {
      *error = "could not be read back to be signed" + Cause();
      return false;
    }
    if (!SignText(signingKey, text, &signature, error)) return false;
    // C requires a repositioning between reading and writing on one stream; this one also returns
    // to the end, where the signature belongs.
    if (fseek(out, 0, SEEK_END) != 0 || !Write(out, signature.data(), signature.size())) {
      *error = "could not be written" + Cause();
      return false;
    }
  }
  std::string trailer = SingleFileTrailer(layout);
  // The flush brings out write errors while they can still be reported with their cause.
  if (!Write(out, trailer.data(), trailer.size()) || fflush(out) != 0) {
    *error = "could not be written" + Cause();
    return false;
  }
  return true;
}

// Whether the launcher's gzip member is whole: it decompresses to its end, its CRC
// matching, and fills its part of the file exactly.
bool LauncherIsWhole(int fd, const SingleFileLayout& layout) {
  std::string packed(layout.launcherSize, '\0');
  // Reads at a given offset, and a short read counts as damage.
  if (launch::ReadAt(fd, packed.data(), packed.size(), layout.launcherOffset) !=
      static_cast<long long>(packed.size())) {
    return false;
  }
  ZStream state(ZStream::Direction::kInflate, 15 + 16);
  if (!state.ok()) return false;
  z_stream& stream = state.stream();
  // The unpacked bytes are not wanted, so one buffer is overwritten again and again; inflate
  // checks the CRC on the way.
  std::vector<unsigned char> out(1 << 16);
  stream.next_in = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  int result;
  do {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    result = inflate(&stream, Z_NO_FLUSH);
  } while (result == Z_OK);
  // A truncated member ends the loop with an error instead of Z_STREAM_END. Input left over after
  // the end means the launcher's part holds more than the one member.
  return result == Z_STREAM_END && stream.avail_in == 0;
}

}  // namespace

HostPath SingleFileLauncherPath(const HostPath& installer) {
  return installer.Parent().JoinMacRoman("run-launcher");
}

// The output's name is either untouched or refers to a complete file: errors before the rename
// remove the temporary file and nothing else. An empty signingKey writes an unsigned file.
bool WriteSingleFile(const HostPath& bundle, const HostPath& launcher, const HostPath& output,
                     const HostPath& signingKey, int threads, std::string* error) {
  std::string packed;
  ClearLastFileError();
  if (!GzipFile(launcher, &packed)) {
    *error = launcher.Bytes() + ": the launcher cannot be read" + Cause();
    return false;
  }
  HostPath temporary = TemporaryName(output);
  // The x makes creation fail if the name exists, and the + allows the reading back that signing
  // needs.
  File out(OpenStdFile(temporary, "wx+"));
  if (!out) {
    *error = "could not be written" + Cause();
    return false;
  }
  std::string name(output.Name());
  bool written = WriteParts(out.get(), bundle, packed, name, signingKey, threads, error);
  // Closed on both paths before the rename or removal. The test comes after WriteParts, so its
  // message is not replaced when it has already failed.
  bool closed = fclose(out.release()) == 0;
  if (written && !closed) *error = "could not be written" + Cause();
  std::error_code failure;
  if (written && closed) {
    // Made executable before the rename, so the file does not appear under its final name without
    // that permission.
    std::filesystem::permissions(temporary.Bytes(), std::filesystem::perms(0755), failure);
    if (!failure) std::filesystem::rename(temporary.Bytes(), output.Bytes(), failure);
    if (!failure) return true;
    *error = "could not be put in place: " + failure.message();
  }
  std::filesystem::remove(temporary.Bytes(), failure);
  return false;
}

// On failure the private folder is not removed here and *bundle is left unset; *folder still names
// it for RemovePrivateFolder.
bool UnpackSingleFile(const HostPath& file, std::string* folder, HostPath* bundle,
                      std::string* error) {
  if (!launch::MakePrivateFolder("", "mkinstaller-", folder, error)) return false;
  int root = launch::OpenPrivateFolder(*folder);
  unsigned long long size = 0;
  int fd = launch::OpenToRead(file.Bytes(), &size, error);
  UnpackedBundle unpacked;
  SingleFileLayout layout;
  // The steps are chained so that the layout is read just when both descriptors opened, and later
  // steps run just when the earlier ones succeeded.
  bool done = root >= 0 && fd >= 0 && ReadSingleFileLayout(fd, size, &layout, error);
  if (done && !LauncherIsWhole(fd, layout)) {
    *error = "its launcher is damaged";
    done = false;
  }
  done = done && UnpackBundle(
                     fd, layout.archiveOffset, layout.archiveSize, root, [] { return false; },
                     &unpacked, error);
  // Both are closed whatever the outcome, each if it was opened.
  if (root >= 0) launch::CloseFile(root);
  if (fd >= 0) launch::CloseFile(fd);
  // The bundle's folder name comes from the archive, not from the single file's own name, which
  // may have been changed.
  if (done) *bundle = HostPath(*folder + "/" + unpacked.name);
  return done;
}

// Adds to *problems and leaves what is already there; nothing added means that the signature
// matches the key.
void CheckSingleFileSignature(const HostPath& file, const HostPath& publicKeyFile,
                              std::vector<std::string>* problems) {
  unsigned long long size = 0;
  std::string error;
  int fd = launch::OpenToRead(file.Bytes(), &size, &error);
  SingleFileLayout layout;
  bool read = fd >= 0 && ReadSingleFileLayout(fd, size, &layout, &error);
  std::string signature(kSignatureBytes, '\0');
  // An unsigned file is not a read error. It passes this point and gets its own message below.
  if (read && layout.signatureOffset != 0) {
    read = launch::ReadAt(fd, signature.data(), signature.size(), layout.signatureOffset) ==
           static_cast<long long>(signature.size());
  }
  if (fd >= 0) launch::CloseFile(fd);
  if (!read) {
    problems->push_back("the file cannot be read: " + error);
    return;
  }
  if (layout.signatureOffset == 0) {
    problems->push_back("the single file is not signed");
    return;
  }
  File in(OpenStdFile(file, "rb"));
  std::string text;
  // Recomputes the text that WriteParts signed, from the file's bytes and the layout just read.
  if (!in || !SignedText(in.get(), layout, &text)) {
    problems->push_back("the file cannot be read whole");
    return;
  }
  std::string problem;
  if (!VerifyText(publicKeyFile, text, signature, &problem)) problems->push_back(problem);
}

bool IsSingleFile(const HostPath& path) { return LooksLikeSingleFile(path.Bytes()); }

void RemovePrivateFolder(const std::string& folder) { launch::RemoveTree(folder); }
