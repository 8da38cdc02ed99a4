// Reads an XML file from start to end in blocks of bounded size, handing each element to
// a handler when its start tag and its end tag are read, so that no tree of the whole
// document is ever held. It takes only the plain form a package description is written
// in: elements with ASCII names, attributes each given once as name="value" (or with
// single quotes) with no '<' in a value, and whitespace between the tags; nothing else
// (no declaration, comment, processing instruction, document type, character data or
// text). Every document it reads, XmlReader opens as well, and the handler sees the
// elements of XmlReader's tree in document order with the same names and attribute
// values. Anything outside that form, and any document XmlReader would refuse, ends the
// reading with false: the caller then reads the file with XmlReader, which takes every
// well-formed document and says why one is not. The handler may have been called by
// then, and what it made of the calls is to be dropped.
#pragma once

#include <functional>
#include <string_view>

#include "files/PathString.h"

class XmlNode;

class XmlStream {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    // An element whose start tag has just been read; element is valid only during the
    // call (see XmlNode: it names no children, which follow as calls of their own).
    virtual void StartElement(const XmlNode& element) = 0;
    // The end of the element last started and not yet ended.
    virtual void EndElement() = 0;
  };

  // True when the whole file was read and is in the plain form; false for a file that
  // cannot be read and for one that is not in the plain form.
  static bool Read(const HostPath& path, Handler& handler);
  // The same, handing every block of the file to seen as it is read, before anything of
  // it is parsed: the bytes seen are exactly the bytes read. When seen returns false the
  // reading ends there, with false.
  using Seen = std::function<bool(std::string_view block)>;
  static bool Read(const HostPath& path, Handler& handler, const Seen& seen);
  // The same for a document already in memory.
  static bool Read(std::string_view bytes, Handler& handler);
};
