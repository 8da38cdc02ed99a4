// Reads a whole XML file into memory and parses it into a tree that XmlNode handles
// borrow. Only a well-formed document in UTF-8 opens (XmlWellFormed.h). Attribute values
// keep their references as written: XmlNode::GetText decodes them once, with numeric
// references naming bytes of the default text encoding. Whitespace-only text is
// skipped; an element named xml is an ordinary element; declarations, processing
// instructions and comments are nodes of their own. Not copyable.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "files/PathString.h"

class XmlNode;

class XmlReader {
 public:
  XmlReader() = default;
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // False for a missing, unreadable or empty file and for text that is not well formed;
  // the reader then stays empty and Error() says why.
  bool Open(const PathString& path);
  bool Open(const HostPath& path);
  // The same for a document already in memory (copied: bytes need not outlive the tree).
  bool Open(std::string_view bytes);
  // Why the last Open failed, in one line ("line 2: text outside the root element");
  // empty after one that succeeded.
  const std::string& Error() const { return error_; }
  // The first top-level node of the document; false when there is none.
  bool GetRoot(XmlNode& out) const;
  // Releases the tree; handles taken from it become invalid.
  void Close();

 private:
  // Parses the length bytes of a block from pugixml's allocator, one byte longer for
  // the NUL written behind them, and takes the block over.
  bool Parse(char* bytes, size_t length);

  pugi::xml_document tree_;
  bool open_ = false;
  HostPath path_;
  std::string error_;
};
