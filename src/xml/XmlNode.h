// A borrowed handle on one node of an XmlReader's tree, or on one attribute value; or on
// an element as XmlStream hands it over (XmlTag.h), which has its name and attributes
// but names no children. Plain value: copied freely, owns nothing, valid only while its
// reader is open (an XmlStream element: during the handler's call).
#pragma once

#include <pugixml.hpp>

#include "strings/CStringBuffer.h"

class XmlAttributes;
class XmlChildren;
struct XmlTag;

class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(pugi::xml_node node) : node_(node) {}
  explicit XmlNode(pugi::xml_attribute value) : value_(value) {}
  explicit XmlNode(const XmlTag* tag) : tag_(tag) {}
  // An attribute value of an XmlStream element, as written (NUL-terminated).
  static XmlNode WrittenValue(const char* written);

  // The node's string in the default text encoding: an element's name, the text of a
  // text node. False for a handle without a node or a node without a string.
  bool GetName(CStringBuffer& out) const;
  // True when the handle holds an element (only elements have names to search by).
  bool IsElement() const;
  // The attributes of an element; false for anything else.
  bool GetAttributes(XmlAttributes& out) const;
  // The node's children; a handle without a node, and an XmlStream element, list
  // nothing. Always true.
  bool GetChildren(XmlChildren& out) const;
  // An attribute value (or an element's first child's string) converted into the
  // default text encoding and decoded once; attribute values also lose every line
  // feed. A value the default text encoding cannot hold gives the empty text. A handle
  // holding nothing sets out to fallback (when not null) and returns false; an XmlStream
  // element, which has no child, returns false.
  bool GetText(CStringBuffer& out, const char* fallback) const;
  // The decimal value of GetText (leading space, optional sign, digits; none gives 0),
  // saturated to the range of long; fallback when there is no text.
  long GetInteger(long fallback) const;

 private:
  pugi::xml_node node_;
  pugi::xml_attribute value_;
  const XmlTag* tag_ = nullptr;
  const char* written_ = nullptr;
};
