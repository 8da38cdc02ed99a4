/*
 * Helpers for reading, copying and checking whole files, with an icon reader built on top.
 * Failures are reported as false, and the host's reason is noted at once so that Cause can add it
 * to a message later. ReadIconFamily joins the parts: it reads the file, tries it as an icon
 * family, then as a PNG.
 */
#include "builder/BuildFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "files/FileError.h"
#include "files/IconFamily.h"
#include "files/WholeFile.h"

namespace {

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The first bytes of every PNG file, and where its header chunk's width and height end.
constexpr char kPngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
constexpr size_t kPngSizeEnd = 24;

// Closes a stream that was written, keeping the host's reason when its bytes may not
// all have reached the file.
bool CloseWritten(File file, bool written) {
  // The reason is noted before fclose, which may change errno.
  if (!written) NoteFileError(errno);
  // release gives up ownership, so the deleter does not close the stream a second time.
  bool closed = fclose(file.release()) == 0;
  if (!closed && written) NoteFileError(errno);
  return closed && written;
}

}  // namespace

std::string ShownFrom(const HostPath& folder, const HostPath& path) {
  std::string prefix = folder.Bytes();
  // The closing slash makes the match end at a whole folder name: from "/a/b", "/a/b/c" is shown
  // as "c", while "/a/bc" stays whole. The root already ends in one.
  if (prefix != "/") prefix += '/';
  const std::string& bytes = path.Bytes();
  if (bytes.size() > prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0) {
    return bytes.substr(prefix.size());
  }
  return bytes;
}

bool IsFile(const HostPath& path) { return PathExists(path) && !IsFolderPath(path); }

std::string Cause() {
  std::string text = LastFileErrorText();
  return text.empty() ? std::string() : ": " + text;
}

bool WriteBytes(const HostPath& path, const void* data, size_t length) {
  File file(OpenStdFile(path, "wb"));
  if (!file) return false;
  bool written = length == 0 || fwrite(data, 1, length, file.get()) == length;
  // Written bytes may still sit in the stream's buffer, so a full disk can first show at this
  // flush or at the close.
  written = written && fflush(file.get()) == 0;
  return CloseWritten(std::move(file), written);
}

bool CopyFileBytes(const HostPath& from, const HostPath& to) {
  File in(OpenStdFile(from, "rb"));
  // The source is opened first, because opening the target with "wb" empties it.
  if (!in) return false;
  File out(OpenStdFile(to, "wb"));
  if (!out) return false;
  std::vector<char> buffer(256 * 1024);
  size_t got;
  bool written = true;
  while (written && (got = fread(buffer.data(), 1, buffer.size(), in.get())) > 0) {
    written = fwrite(buffer.data(), 1, got, out.get()) == got;
  }
  // fread gives 0 both at the end and on an error, and only ferror tells them apart.
  if (ferror(in.get()) != 0) {
    NoteFileError(errno);
    fclose(out.release());
    return false;
  }
  written = written && fflush(out.get()) == 0;
  return CloseWritten(std::move(out), written);
}

bool StartsWithPngSignature(const HostPath& path) {
  File file(OpenStdFile(path, "rb"));
  char head[sizeof kPngSignature];
  return file && fread(head, 1, sizeof head, file.get()) == sizeof head &&
         std::memcmp(head, kPngSignature, sizeof head) == 0;
}

bool OpensForReading(const HostPath& path) { return File(OpenStdFile(path, "rb")) != nullptr; }

bool PngHeaderSize(std::string_view head, uint32_t* width, uint32_t* height) {
  if (head.size() < kPngSizeEnd ||
      head.substr(0, sizeof kPngSignature) !=
          std::string_view(kPngSignature, sizeof kPngSignature) ||
      head.substr(12, 4) != "IHDR") {
    return false;
  }
  // PNG stores numbers with the highest byte first: 00 00 02 00 is 512. The cast keeps bytes from
  // 0x80 up from being extended with sign bits.
  auto big = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(head[at + i]);
    return value;
  };
  *width = big(16);
  *height = big(20);
  return true;
}

bool ReadPngSize(const HostPath& path, uint32_t* width, uint32_t* height) {
  File file(OpenStdFile(path, "rb"));
  char head[kPngSizeEnd];
  return file && fread(head, 1, sizeof head, file.get()) == sizeof head &&
         PngHeaderSize(std::string_view(head, sizeof head), width, height);
}

bool ReadIconFamily(const HostPath& path, std::string* family, std::string* why) {
  if (!ReadWholeFile(path, family, icon_family::kMaxFamilyBytes)) {
    *why = "could not be read, or is larger than " +
           std::to_string(icon_family::kMaxFamilyBytes >> 20) + " MB" + Cause();
    return false;
  }
  std::vector<std::string_view> pngs;
  // A file that already is a family is returned unchanged.
  if (icon_family::ReadPngEntries(*family, &pngs)) return true;
  uint32_t width = 0, height = 0;
  if (!StartsWithPngSignature(path) || !ReadPngSize(path, &width, &height)) {
    *why = "neither an icon family (.icns) nor a PNG picture";
    return false;
  }
  // A picture that is not square gets type 0, so 512x256 is refused the same way as a square size
  // without an entry.
  const OSType type = width == height ? icon_family::PngEntryType(width) : 0;
  if (type == 0) {
    *why = "a PNG of " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels: an icon is square, 16, 32, 64, 128, 256, 512 or 1024 pixels wide";
    return false;
  }
  *family = icon_family::MakeFamily(type, *family);
  return true;
}
