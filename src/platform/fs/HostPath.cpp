/*
 * Joins and splits host paths as byte strings: a Mac OS Roman name becomes UTF-8 first, then takes
 * the same join as a host name, whose result the constructor trims.
 */
#include "platform/fs/HostPath.h"

#include "platform/fs/PathConversion.h"
#include "platform/text/TextEncoding.h"

namespace platform::fs {

HostPath::HostPath(std::string bytes) : bytes_(std::move(bytes)) {
  while (bytes_.size() > 1 && bytes_.back() == '/') bytes_.pop_back();
}

HostPath HostPath::JoinMacRoman(std::string_view macRomanName) const {
  if (macRomanName.find('\0') != std::string_view::npos) return HostPath();
  // Mac OS Roman is ASCII below 0x80, and so is UTF-8: most names need no conversion.
  bool ascii = true;
  for (unsigned char c : macRomanName) ascii &= c < 0x80;
  if (ascii) return JoinHost(macRomanName);
  std::string name;
  text::MacRomanToUtf8(macRomanName, &name);
  return JoinHost(name);
}

HostPath HostPath::JoinHost(std::string_view hostName) const {
  // With a NUL inside, c_str() would end early and name another object.
  if (hostName.find('\0') != std::string_view::npos) return HostPath();
  if (bytes_.empty()) return HostPath(std::string(hostName));
  return HostPath(HostJoin(bytes_, hostName));
}

HostPath HostPath::Parent() const {
  if (bytes_.empty()) return HostPath();
  return HostPath(HostDirName(bytes_));
}

// Treat the view as borrowed: copy it before this path changes or goes away.
std::string_view HostPath::Name() const { return HostBaseName(bytes_); }

std::string_view HostPath::Extension() const {
  std::string_view name = Name();
  size_t dot = name.rfind('.');
  // ".profile" stops here; "a.tar.gz" gives "gz", and "a." gives an empty view, just like no dot.
  if (dot == std::string_view::npos || dot == 0) return std::string_view();
  return name.substr(dot + 1);
}

}  // namespace platform::fs
