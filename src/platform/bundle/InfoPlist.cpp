/*
 * Reads a property list with pugixml into a map of its top-level string values, which later
 * lookups query without touching the XML again.
 */
#include "platform/bundle/InfoPlist.h"

#include <pugixml.hpp>

namespace platform::bundle {

bool InfoPlist::Parse(std::string_view text) {
  strings_.clear();
  pugi::xml_document document;
  pugi::xml_parse_result result =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) return false;
  pugi::xml_node plist = document.child("plist");
  pugi::xml_node dict = plist ? plist.child("dict") : document.child("dict");
  if (!dict) return false;
  // A dictionary alternates <key> elements and values.
  for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
    // The default parse mode drops comments and whitespace-only text, so the next sibling is the
    // value element itself.
    pugi::xml_node value = key.next_sibling();
    if (value && std::string_view(value.name()) == "string") {
      // A repeated key keeps its last string, and an empty string element is stored as empty text.
      strings_[key.child_value()] = value.child_value();
    }
  }
  return true;
}

bool InfoPlist::GetString(const std::string& key, std::string* value) const {
  auto it = strings_.find(key);
  if (it == strings_.end()) return false;
  *value = it->second;
  return true;
}

}  // namespace platform::bundle
