// The bytes of a package as the builder writes them, for tests that make bundles by
// hand: a payload's zlib stream and an installer.dat description.
#pragma once

#include <zlib.h>

#include <string>

namespace testsupport {

// The zlib stream of bytes, as the builder writes a payload.
inline std::string Deflate(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

// A description with the given installer attributes and body, in the writer's shape.
inline std::string Description(const std::string& installerAttributes, const std::string& body) {
  return "<xml version=\"1.0\">\n<installer " + installerAttributes + " >\n" + body +
         "</installer>\n\n</xml>\n";
}

}  // namespace testsupport
