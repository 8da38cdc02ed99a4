// The single-file installer, NAME.run: one executable file that holds a whole bundle.
// Its bytes, in order:
//
//   the script      kScriptBytes of /bin/sh: it makes a private folder, unpacks the
//                   launcher into it and starts it (so "./NAME.run" and "sh NAME.run"
//                   both work, from any shell)
//   the launcher    the launcher program, as one gzip member (gzip is on every system)
//   the archive     the bundle folder NAME.app as a ustar archive in one zstd frame
//   the signature   optional: 64 bytes of Ed25519 over the rest of the file
//   the trailer     kTrailerBytes: where each part is
//
// The launcher unpacks the archive into its private folder, checks it against the
// bundle's manifest, and runs the bundle's Installer in its own place.
#pragma once

#include <cstdint>
#include <string>

constexpr uint64_t kScriptBytes = 4096;
constexpr uint64_t kTrailerBytes = 64;
constexpr uint64_t kSignatureBytes = 64;

struct SingleFileLayout {
  uint64_t launcherOffset = kScriptBytes;
  uint64_t launcherSize = 0;
  uint64_t archiveOffset = 0;
  uint64_t archiveSize = 0;
  uint64_t signatureOffset = 0;  // 0: not signed
  uint64_t fileSize = 0;
};

// The script for a launcher of launcherSize bytes, padded to kScriptBytes. name (the
// file's name, for the private folder) is reduced to letters, digits, '.', '-', '_'.
std::string SingleFileScript(const std::string& name, uint64_t launcherSize);

// The trailer of layout.
std::string SingleFileTrailer(const SingleFileLayout& layout);

// Reads the layout from the trailer of the open file of size bytes. False, with what is
// wrong in *error, when it is no single file or its parts do not fit in it (such as a
// file cut short).
bool ReadSingleFileLayout(int fd, uint64_t size, SingleFileLayout* layout, std::string* error);

// Whether the file at path begins as a single file's script does.
bool LooksLikeSingleFile(const std::string& path);
