/*
 * Counts a node's children up front and reaches one by index along the sibling links.
 */
#include "xml/XmlChildren.h"

#include "xml/XmlNode.h"

XmlChildren::XmlChildren(pugi::xml_node parent) : parent_(parent) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    ++count_;
  }
}

bool XmlChildren::GetChild(int index, XmlNode& out) const {
  if (index < 0 || index >= count_) return false;
  // Steps only go forward, so index 2 after 5 restarts at the first child, while 6 takes one step.
  if (cursorIndex_ < 0 || index < cursorIndex_) {
    cursor_ = parent_.first_child();
    cursorIndex_ = 0;
  }
  while (cursorIndex_ < index && cursor_) {
    cursor_ = cursor_.next_sibling();
    ++cursorIndex_;
  }
  if (!cursor_) return false;
  out = XmlNode(cursor_);
  return true;
}
