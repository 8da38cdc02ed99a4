// An owned, growable NUL-terminated byte string in the default text encoding: titles,
// messages, attribute values. Not copyable.
#pragma once

#include "strings/SystemStrings.h"

class CStringBuffer {
 public:
  CStringBuffer();
  // Performs LoadLocalized(number); when that fails, the text is empty.
  explicit CStringBuffer(int stringNumber);
  ~CStringBuffer();
  CStringBuffer(const CStringBuffer&) = delete;
  CStringBuffer& operator=(const CStringBuffer&) = delete;

  // Makes capacity at least bytes. Growing does not keep the old text: it becomes empty.
  void Reserve(unsigned bytes);
  // False and no change for a null s.
  bool Assign(const char* s);
  // False and no change for a null s; otherwise converts into the default text
  // encoding, true when that succeeded (on failure the text is empty).
  bool AssignCFString(const CFStringRef& s);
  // Looks the string number up in the bundle's strings table; a missing key loads the
  // number's own digits and still succeeds. False only when no string came back.
  bool LoadLocalized(int number);

  char* Text() const { return text_; }
  unsigned Capacity() const { return capacity_; }
  unsigned Length() const;
  long ToLong() const;

 private:
  char* text_;
  unsigned capacity_;
};
