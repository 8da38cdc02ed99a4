#include "files/LogFile.h"

#include "platform/fs/Catalog.h"

FILE* OpenLogFile(const std::string& hostPath) {
  if (hostPath.empty()) return nullptr;
  return platform::fs::OpenStream(hostPath, "ab", nullptr);
}
