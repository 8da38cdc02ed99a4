/*
 * Builds the two fixed-size ends of a single-file installer, the shell script in front and the
 * trailer at the back, and reads them back from a finished file. The script looks for the launcher
 * right after kScriptBytes, and ReadSingleFileLayout accepts a trailer only when it places the
 * launcher there too, so both must be made with one launcherSize. LooksLikeSingleFile tests only
 * the beginning: a file cut short can pass it and then be refused, with a reason, by
 * ReadSingleFileLayout.
 */
#include "single/SingleFile.h"

#include <cstring>

#include "platform/launch/PrivateTree.h"

namespace {

// Sixteen characters without a closing NUL; with six 8-byte numbers they make 16 + 48 = 64 bytes,
// which is kTrailerBytes.
constexpr char kMagic[16] = {'m', 'k', 'i', 'n', 's', 't', 'a', 'l',
                             'l', 'e', 'r', '-', 'r', 'u', 'n', '1'};
// SingleFileScript writes these bytes and LooksLikeSingleFile compares them, so a change here
// makes files already built unrecognised.
constexpr char kFirstLine[] = "#!/bin/sh\n# single-file installer\n";

// Least significant byte first on every machine: 4096 (0x1000) becomes 00 10 and six zero bytes.
void Put64(std::string* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

uint64_t Get64(const unsigned char* in) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

}  // namespace

std::string SingleFileScript(const std::string& name, uint64_t launcherSize) {
  std::string safe;
  // The name lands inside double quotes in the script, where '$' or a quote would be shell syntax.
  // "My App" becomes "My_App".
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '-' || c == '_';
    safe += plain ? c : '_';
  }
  // Keeps the folder from being hidden or its name from starting like an option: ".app" becomes
  // "installer.app".
  if (safe.empty() || safe[0] == '.' || safe[0] == '-') safe.insert(0, "installer");
  std::string script = kFirstLine;
  // tail counts bytes from 1, hence kScriptBytes + 1. A launcher that fails --can-run costs only
  // that folder, and the next base is tried; one that cannot be unpacked ends the script. exec
  // hands the private folder over to the launcher, so the shell does not remove it.
  script +=
      "# Run it: ./NAME.run or sh NAME.run, with the Installer's options. With\n"
      "# --extract DIR it only unpacks the installer bundle into DIR.\n"
      "self=$0\n"
      "# The file's name as a message may show it: without control characters.\n"
      "shown() { printf '%s' \"$self\" | tr -d '\\000-\\037\\177'; }\n"
      "for base in \"$XDG_RUNTIME_DIR\" \"$TMPDIR\" /tmp; do\n"
      "  [ -n \"$base\" ] && [ -d \"$base\" ] && [ -w \"$base\" ] || continue\n"
      "  dir=$(umask 077 && mktemp -d \"$base/" +
      safe +
      ".XXXXXXXXXX\" 2>/dev/null) || continue\n"
      "  if ! tail -c +" +
      std::to_string(kScriptBytes + 1) + " -- \"$self\" | head -c " + std::to_string(launcherSize) +
      " | gzip -dc >\"$dir/launcher\" 2>/dev/null; then\n"
      "    rm -rf -- \"$dir\"\n"
      "    echo \"$(shown): this installer is damaged, nothing was installed: its launcher cannot "
      "be "
      "unpacked (or $base is full)\" >&2\n"
      "    exit 0\n"
      "  fi\n"
      "  if chmod 700 \"$dir/launcher\" && \"$dir/launcher\" --can-run 2>/dev/null; then\n"
      "    exec \"$dir/launcher\" --from \"$self\" \"$dir\" \"$@\"\n"
      "  fi\n"
      "  rm -rf -- \"$dir\"\n"
      "done\n"
      "echo \"$(shown): no folder to unpack the installer in (XDG_RUNTIME_DIR, TMPDIR, /tmp)\" "
      ">&2\n"
      "exit 0\n";
  // What follows the script is never read as shell text: it ends at exit.
  script.resize(kScriptBytes, '\n');
  return script;
}

std::string SingleFileTrailer(const SingleFileLayout& layout) {
  std::string trailer(kMagic, sizeof kMagic);
  Put64(&trailer, layout.launcherOffset);
  Put64(&trailer, layout.launcherSize);
  Put64(&trailer, layout.archiveOffset);
  Put64(&trailer, layout.archiveSize);
  Put64(&trailer, layout.signatureOffset);
  Put64(&trailer, layout.fileSize);
  return trailer;
}

bool ReadSingleFileLayout(int fd, uint64_t size, SingleFileLayout* layout, std::string* error) {
  unsigned char trailer[kTrailerBytes];
  // The size is tested first because size - kTrailerBytes would wrap around for a shorter file.
  if (size < kScriptBytes + kTrailerBytes ||
      platform::launch::ReadAt(fd, trailer, sizeof trailer, size - kTrailerBytes) !=
          static_cast<long long>(kTrailerBytes) ||
      std::memcmp(trailer, kMagic, sizeof kMagic) != 0) {
    *error = "it does not end as a single-file installer does (cut short or damaged)";
    return false;
  }
  const unsigned char* field = trailer + sizeof kMagic;
  layout->launcherOffset = Get64(field);
  layout->launcherSize = Get64(field + 8);
  layout->archiveOffset = Get64(field + 16);
  layout->archiveSize = Get64(field + 24);
  layout->signatureOffset = Get64(field + 32);
  layout->fileSize = Get64(field + 40);
  uint64_t archiveEnd =
      layout->signatureOffset != 0 ? layout->signatureOffset : size - kTrailerBytes;
  // The parts must touch with no gap. Unsigned, with a launcher of 1000 bytes and an archive of
  // 5000: the archive starts at 5096 and ends at 10096, and the file has 10160 bytes. Holding both
  // sizes to at most size keeps huge values from wrapping the sums into a match.
  bool fits = layout->fileSize == size && layout->launcherOffset == kScriptBytes &&
              layout->launcherSize <= size &&
              layout->archiveOffset == kScriptBytes + layout->launcherSize &&
              layout->archiveSize <= size &&
              layout->archiveOffset + layout->archiveSize == archiveEnd &&
              (layout->signatureOffset == 0 ||
               layout->signatureOffset + kSignatureBytes + kTrailerBytes == size);
  // *layout is already filled in here, so a caller must not use it after false.
  if (!fits) {
    *error = "its parts do not fit in it (cut short, lengthened or damaged)";
    return false;
  }
  return true;
}

bool LooksLikeSingleFile(const std::string& path) {
  unsigned long long size = 0;
  int fd = platform::launch::OpenToRead(path, &size, nullptr);
  if (fd < 0) return false;
  char head[sizeof kFirstLine - 1];
  bool looks =
      platform::launch::ReadAt(fd, head, sizeof head, 0) == static_cast<long long>(sizeof head) &&
      std::memcmp(head, kFirstLine, sizeof head) == 0;
  platform::launch::CloseFile(fd);
  return looks;
}
