// The attributes of one element of an XmlReader's tree, or of an element XmlStream hands
// over. Borrowed, like XmlNode.
#pragma once

#include <pugixml.hpp>

class XmlNode;
struct XmlTag;

class XmlAttributes {
 public:
  XmlAttributes() = default;
  explicit XmlAttributes(pugi::xml_node element) : element_(element) {}
  explicit XmlAttributes(const XmlTag* tag) : tag_(tag) {}

  // The value of the attribute called name (default text encoding, matched exactly and
  // case-sensitively); false when the element has none.
  bool Find(const char* name, XmlNode& value) const;

 private:
  pugi::xml_node element_;
  const XmlTag* tag_ = nullptr;
};
