/*
 * Reads the desktop elements of a package description into DesktopParts and checks their values.
 * ReadDesktopPart picks the element's kind by name, reads its attributes and adds a part only when
 * every one passes its check, so code that uses the parts can rely on plain file names and on
 * targets without "..". The three public checks work on the text alone and look at no file.
 */
#include "package/DesktopParts.h"

#include <algorithm>
#include <cstring>

#include "install/ItemAttributes.h"
#include "xml/XmlNode.h"

namespace {

bool ElementIs(const XmlNode& element, const char* name) {
  CStringBuffer text;
  return element.IsElement() && element.GetName(text) && text.Text() != nullptr &&
         std::strcmp(text.Text(), name) == 0;
}

// At most six digits are accepted before std::stoi runs, so it can neither throw nor overflow.
// Signs and spaces are refused, and *out is left alone on failure.
bool ReadNumber(const XmlNode& element, const char* name, int low, int high, int* out) {
  std::string text;
  if (!ReadTextAttribute(element, name, text) || text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  int value = std::stoi(text);
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

bool HasControl(const std::string& text) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
  // control characters.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

bool IsPartFileName(const std::string& name, bool folder) {
  std::string_view rest = name;
  // One leading "desktop/" is cut off, and any other slash fails the character test. "desktop/"
  // alone leaves an empty rest and is refused.
  if (folder && rest.substr(0, 8) == "desktop/") rest.remove_prefix(8);
  if (rest.empty() || rest[0] == '.') return false;
  return std::all_of(rest.begin(), rest.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
  });
}

bool IsCommandName(const PathString& name) {
  return !name.empty() && name[0] != '-' && name[0] != '.' && name.find('/') == PathString::npos &&
         !HasControl(name);
}

bool IsInsidePath(const PathString& target) {
  if (target.empty() || target[0] == '/' || HasControl(target)) return false;
  size_t start = 0;
  // The <= gives a trailing slash one more round: "bin/" yields "bin" and then an empty part,
  // which is refused. "bin/hello" yields two good parts and ends with start at 10, past its size
  // of 9.
  while (start <= target.size()) {
    size_t slash = target.find('/', start);
    if (slash == PathString::npos) slash = target.size();
    std::string_view part(target.data() + start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

bool ReadDesktopPart(const XmlNode& element, DesktopParts* parts) {
  if (ElementIs(element, "desktop_entry")) {
    DesktopEntryPart entry;
    // The result tells whether the element's kind was recognised, so a malformed entry returns
    // true and adds nothing. The size test keeps size() - 8 from wrapping around and demands a
    // name before ".desktop".
    if (ReadNumber(element, "item", 1, 1000000, &entry.item) &&
        ReadTextAttribute(element, "resource", entry.resource) &&
        ReadTextAttribute(element, "name", entry.name) && IsPartFileName(entry.resource, true) &&
        IsPartFileName(entry.name, false) && entry.name.size() > 8 &&
        entry.name.compare(entry.name.size() - 8, 8, ".desktop") == 0) {
      parts->entries.push_back(entry);
    }
    return true;
  }
  if (ElementIs(element, "desktop_icon")) {
    DesktopIconPart icon;
    if (ReadNumber(element, "size", 1, 4096, &icon.size) &&
        ReadTextAttribute(element, "resource", icon.resource) &&
        ReadTextAttribute(element, "name", icon.name) && IsPartFileName(icon.resource, true) &&
        IsPartFileName(icon.name, false)) {
      parts->icons.push_back(icon);
    }
    return true;
  }
  if (ElementIs(element, "desktop_command")) {
    DesktopCommandPart command;
    if (ReadNumber(element, "item", 1, 1000000, &command.item) &&
        ReadTextAttribute(element, "name", command.name) &&
        ReadTextAttribute(element, "target", command.target) && IsCommandName(command.name) &&
        IsInsidePath(command.target)) {
      parts->commands.push_back(command);
    }
    return true;
  }
  return false;
}
