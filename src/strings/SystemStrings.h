// System strings as the program's callers see them: references to immutable shared
// UTF-16 strings, the default text encoding, and making one from a C string.
#pragma once

#include "platform/MacTypes.h"
#include "platform/text/SystemString.h"

using CFStringRef = platform::text::StringRef;
using CFStringEncoding = platform::text::Encoding;

constexpr CFStringEncoding kCFStringEncodingMacRoman = platform::text::kMacRoman;
constexpr CFStringEncoding kCFStringEncodingUnicode = platform::text::kUnicode;
constexpr CFStringEncoding kCFStringEncodingUTF8 = platform::text::kUtf8;

// The one process-wide encoding of every byte string: Mac OS Roman for the whole run.
CFStringEncoding GetDefaultTextEncoding();

// A new system string from text in the default text encoding; null when text is null.
CFStringRef CreateCFString(const char* text);

// A system string holding the decimal form of number ("%d"): the key of a string number.
CFStringRef CreateStringNumberKey(int number);
