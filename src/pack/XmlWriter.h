// Writes a package description: opening creates the file anew and writes the wrapper
// start tag, closing writes the wrapper end tag. Every write returns the writer so that
// writes chain; the first write error is kept and Close reports it. Not copyable.
#pragma once

#include <cstdio>

#include "files/PathString.h"

class XmlWriter {
 public:
  XmlWriter() = default;
  ~XmlWriter();
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

  // Replaces a file at path (a folder there fails) and writes <xml version="1.0">.
  bool Open(const PathString& path);
  bool Open(const HostPath& path);
  // The bytes of text unchanged.
  XmlWriter& WriteText(const char* text);
  // text with the five XML special characters as named entities and every other byte
  // below 0x20 but tab (line feeds and carriage returns among them) and every byte from
  // 0x80 up as "&#xNN;".
  XmlWriter& WriteEscaped(const char* text);
  XmlWriter& WriteUnsigned(UInt32 value);
  XmlWriter& WriteSigned(SInt32 value);
  XmlWriter& WriteUnsigned16(UInt16 value);
  // Writes a line feed and </xml> with its line feed, once, if open. False when any
  // write since Open failed or the file could not be closed (its bytes may be lost).
  bool Close();

 private:
  void Failed();

  FILE* stream_ = nullptr;
  bool failed_ = false;
  HostPath path_;
};
