#include "install/ItemAttributes.h"

#include "xml/XmlAttributes.h"
#include "xml/XmlNode.h"

namespace {

bool FindAttribute(const XmlNode& element, const char* name, XmlNode& value) {
  XmlAttributes attributes;
  return element.GetAttributes(attributes) && attributes.Find(name, value);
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
