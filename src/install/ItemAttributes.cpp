/*
 * Turns attribute text of a description element into typed values. Mode, date and fork sizes pass
 * through ReadTextAttribute and then ParseDecimal, so a malformed value leaves the field unset, or
 * gives -1 for a size, and the element is still read. ReadNumberAttribute instead leaves the
 * conversion to the XML node, with 0 as its default. ApplyModeAndDate later puts the values so
 * read on the finished object.
 */
#include "install/ItemAttributes.h"

#include <utility>

#include "files/HostAttributes.h"
#include "install/InstallItem.h"
#include "xml/XmlAttributes.h"
#include "xml/XmlNode.h"

namespace {

bool FindAttribute(const XmlNode& element, const char* name, XmlNode& value) {
  XmlAttributes attributes;
  return element.GetAttributes(attributes) && attributes.Find(name, value);
}

// A whole decimal number, optionally negative, that fits 64 bits.
bool ParseDecimal(const std::string& text, int64_t* value) {
  size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  // Eighteen digits stay below 10^18, so the sum below cannot overflow 64 bits. Empty text stops
  // here; a lone "-" keeps i at 0 and fails the digit test. "-12" starts at index 1, builds 12 and
  // is negated at the end.
  if (i == text.size() || text.size() - i > 18) return false;
  int64_t number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  *value = text[0] == '-' ? -number : number;
  return true;
}

}  // namespace

bool ReadTextAttribute(const XmlNode& element, const char* name, std::string& out) {
  XmlNode value;
  if (!FindAttribute(element, name, value)) return false;
  CStringBuffer text;
  if (!value.GetText(text, nullptr)) return false;
  out = text.Text() != nullptr ? text.Text() : "";
  return true;
}

bool ReadNumberAttribute(const XmlNode& element, const char* name, long& out) {
  XmlNode value;
  if (!FindAttribute(element, name, value)) return false;
  out = value.GetInteger(0);
  return true;
}

void ReadModeAndDate(const XmlNode& element, InstallItem& node) {
  std::string text;
  int64_t value = 0;
  // The text is decimal, not octal: "420" gives 0644, while "512" is above 0777 (511) and leaves
  // the mode unset.
  if (ReadTextAttribute(element, "mode", text) && ParseDecimal(text, &value) && value >= 0 &&
      value <= 0777) {
    node.mode = static_cast<uint32_t>(value);
  }
  if (ReadTextAttribute(element, "mtime", text) && ParseDecimal(text, &value)) {
    node.modified = value;
  }
}

void ReadForkSizes(const XmlNode& element, int64_t* dataSize, int64_t* resourceSize) {
  for (auto [name, size] : {std::pair{"dsize", dataSize}, std::pair{"rsize", resourceSize}}) {
    std::string text;
    int64_t value = -1;
    *size = ReadTextAttribute(element, name, text) && ParseDecimal(text, &value) && value >= 0
                ? value
                : -1;
  }
}

void ApplyModeAndDate(const HostPath& path, const InstallItem& node) {
  if (node.modified) SetHostModified(path, *node.modified);
  // The mode last: without write bits the object counts as locked, and nothing more
  // would be changed on it.
  if (node.mode && node.kind != InstallItem::kLink) SetHostMode(path, *node.mode);
}
