#include "ui/ResourceText.h"

#include <cstdio>
#include <memory>

#include "files/PathString.h"
#include "platform/text/TextEncoding.h"
#include "strings/SystemStrings.h"

std::string ReadResourceText(const char* name) {
  HostPath path;
  if (!GetBundleResourcePath(path, name)) return std::string();
  FILE* file = OpenStdFile(path, "rb");
  if (file == nullptr) return std::string();
  std::string text;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long length = std::ftell(file);
    if (length > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
      std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length) + 1]);
      size_t got = std::fread(buffer.get(), 1, static_cast<size_t>(length), file);
      buffer[got] = '\0';
      text = buffer.get();
    }
  }
  std::fclose(file);
  return text;
}

std::u16string ReadResourceCharacters(const char* name) {
  std::u16string characters;
  platform::text::Decode(ReadResourceText(name), GetDefaultTextEncoding(), &characters);
  return characters;
}
