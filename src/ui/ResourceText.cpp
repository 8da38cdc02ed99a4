#include "ui/ResourceText.h"

#include <cstdio>

#include "files/PathString.h"
#include "strings/DocumentText.h"

std::u16string ReadResourceCharacters(const char* name) {
  HostPath path;
  if (!GetBundleResourcePath(path, name)) return std::u16string();
  FILE* file = OpenStdFile(path, "rb");
  if (file == nullptr) return std::u16string();
  std::string bytes;
  char buffer[64 * 1024];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return DecodeDocumentText(bytes).text;
}
