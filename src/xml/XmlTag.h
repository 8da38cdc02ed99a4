// One element as XmlStream reads it: its name and its attributes in document order, each
// value exactly as written between its quotes (no reference decoded; XmlNode::GetText
// decodes it as it decodes a value of XmlReader's tree). Borrowed from the stream's
// buffer: valid only during the handler call that is given it.
#pragma once

#include <vector>

struct XmlTag {
  struct Attribute {
    const char* name;
    const char* value;
  };
  const char* name = nullptr;
  std::vector<Attribute> attributes;
};
