// The owner of one system string, with its conversions to byte strings and to the
// file system's name records. Not copyable.
#pragma once

#include <string>

#include "strings/SystemStrings.h"

using Str255 = unsigned char[256];

struct HFSUniStr255 {
  UInt16 length = 0;
  char16_t unicode[255] = {};
};

class CFStringHolder {
 public:
  // Adopts ref (null allowed).
  explicit CFStringHolder(CFStringRef ref = nullptr);
  // Empty for a null text, otherwise CreateCFString(text).
  explicit CFStringHolder(const char* text);
  // An empty holder on which LoadLocalized(number) is performed.
  explicit CFStringHolder(int stringNumber);
  ~CFStringHolder() = default;
  CFStringHolder(const CFStringHolder&) = delete;
  CFStringHolder& operator=(const CFStringHolder&) = delete;

  const CFStringRef& Get() const { return ref_; }
  void Release();
  // Length in UTF-16 units; 0 for an empty holder.
  unsigned Length() const;
  // Releases the current string, then holds CreateCFString(s); true when that gave one.
  bool Assign(const char* s);
  // Length-prefixed bytes in the default text encoding; true only when all of it fit.
  bool GetPascalString(Str255 out) const;
  // The first min(length, 255) units; true when that is not 0.
  bool GetHFSUniStr255(HFSUniStr255* out) const;
  // The string in an encoding (default: the default text encoding); empty for an empty
  // holder or a failed conversion.
  std::string ToString(CFStringEncoding encoding) const;
  std::string ToString() const;
  // A new array of length + 1 units ending in 0, freed by the caller with delete[];
  // null for an empty holder.
  char16_t* CopyUTF16() const;
  // Looks the string number up; a missing key (or a text equal to the key, compared
  // numerically) is a failure that leaves the holder empty.
  bool LoadLocalized(int number);

 private:
  CFStringRef ref_;
};
