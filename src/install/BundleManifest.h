// The manifest of a bundle: the SHA-256 of every file below its Contents folder, in
// Contents/Manifest.sha256 (lines "HASH  PATH" sorted by path, as sha256sum writes
// them, paths relative to Contents). The builder writes it; --verify and the Installer
// check against it. A bundle without one is taken as it is.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "files/PathString.h"

// SHA-256 over bytes given in pieces.
class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t size);
  // The digest in lower-case hexadecimal; the object is spent.
  std::string FinishHex();

 private:
  alignas(64) unsigned char state_[256];
};

class BundleManifest {
 public:
  static constexpr const char* kFileName = "Manifest.sha256";
  static constexpr const char* kSignatureName = "Manifest.sig";

  // Reads a manifest's text; false when a line is malformed.
  bool Parse(const std::string& text);
  // The text of the manifest, from path (relative to Contents, in the host's bytes) to
  // hash.
  static std::string Format(const std::map<std::string, std::string>& hashes);

  // The hash listed for a path relative to Contents, or null.
  const std::string* Find(const std::string& relative) const;
  const std::map<std::string, std::string>& Entries() const { return hashes_; }

 private:
  std::map<std::string, std::string> hashes_;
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
