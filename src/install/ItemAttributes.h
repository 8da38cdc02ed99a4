// Reading the attributes of one package description element into item fields.
#pragma once

#include <string>

class XmlNode;

// The decoded text of attribute name of element; false (out unchanged) when absent.
bool ReadTextAttribute(const XmlNode& element, const char* name, std::string& out);
// The decimal value of attribute name of element; false (out unchanged) when absent.
bool ReadNumberAttribute(const XmlNode& element, const char* name, long& out);
