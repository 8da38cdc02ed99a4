#include "files/LogFile.h"

#include "platform/fs/Catalog.h"
#include "platform/fs/StatusFromErrno.h"

namespace fs = platform::fs;

FILE* OpenLogFile(const std::string& hostPath, std::string* reason) {
  if (hostPath.empty()) {
    *reason = "the path is empty";
    return nullptr;
  }
  fs::ClearLastHostError();
  OSErr status = noErr;
  FILE* stream = fs::OpenStream(hostPath, "ab", &status);
  if (stream != nullptr) return stream;
  // The host's words where it had some; the refusals of the open itself, and what the
  // layer does not record (nothing there), in words of their own.
  const std::string host = fs::LastHostErrorText();
  fs::CatalogInfo info;
  const bool there = fs::GetCatalogInfo(hostPath, &info) == noErr;
  if (there && info.kind == fs::ObjectKind::kLink) {
    *reason = "it is a symbolic link, which the log is never written through";
  } else if (status == fLckdErr || (there && info.locked)) {
    *reason = "the file is locked (it has no write permission)";
  } else if (!host.empty()) {
    *reason = host;
  } else if (status == fnfErr) {
    *reason = "No such file or directory";
  } else if (status == paramErr) {
    *reason = "it is not a regular file";
  } else {
    *reason = "error " + std::to_string(status);
  }
  return nullptr;
}
