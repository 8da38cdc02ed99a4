/*
 * Finds an attribute by name in a stream tag or a tree element and wraps its value in an XmlNode,
 * whose GetText decodes it.
 */
#include "xml/XmlAttributes.h"

#include <cstring>

#include "strings/CFStringHolder.h"
#include "xml/XmlNode.h"
#include "xml/XmlTag.h"

bool XmlAttributes::Find(const char* name, XmlNode& value) const {
  if ((!element_ && tag_ == nullptr) || name == nullptr) return false;
  // The tree holds UTF-8; the name comes in the default text encoding, which spells
  // ASCII names with the same bytes.
  std::string utf8;
  // Where plain char is signed, bytes from 0x80 up would compare as negative and pass for ASCII.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  while (*p != '\0' && *p < 0x80) ++p;
  if (*p == '\0') {
    utf8 = name;
  } else {
    CFStringHolder key(name);
    if (key.Get() == nullptr) return false;
    utf8 = key.ToString(kCFStringEncodingUTF8);
  }
  // A tag takes precedence over an element; in both, the first of duplicate names wins and a miss
  // leaves value untouched.
  if (tag_ != nullptr) {
    for (const XmlTag::Attribute& attribute : tag_->attributes) {
      if (std::strcmp(attribute.name, utf8.c_str()) == 0) {
        value = XmlNode::WrittenValue(attribute.value);
        return true;
      }
    }
    return false;
  }
  for (pugi::xml_attribute attribute = element_.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    if (std::strcmp(attribute.name(), utf8.c_str()) == 0) {
      value = XmlNode(attribute);
      return true;
    }
  }
  return false;
}
