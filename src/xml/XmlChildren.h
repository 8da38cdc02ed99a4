// The children of one node of an XmlReader's tree, in document order. Borrowed, like
// XmlNode.
#pragma once

#include <pugixml.hpp>

class XmlNode;

class XmlChildren {
 public:
  XmlChildren() = default;
  explicit XmlChildren(pugi::xml_node parent);

  int Count() const { return count_; }
  // The child at index, from 0 to Count() - 1; false when there is none.
  bool GetChild(int index, XmlNode& out) const;

 private:
  pugi::xml_node parent_;
  int count_ = 0;
  // The last child handed out, so that walking the list in order stays linear.
  mutable pugi::xml_node cursor_;
  mutable int cursorIndex_ = -1;
};
