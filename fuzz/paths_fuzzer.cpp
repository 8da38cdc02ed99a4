// Names and paths from outside (the names of a package description, the names a folder
// scan finds on disk) in any bytes: as a program path in Mac OS Roman, POSIX or HFS
// form, and as a host path in UTF-8. A program path that reaches the host comes back
// the same (without its trailing '/'); a host name that converts converts back and
// forth to the same program path.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/PathString.h"
#include "platform/fs/PathConversion.h"

namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  namespace fs = platform::fs;

  // The text operations never fail; they only must not misbehave.
  PathString path = bytes;
  GetPathStyle(path);
  IsRelativePath(path);
  AddTrailingSlash(path);
  GetParentPath(bytes, true);
  GetLastComponent(bytes, false);
  GetLastComponent(bytes, true);
  GetExtension(bytes, true);
  PathString joined;
  JoinPath(joined, bytes.c_str(), "/Library/");

  std::string host;
  if (fs::ToHostPath(bytes, &host)) {
    std::string back;
    if (!fs::FromHostPath(host, &back) || back != WithoutTrailingSlashes(bytes)) std::abort();
  }
  if (fs::HfsToHostPath(bytes, &host) && host.empty()) std::abort();
  fs::HostBaseName(bytes);
  fs::HostDirName(bytes);
  fs::HostJoin(bytes, "name");

  std::string program;
  // No host call can take an empty name or one holding a NUL, whatever its conversion.
  if (fs::FromHostPath(bytes, &program) && !program.empty() &&
      program.find('\0') == std::string::npos) {
    std::string again;
    std::string programAgain;
    if (!fs::ToHostPath(program, &again) || !fs::FromHostPath(again, &programAgain) ||
        programAgain != WithoutTrailingSlashes(program)) {
      std::abort();
    }
  }
  return 0;
}
