/*
 * Opens files for binary reading, then reads them in blocks or measures them by seeking to the
 * end; an owning pointer closes the file on every return.
 */
#include "files/WholeFile.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool ReadWholeFile(const HostPath& path, std::string* bytes, size_t maxBytes) {
  File file(OpenStdFile(path, "rb"));
  if (!file) return false;
  char buffer[64 * 1024];
  size_t got;
  bytes->clear();
  while ((got = fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    // Subtracting cannot wrap, because the size never exceeds maxBytes: with a limit of 100000 and
    // 65536 bytes held, up to 34464 more pass. On false, bytes keeps the earlier blocks.
    if (got > maxBytes - bytes->size()) return false;
    bytes->append(buffer, got);
  }
  return ferror(file.get()) == 0;
}

long long FileSizeOf(const HostPath& path) {
  File file(OpenStdFile(path, "rb"));
  if (!file || fseek(file.get(), 0, SEEK_END) != 0) return -1;
  return ftell(file.get());
}
