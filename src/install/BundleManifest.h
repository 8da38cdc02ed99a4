// The manifest of a bundle: the SHA-256 of every file below its Contents folder, in
// Contents/Manifest.sha256 (lines "HASH  PATH" sorted by path, as sha256sum writes
// them, paths relative to Contents). The builder writes it; --verify and the Installer
// check against it. A bundle without one is taken as it is.
//
// What reads the disk (Read, HashFile, the running bundle's manifest) is in
// BundleManifestFiles.cpp, so that a program that only parses and compares manifests
// (the single file's launcher) links none of the file and bundle code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/PathString.h"
#include "install/Sha256.h"

class BundleManifest {
 public:
  static constexpr const char* kFileName = "Manifest.sha256";
  static constexpr const char* kSignatureName = "Manifest.sig";

  // The largest manifest read: at about 100 bytes a line, room for 600,000 files. A
  // larger one is refused before anything of it is read.
  static constexpr size_t kMaxBytes = 64 * 1024 * 1024;

  // Reads a manifest's text; false when a line is malformed.
  bool Parse(const std::string& text);
  // Reads the manifest file at path (a regular file, through a final link) block by
  // block, each line parsed as it arrives, and with signedText keeps its bytes there as
  // well (what its signature covers). False, with why ("is larger than 64 MB", "cannot
  // be read", "has a malformed line"), when it cannot be taken whole.
  bool Read(const HostPath& path, std::string* signedText, std::string* why);
  // The text of the manifest, from path (relative to Contents, in the host's bytes) to
  // hash.
  static std::string Format(const std::map<std::string, std::string>& hashes);

  // The hash listed for a path relative to Contents, if any.
  std::optional<std::string> Find(std::string_view relative) const;

  // Every path listed, with its hash, in the order of the paths.
  struct Entry {
    std::string path;
    std::string hash;
  };
  class Iterator {
   public:
    Iterator(const BundleManifest* manifest, size_t index) : manifest_(manifest), index_(index) {}
    Entry operator*() const;
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    const BundleManifest* manifest_;
    size_t index_;
  };
  struct Range {
    Iterator first;
    Iterator last;
    Iterator begin() const { return first; }
    Iterator end() const { return last; }
  };
  Range Entries() const { return Range{Iterator(this, 0), Iterator(this, lines_.size())}; }

 private:
  // One line in 40 bytes and its path's: every Installer that checks a bundle of many
  // files holds its manifest.
  struct Line {
    uint32_t pathAt = 0;  // in paths_
    uint32_t pathLength = 0;
    unsigned char hash[32];
  };
  std::string_view PathOf(const Line& line) const {
    return std::string_view(paths_).substr(line.pathAt, line.pathLength);
  }
  static std::string HexOf(const Line& line);
  void Clear();
  bool ParseLine(std::string_view line);
  // Sorts the lines by path; false when a path is listed twice.
  bool Seal();

  std::string paths_;
  std::vector<Line> lines_;
};

// The hash of the file at path (through a final link); false when it cannot be read.
bool HashFile(const HostPath& path, std::string* hex);

// The manifest of the running bundle, read once for each bundle folder: null when it has
// none. *damaged is set when there is one that cannot be read or parsed.
const BundleManifest* RunningBundleManifest(bool* damaged);

// What the running bundle's manifest says the resource at path must hash to. False
// when there is no manifest (nothing to check); true with *expected empty when there
// is one and it does not list the file or cannot be read: such a file is damaged.
bool ExpectedResourceHash(const HostPath& path, std::string* expected);
