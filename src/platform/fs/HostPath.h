// A path as the host names it. The folders around a package (the bundle's location,
// HOME, TMPDIR, INSTALLER_ROOT, the working folder, names read from a listing) are the
// host's own bytes: UTF-8 here, with any character, composed or decomposed. A HostPath
// keeps those bytes as they came, so that the object they name is the one reached;
// they are never converted to Mac OS Roman and back.
//
// Names from a package are Mac OS Roman text. They become UTF-8 only where they are
// appended to a host path (JoinMacRoman), and only that name is converted. There is no
// implicit conversion from or to a byte string, so a Mac OS Roman path cannot be taken
// for a host path by mistake, nor the other way round.
#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace platform::fs {

class HostPath {
 public:
  // The empty path, which names nothing.
  HostPath() = default;
  // The host path spelled by bytes, as the host gave them. Trailing '/' are dropped
  // (the root stays "/"); nothing else changes.
  explicit HostPath(std::string bytes);

  const std::string& Bytes() const { return bytes_; }
  const char* c_str() const { return bytes_.c_str(); }
  bool empty() const { return bytes_.empty(); }
  bool IsAbsolute() const { return !bytes_.empty() && bytes_[0] == '/'; }

  // The path of macRomanName inside this folder: the name (which may hold '/' to go
  // further down) is decoded from Mac OS Roman and appended as UTF-8. Joined to the
  // empty path it stands alone. The empty path when the name holds a NUL byte, which
  // no host call can name.
  HostPath JoinMacRoman(std::string_view macRomanName) const;
  // The same for a name in the host's bytes (one read from a listing), unchanged.
  HostPath JoinHost(std::string_view hostName) const;

  // The folder holding the object ("/" for the root and for names directly below it,
  // "." for a single relative name, empty for the empty path).
  HostPath Parent() const;
  // The last component in the host's bytes ("/" for the root).
  std::string_view Name() const;
  // The last component's extension without its dot; empty when it has none (a leading
  // dot alone does not make one).
  std::string_view Extension() const;

  friend bool operator==(const HostPath&, const HostPath&) = default;
  friend std::strong_ordering operator<=>(const HostPath&, const HostPath&) = default;

 private:
  std::string bytes_;
};

}  // namespace platform::fs
