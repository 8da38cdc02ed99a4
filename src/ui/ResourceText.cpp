/*
 * Turns a resource name into a path, the path into bytes and the bytes into text, stopping at the
 * first failure.
 */
#include "ui/ResourceText.h"

#include "files/BundleResources.h"
#include "files/WholeFile.h"
#include "strings/DocumentText.h"

std::u16string ReadResourceCharacters(const char* name) {
  HostPath path;
  if (!GetBundleResourcePath(path, name)) return std::u16string();
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return std::u16string();
  return DecodeDocumentText(bytes).text;
}
