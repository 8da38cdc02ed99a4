/*
 * Turns C strings and numbers into system strings, with one fixed default encoding behind them.
 */
#include "strings/SystemStrings.h"

#include <string>

CFStringEncoding GetDefaultTextEncoding() { return kCFStringEncodingMacRoman; }

CFStringRef CreateCFString(const char* text) {
  if (text == nullptr) return nullptr;
  return platform::text::MakeString(text, GetDefaultTextEncoding());
}

// Digits and the minus sign are ASCII, which Mac OS Roman shares.
CFStringRef CreateStringNumberKey(int number) {
  std::string digits = std::to_string(number);
  return platform::text::MakeString(digits, kCFStringEncodingMacRoman);
}
